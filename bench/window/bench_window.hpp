// What the window measuring programs share: their options, pacing to the demo's frame deadlines,
// the demo's frames and the CPU way's scaling of them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cli/descriptors.hpp"
#include "host/window/cpu_scale.hpp"
#include "media/picture.hpp"

namespace bench_window {

// Opens /dev/null on a closed standard descriptor before the X connection could take its number
// (and the figures be written into it); false, saying so on standard error, when it cannot.
bool open_standard(const char* program, descriptors::Closed& closed);

// 0 when what went to standard output arrived; otherwise 1, saying why on standard error.
int written(const char* program, const descriptors::Closed& closed);

// --size WxH, --fullscreen and --seconds S, and the program's own flag when it has one (null:
// none).
struct Options {
    int width = 960;
    int height = 720;
    uint64_t seconds = 10;
    bool fullscreen = false;
    bool flag = false;
};

// The options read from the command line, or the exit status after a usage line or --help.
std::optional<int> parse(const char* program, const char* usage, const char* flag, int argc,
                         char** argv, Options& options);

// Sleeps until the monotonic clock reaches `deadline` nanoseconds.
void sleep_until(uint64_t deadline);

// Takes the window's events; true when one of them asks to quit.
bool quit_requested();

// Frames 100 to 379 of the demo, as the headless run displays them: four seconds of the solid
// turning.
const std::vector<media::Picture>& demo_run();

// The CPU way's scaling of frames into a 32-bit image of width x height of its own, each frame
// after the one before, and what it hands the X server for each.
class Scaled {
public:
    Scaled(int width, int height);
    const window::Layout& layout() const { return scaler_.layout(); }
    const std::vector<window::Rect>& draw(const media::Picture& frame);

private:
    int width_;
    std::vector<uint32_t> image_;
    window::CpuScaler scaler_;
    window::Palette palette_{};
};

}  // namespace bench_window
