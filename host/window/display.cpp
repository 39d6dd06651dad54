#include "host/window/display.hpp"

#include <SDL.h>

#include "host/window/options.hpp"

#if DEMO_WINDOW_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace window {

#if DEMO_WINDOW_X11
namespace {

int (*next_x_error_handler)(Display*, XErrorEvent*) = nullptr;

extern "C" int on_x_error(Display* display, XErrorEvent* error)
{
    if (x_error_is_harmless(error->error_code, error->request_code)) {
        return 0;
    }
    return next_x_error_handler != nullptr ? next_x_error_handler(display, error) : 0;
}

}  // namespace
#endif

bool x_error_is_harmless(int error_code, int request_code)
{
#if DEMO_WINDOW_X11
    return error_code == BadWindow && request_code == X_SendEvent;
#else
    (void)error_code;
    (void)request_code;
    return false;
#endif
}

bool open_video(std::string& error)
{
    // The host turns signals into a key itself; SDL must not install its own handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Frames are presented without waiting for vsync; a compositor then shows the newest one
    // at its own refresh, without tearing, so the window should not bypass it.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        // Only drivers that show a window somebody can see, and Wayland only when a compositor
        // can be reached at all (probing it otherwise makes libwayland complain on stderr).
        const bool wayland_reachable =
            SDL_getenv("XDG_RUNTIME_DIR") != nullptr || SDL_getenv("WAYLAND_SOCKET") != nullptr ||
            (SDL_getenv("WAYLAND_DISPLAY") != nullptr && SDL_getenv("WAYLAND_DISPLAY")[0] == '/');
        std::string drivers;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            const std::string name = SDL_GetVideoDriver(i);
            if (name == "offscreen" || name == "dummy" || name == "evdev" ||
                (name == "wayland" && !wayland_reachable)) {
                continue;
            }
            drivers += (drivers.empty() ? "" : ",") + name;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
#if DEMO_WINDOW_X11
    // Before SDL's: SDL puts its own handler in front, which hands errors on to this one, and at
    // its end it puts back the one it found, this one, before it closes its connections (an error
    // still on its way is read then). Xlib's own handler, which ends the program, stays in charge
    // of every other error.
    if (next_x_error_handler == nullptr) {
        next_x_error_handler = XSetErrorHandler(on_x_error);
    }
#endif
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        const char* x11 = SDL_getenv("DISPLAY");
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        if (x11 == nullptr && wayland == nullptr) {
            error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        } else {
            error =
                std::string("no display reachable at ") +
                (x11 != nullptr ? std::string("DISPLAY=") + x11 : std::string()) +
                (x11 != nullptr && wayland != nullptr ? ", " : "") +
                (wayland != nullptr ? std::string("WAYLAND_DISPLAY=") + wayland : std::string()) +
                "; SDL: " + SDL_GetError();
        }
        return false;
    }
    return true;
}

std::string no_display_message(const std::string& reason)
{
    return std::string(program) + ": cannot open a window (" + reason +
           "); without a display, run the demo headless with demo-capture (see demo-capture "
           "--help)";
}

}  // namespace window
