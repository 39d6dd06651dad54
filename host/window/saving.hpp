// What the window's host keys save, into the current folder under the first free numbered name,
// through media's safe outputs (a temporary file renamed into place when complete): the
// frame on screen as the indexed PNG that demo-capture --png writes, and (recording.hpp) a
// lossless recording of every frame.
#pragma once

#include <string>

#include "media/picture.hpp"

namespace window {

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
