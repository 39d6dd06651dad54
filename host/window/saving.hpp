// What the window's host keys save, into the current folder under the first free numbered name,
// through media's safe outputs (a temporary file renamed into place when complete): the
// frame on screen as the indexed PNG that demo-capture --png writes, and (recording.hpp) a
// lossless recording of every frame.
#pragma once

#include <cstdint>
#include <string>

#include "machine/model/pc.hpp"
#include "media/picture.hpp"

namespace window {

// Numbers the pictures as demo-capture numbers them. A headless run's frame K is the picture
// after K page flips, one at each retrace. The window's clock is real: a retrace the demo is
// late for shows the same page again, and time the process stands still (a fullscreen switch,
// the window's start) passes retraces unseen, so the adapter's retrace count runs ahead of the
// pictures. Counting the changes of the latched start address counts the flips instead.
struct PictureNumbers {
    uint16_t start = 0;  // at the last frame; a mode set leaves it at 0
    uint64_t flips = 0;

    // The number of the picture that `frame` shows (0 before the first flip).
    uint64_t number(const model::Frame& frame);
};

// Writes the picture as "PROGRAM-NNNN.png" in the current folder, NNNN the first number whose
// name is free. True with the file's absolute path in `path`; false with what failed.
bool save_picture(const media::PictureView& picture, std::string& path, std::string& error);

// Takes the first free "PROGRAM-NNNN.EXTENSION" in the current folder by making it, empty and
// exclusively, so that no other program (a second window) takes the same name meanwhile. The
// name in `name`, or false with what failed.
bool claim_name(const char* extension, std::string& name, std::string& error);

// The current folder, for messages ("." when it cannot be named).
std::string current_folder();

}  // namespace window
