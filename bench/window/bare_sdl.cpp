// bare-sdl: what presenting costs by itself, as the baseline for the window program's own work.
// Opens a window with the renderer SDL picks and, at the demo's 70.086 Hz (sleeping to absolute
// deadlines), only clears and presents it; then prints the CPU it used after a warm-up second.
//   bare-sdl [--size WxH] [--fullscreen] [--seconds S]
#include <cstdio>
#include <string>

#include <SDL.h>

#include "bench_window.hpp"
#include "cpu_time.hpp"
#include "host/window/display.hpp"
#include "host/window/timing.hpp"
#include "host/window/window_host.hpp"

namespace {

constexpr const char* usage =
    "usage: bare-sdl [--size WxH] [--fullscreen] [--seconds S]\n"
    "Clears and presents a window (960x720 by default) at 70.086 Hz for S seconds (default 10)\n"
    "after a warm-up second, and prints the CPU it used.\n";

}  // namespace

int main(int argc, char** argv)
{
    // Filled by open_standard and kept to the end, because written needs it to work out the exit
    // status.
    descriptors::Closed closed;
    if (!bench_window::open_standard("bare-sdl", closed)) {
        return 1;
    }
    bench_window::Options options;
    // An empty result means carry on. Status 0 follows --help, whose text must still reach
    // standard output, so written decides the final status; a usage error's status is returned as
    // it is.
    if (const std::optional<int> status =
            bench_window::parse("bare-sdl", usage, nullptr, argc, argv, options)) {
        return *status == 0 ? bench_window::written("bare-sdl", closed) : *status;
    }
    const uint64_t seconds = options.seconds;
    std::string error;
    if (!window::open_video(error)) {
        std::fprintf(stderr, "bare-sdl: %s\n", error.c_str());
        return 1;
    }

    SDL_Window* const bare_window = SDL_CreateWindow(
        "bare-sdl", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height,
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
            (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    // A failed window leaves this null too, so the one check below covers both failures. No flags
    // are passed, so vertical sync is not requested and the sleep sets the pace.
    SDL_Renderer* const renderer =
        bare_window != nullptr ? SDL_CreateRenderer(bare_window, -1, 0) : nullptr;
    if (renderer == nullptr) {
        std::fprintf(stderr, "bare-sdl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);

    const uint64_t start = window::monotonic_ns();
    const uint64_t warm_from = start + 1'000'000'000u;
    const uint64_t end = warm_from + seconds * 1'000'000'000u;
    uint64_t cpu_from = 0;
    uint64_t frames = 0;
    for (uint64_t n = 1;; ++n) {
        // Counted from start rather than from the previous wake-up, so lateness and rounding do
        // not add up. At about 14.268 ms a frame, n = 70 falls at 998.8 ms, still warm-up, and n =
        // 71 at 1013.0 ms is the first frame measured.
        const uint64_t deadline = start + window::ns_until_dots(n * model::dots_per_frame);
        bench_window::sleep_until(deadline);
        if (deadline >= end || bench_window::quit_requested()) {
            break;
        }
        // Zero doubles as "still warming up". The reading comes before this frame's clear and
        // present, so the first frame counted has its cost included.
        if (cpu_from == 0 && deadline >= warm_from) {
            cpu_from = cpu_ns();
        }
        frames += cpu_from != 0 ? 1 : 0;
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    }
    // Taken before the size query and the printing, which keeps their cost out of the figure.
    const uint64_t used = cpu_ns() - cpu_from;
    int out_w = 0;
    int out_h = 0;
    SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
    std::printf(
        "renderer %s, output %dx%d, clear + present: %llu frames in %.1f s, CPU %.1f%% of "
        "a core\n",
        info.name, out_w, out_h, static_cast<unsigned long long>(frames),
        static_cast<double>(seconds),
        100.0 * static_cast<double>(used) / (static_cast<double>(seconds) * 1e9));
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(bare_window);
    return bench_window::written("bare-sdl", closed);
}
