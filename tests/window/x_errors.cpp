// window-x-errors: the window program's X error policy, as open_video installs it, on the X
// server of DISPLAY. A message sent to a window that is gone (as SDL's wakeup of a wait for events
// may be, at the run's end), while SDL runs and after SDL_Quit, is let pass: "passed" on standard
// output. Any other error still ends
// the program in Xlib's handler (status 1, the error on standard error): here a window that is
// gone mapped. Each error is waited for with XSync, the reply that follows it.
#include <cstdio>
#include <string>

#include <SDL.h>
#include <X11/Xlib.h>

#include "host/window/display.hpp"

int main()
{
    std::string error;
    if (!window::open_video(error)) {
        std::fprintf(stderr, "window-x-errors: %s\n", error.c_str());
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window-x-errors: cannot open display\n");
        return 2;
    }
    const Window gone =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow(display, gone);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = gone;
    event.xclient.format = 8;
    // While SDL runs (its handler in front), and after its end (it puts back the one it found).
    XSendEvent(display, gone, False, NoEventMask, &event);
    XSync(display, False);
    SDL_Quit();
    XSendEvent(display, gone, False, NoEventMask, &event);
    XSync(display, False);
    std::printf("passed\n");
    std::fflush(stdout);
    XMapWindow(display, gone);
    XSync(display, False);
    std::printf("the error of XMapWindow passed too\n");
    return 0;
}
