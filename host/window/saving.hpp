// What the window's host keys save, into the current folder under the first free numbered name,
// through the tools' safe outputs (a temporary file renamed into place when complete): the
// frame on screen as the indexed PNG that demo-capture --png writes, and (recording.hpp) a
// lossless recording of every frame.
#pragma once

#include <cstdint>
#include <string>

#include "machine/model/pc.hpp"
#include "media/picture.hpp"

namespace window {

// A displayed frame kept beyond the model's callback, with its number and time.
struct KeptFrame {
    media::Picture picture;
    uint64_t number = 0;
    uint64_t time = 0;
    bool valid = false;

    // Copies the frame into the buffers it already has.
    void keep(const model::Frame& frame);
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
