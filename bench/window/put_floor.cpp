// put-floor: what the CPU way's hand-over to the X server costs by itself. At the demo's
// 70.086 Hz (sleeping to absolute deadlines) it updates, in the window's framebuffer, exactly the
// rectangles that the CPU way hands over for the demo's frames at the window's size, and draws
// nothing: the CPU way as it would cost if the demo and the scaling were free. With --write it
// also stores each pixel of those rectangles once (a fill), the least that any drawing of them
// costs. Then it prints the rectangles and pixels a frame and the CPU it used after a warm-up
// second.
//   put-floor [--size WxH] [--fullscreen] [--seconds S] [--write]
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <SDL.h>

#include "bench_window.hpp"
#include "cpu_time.hpp"
#include "host/window/display.hpp"
#include "host/window/timing.hpp"

namespace {

constexpr const char* usage =
    "usage: put-floor [--size WxH] [--fullscreen] [--seconds S] [--write]\n"
    "Updates, at 70.086 Hz for S seconds (default 10) after a warm-up second, the rectangles of\n"
    "a window (960x720 by default) that the CPU way updates for the demo's frames, drawing\n"
    "nothing (--write: filling them), and prints the CPU it used.\n";

// The rectangles the CPU way hands over for each of the demo's frames in an output of
// width x height, each frame drawn after the one before (the first after the last).
std::vector<std::vector<SDL_Rect>> rectangles_for(int width, int height)
{
    const std::vector<media::Picture>& frames = bench_window::demo_run();
    bench_window::Scaled scaled(width, height);
    scaled.draw(frames.back());
    std::vector<std::vector<SDL_Rect>> out;
    for (const media::Picture& frame : frames) {
        std::vector<SDL_Rect>& rects = out.emplace_back();
        for (const window::Rect& r : scaled.draw(frame)) {
            rects.push_back(SDL_Rect{r.x, r.y, r.w, r.h});
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    descriptors::Closed closed;
    if (!bench_window::open_standard("put-floor", closed)) {
        return 1;
    }
    bench_window::Options options;
    if (const std::optional<int> status =
            bench_window::parse("put-floor", usage, "--write", argc, argv, options)) {
        return *status == 0 ? bench_window::written("put-floor", closed) : *status;
    }
    const uint64_t seconds = options.seconds;
    const bool write = options.flag;
    std::string error;
    bench_window::demo_run();  // before the window opens: the demo's frames take a moment to make
    if (!window::open_video(error)) {
        std::fprintf(stderr, "put-floor: %s\n", error.c_str());
        return 1;
    }
    // As the CPU way: SDL's framebuffer in X shared memory, not on a renderer of its own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* const floor_window = SDL_CreateWindow(
        "put-floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height,
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
            (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (floor_window == nullptr) {
        std::fprintf(stderr, "put-floor: %s\n", SDL_GetError());
        return 1;
    }

    const uint64_t start = window::monotonic_ns();
    const uint64_t warm_from = start + 1'000'000'000u;
    const uint64_t end = warm_from + seconds * 1'000'000'000u;
    uint64_t cpu_from = 0;
    uint64_t frames = 0;
    uint64_t rects_put = 0;
    uint64_t pixels_put = 0;
    SDL_Surface* surface = nullptr;
    int surface_w = 0;
    int surface_h = 0;
    std::vector<std::vector<SDL_Rect>> rects;
    for (uint64_t n = 1;; ++n) {
        const uint64_t deadline = start + window::ns_until_dots(n * model::dots_per_frame);
        bench_window::sleep_until(deadline);
        if (deadline >= end || bench_window::quit_requested()) {
            break;
        }
        SDL_Surface* const now = SDL_GetWindowSurface(floor_window);
        if (now == nullptr) {
            std::fprintf(stderr, "put-floor: %s\n", SDL_GetError());
            return 1;
        }
        if (now != surface || now->w != surface_w || now->h != surface_h) {
            surface = now;
            surface_w = now->w;
            surface_h = now->h;
            rects = rectangles_for(surface_w, surface_h);
            SDL_FillRect(surface, nullptr, 0);
            SDL_UpdateWindowSurface(floor_window);
            continue;
        }
        if (cpu_from == 0 && deadline >= warm_from) {
            cpu_from = cpu_ns();
        }
        const std::vector<SDL_Rect>& put = rects[n % rects.size()];
        if (cpu_from != 0) {
            ++frames;
            rects_put += put.size();
            for (const SDL_Rect& r : put) {
                pixels_put += static_cast<uint64_t>(r.w) * static_cast<uint64_t>(r.h);
            }
        }
        if (write && SDL_LockSurface(surface) == 0) {
            const auto value = static_cast<uint32_t>(n & 0xFFFFFFu);
            for (const SDL_Rect& r : put) {
                for (int y = r.y; y < r.y + r.h; ++y) {
                    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                            static_cast<std::ptrdiff_t>(y) *
                                                                surface->pitch);
                    std::fill_n(row + r.x, r.w, value);
                }
            }
            SDL_UnlockSurface(surface);
        }
        if (SDL_UpdateWindowSurfaceRects(floor_window, put.data(), static_cast<int>(put.size())) !=
            0) {
            surface = nullptr;  // a resize under way
        }
    }
    const uint64_t used = cpu_ns() - cpu_from;
    const double per_frame = frames > 0 ? 1.0 / static_cast<double>(frames) : 0.0;
    std::printf(
        "framebuffer %dx%d, the CPU way's rectangles %s: %llu frames in %.1f s, "
        "%.1f rectangles and %.0f pixels a frame, CPU %.1f%% of a core\n",
        surface_w, surface_h, write ? "filled" : "without drawing",
        static_cast<unsigned long long>(frames), static_cast<double>(seconds),
        static_cast<double>(rects_put) * per_frame, static_cast<double>(pixels_put) * per_frame,
        100.0 * static_cast<double>(used) / (static_cast<double>(seconds) * 1e9));
    SDL_DestroyWindow(floor_window);
    return bench_window::written("put-floor", closed);
}
