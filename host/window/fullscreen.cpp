#include "host/window/fullscreen.hpp"

#include <SDL_syswm.h>

#if DEMO_WINDOW_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace window {

void Fullscreen::opened(SDL_Window* window)
{
    if (on_) {
        on_ = false;
        set(window, true);
    }
}

void Fullscreen::set(SDL_Window* window, bool on)
{
    if (on == on_) {
        return;
    }
    on_ = on;
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
    if (!on && sized_by_host_) {
        sized_by_host_ = false;
        SDL_SetWindowSize(window, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
        return;
    }
    if (!on || window_manager_answers(window)) {
        SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return;
    }
    // Nobody would carry out SDL's request (and SDL would take the screen's size for the
    // window's): the window is moved over the whole screen instead.
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &screen) != 0) {
        on_ = false;
        SDL_ShowCursor(SDL_ENABLE);
        return;
    }
    SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
    sized_by_host_ = true;
    SDL_SetWindowPosition(window, screen.x, screen.y);
    SDL_SetWindowSize(window, screen.w, screen.h);
    SDL_RaiseWindow(window);
}

#if DEMO_WINDOW_X11
namespace {

extern "C" int ignore_x_error(Display*, XErrorEvent*)
{
    return 0;
}

// The window that a window property names, or None.
Window window_property(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Window named = None;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
        named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) {
        XFree(data);
    }
    return named;
}

}  // namespace
#endif

bool window_manager_answers(SDL_Window* window)
{
#if DEMO_WINDOW_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return true;  // Wayland and the rest: the compositor is the window manager
    }
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    // A window manager names a child window of its own on the root window, and that window
    // names itself; a property left by one that has gone names a window that no longer exists
    // (reading it is a BadWindow error, which must not end the program).
    XSync(display, False);
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(ignore_x_error);
    const Window child = window_property(display, DefaultRootWindow(display), check);
    const bool answers = child != None && window_property(display, child, check) == child;
    XSync(display, False);
    XSetErrorHandler(previous);
    return answers;
#else
    (void)window;
    return true;
#endif
}

}  // namespace window
