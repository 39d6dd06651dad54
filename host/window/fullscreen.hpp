// Fullscreen for the window, with a window manager and without one: where one answers, SDL asks
// it; where none does (a bare X server, a kiosk), the window is moved over the whole screen, as
// an X client without a window manager may do itself, and put back where it was.
#pragma once

#include <SDL.h>

namespace window {

class Fullscreen {
public:
    explicit Fullscreen(bool wanted = false) : on_(wanted) {}

    bool on() const { return on_; }
    // The window has just opened: it takes the fullscreen asked for before.
    void opened(SDL_Window* window);
    // Into fullscreen or out of it.
    void set(SDL_Window* window, bool on);

private:
    bool on_;
    // Fullscreen by the host's own sizing of the window, and the windowed place to go back to.
    bool sized_by_host_ = false;
    SDL_Rect windowed_{};
};

// Whether a window manager will carry out a fullscreen request for `window`: true except on an
// X server without one (no _NET_SUPPORTING_WM_CHECK, or one left by a window manager that has
// gone). Without one the host sizes the window to the screen itself.
bool window_manager_answers(SDL_Window* window);

}  // namespace window
