// What the window program asks of the display before and around its window: SDL's video
// driver, the way frames will be presented, and whether a window manager is there to carry out
// a fullscreen request.
#pragma once

#include <string>

#include <SDL.h>

#include "host/window/options.hpp"

namespace window {

// Starts SDL's video. False, with SDL's reason, when there is no display to open a window on.
bool open_video(std::string& error);

// The one line for standard error when no window can be opened, with how to run without one.
std::string no_display_message(const std::string& reason);

// The way asked for, settled where it can be settled before the window opens, and why.
struct Choice {
    Way way = Way::automatic;
    std::string why;
};

// For the automatic way: opens SDL's renderer on a hidden window in a short-lived child process
// and takes the CPU way when the renderer would draw in software or none opens (`why` says
// which). A process that has loaded an OpenGL driver keeps it, its threads and its memory to the
// end, so the program itself loads one only to use it. A renderer on a GPU is left to the window
// to open (the way stays automatic). Any other way is returned as asked. Call before open_video.
Choice choose_way(Way asked);

// Whether a window manager will carry out a fullscreen request for `window`: true except on an
// X server without one (no _NET_SUPPORTING_WM_CHECK, or one left by a window manager that has
// gone). Without one the host sizes the window to the screen itself.
bool window_manager_answers(SDL_Window* window);

}  // namespace window
