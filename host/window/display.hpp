// What the window program asks of the display before its window: SDL's video driver, and the
// line to say where there is none.
#pragma once

#include <string>

namespace window {

// Starts SDL's video. False, with SDL's reason, when there is no display to open a window on.
// On X it also keeps the X errors that x_error_is_harmless names from ending the program.
bool open_video(std::string& error);

// SDL wakes its own wait for events (SDL_WaitEventTimeout, which a paused window waits in) by
// sending its window a message from a second connection to the X server. The server may take
// that message after the window was destroyed on the first connection, as at the run's end just
// after a key that woke a paused window; Xlib's default handler would end the program with
// status 1 for the BadWindow that the message then gets, after the banner. That error, and only
// that one, is harmless: the window it was meant to wake is gone.
// (False everywhere without X.)
bool x_error_is_harmless(int error_code, int request_code);

// The one line for standard error when no window can be opened, with how to run without one.
std::string no_display_message(const std::string& reason);

}  // namespace window
