/*
 * Supplies the window measuring programs with their start-up, pacing and frame source. A program
 * calls open_standard first, then parse, and ends through written, which turns lost output into a
 * failing status. Its loop alternates sleep_until with quit_requested. demo_run records headless
 * frames once, and Scaled turns such frames into a private image, returning the rectangles to hand
 * over.
 */
#include "bench_window.hpp"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include <SDL.h>

#include "cli/args.hpp"
#include "host/headless/headless.hpp"

namespace bench_window {

bool open_standard(const char* program, descriptors::Closed& closed)
{
    if (descriptors::open_standard(closed)) {
        return true;
    }
    std::fprintf(stderr, "%s: cannot open /dev/null for a closed standard descriptor\n", program);
    return false;
}

int written(const char* program, const descriptors::Closed& closed)
{
    const std::string lost = descriptors::stdout_error(closed);
    if (lost.empty()) {
        return 0;
    }
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, lost.c_str());
    return 1;
}

std::optional<int> parse(const char* program, const char* usage, const char* flag, int argc,
                         char** argv, Options& options)
{
    constexpr const char* size_form = "WIDTHxHEIGHT";
    constexpr uint64_t max_seconds = 1'000'000;
    args::Parser parser(program);
    parser.option("--size", [&options](args::Values& v) {
        std::string text;
        char end = 0;
        // The trailing %c catches leftovers: "960x720" converts two items and passes, while
        // "960x720p" converts three and "960" one, so both are refused.
        return v.text(size_form, text) &&
               ((std::sscanf(text.c_str(), "%dx%d%c", &options.width, &options.height, &end) == 2 &&
                 options.width > 0 && options.height > 0) ||
                v.bad(size_form, text));
    });
    parser.option("--seconds", [&options](args::Values& v) {
        // The upper limit also keeps the callers' seconds * 1,000,000,000 far inside 64 bits.
        return v.number(1, max_seconds, options.seconds);
    });
    parser.flag("--fullscreen", options.fullscreen);
    if (flag != nullptr) {
        parser.flag(flag, options.flag);
    }
    return parser.answer(argc, argv, usage);
}

void sleep_until(uint64_t deadline)
{
    const timespec until{static_cast<time_t>(deadline / 1'000'000'000u),
                         static_cast<long>(deadline % 1'000'000'000u)};
    // The deadline is absolute, so a sleep cut short by a signal restarts with the same value, and
    // one already past returns at once.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

bool quit_requested()
{
    bool quit = false;
    SDL_Event event;
    // Empties the queue even after a quit is found, so no events pile up between frames.
    while (SDL_PollEvent(&event) != 0) {
        quit = quit || event.type == SDL_QUIT;
    }
    return quit;
}

const std::vector<media::Picture>& demo_run()
{
    static const std::vector<media::Picture> kept = [] {
        constexpr uint64_t first = 100;
        std::vector<media::Picture> k(280);
        headless::Script script = headless::stop_after(first + k.size());
        script.on_frame = [&](const model::Frame& frame) {
            // Frame 100 lands in k[0] and frame 379 in k[279]; testing the lower bound first keeps
            // the unsigned subtraction from wrapping.
            if (frame.number >= first && frame.number < first + k.size()) {
                k[frame.number - first].assign(frame);
            }
        };
        headless::run(script);
        return k;
    }();
    return kept;
}

Scaled::Scaled(int width, int height)
    : width_(width), image_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
{
    scaler_.set_layout(window::fit(width, height));
}

const std::vector<window::Rect>& Scaled::draw(const media::Picture& frame)
{
    const window::PixelFormat format{16, 8, 0, 0xFF000000u};
    // Rebuilt for each frame from its own DAC, so palette changes between frames are followed.
    window::make_palette(frame.dac.data(), format, palette_);
    return scaler_.draw(frame.pixels.data(), palette_, reinterpret_cast<uint8_t*>(image_.data()),
                        width_ * 4);
}

}  // namespace bench_window
