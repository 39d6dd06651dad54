// The headless host: runs the demo on the software PC with a virtual clock that jumps straight to
// the next change, key presses scripted by frame number, and a callback per displayed frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "machine/model/pc.hpp"
#include "media/picture.hpp"

namespace headless {

// The animation repeats after this many passes: the slowest angle turns by one degree a pass.
inline constexpr uint64_t cycle_passes = 360;
// The frames of one whole cycle: frame 0, the black start-up page, and the page of each pass.
inline constexpr uint64_t cycle_frames = cycle_passes + 1;

struct Script {
    // Called at each retrace start with the frame the display shows.
    std::function<void(const model::Frame&)> on_frame;
    // (frames displayed, key code): the key is pressed once that many frames have been
    // displayed; 0 presses it before the demo starts.
    std::vector<std::pair<uint64_t, uint16_t>> keys;
    // Pass the demo's console output to standard output as well.
    bool echo_console = false;
};

struct Result {
    int status = 0;         // what demo_main returned
    uint64_t frames = 0;    // frames displayed
    uint64_t end_time = 0;  // virtual dot clock at exit
    std::string console;    // everything the demo printed
};

// Resets the model, runs demo_main to its end and returns what happened. Not reentrant.
Result run(const Script& script);

// Convenience: the stop key (bios_keys::stop) pressed after `frames` displayed frames.
Script stop_after(uint64_t frames);

// Runs the demo until `frames` frames have been displayed (one whole cycle unless told) and
// returns each one's pixels and palette, frame 0 first.
std::vector<media::Picture> run_keeping(uint64_t frames = cycle_frames);

}  // namespace headless
