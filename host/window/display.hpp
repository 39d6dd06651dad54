// What the window program asks of the display before its window: SDL's video driver, and the
// line to say where there is none.
#pragma once

#include <string>

namespace window {

// Starts SDL's video. False, with SDL's reason, when there is no display to open a window on.
bool open_video(std::string& error);

// The one line for standard error when no window can be opened, with how to run without one.
std::string no_display_message(const std::string& reason);

}  // namespace window
