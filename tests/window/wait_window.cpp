// window-wait: waits on the X server's events for what the window tests need to see, instead of
// polling it (a poll runs late on a loaded machine, and a window that goes while it is listed
// ends other tools with BadWindow).
//   window-wait window TITLE      a viewable window named TITLE (exactly); prints its id
//   window-wait size ID WxH       window ID has that size
//   window-wait place ID X,Y      window ID's top left corner is at X,Y on the screen
//   window-wait title ID TITLE    window ID is named TITLE
//   window-wait drawn ID          the program drew into window ID (XDamage), from now on; says
//                                 "watching" on standard output once it would see a draw
// Each gives up after 20 s (WINDOW_WAIT_SECONDS), saying what it saw last. Exit status 0 when
// it came, 1 when not (or the window went away), 2 for bad arguments.
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

namespace {

bool x_error = false;

extern "C" int note_error(Display*, XErrorEvent*)
{
    x_error = true;  // a window that went away meanwhile: it is simply not the one
    return 0;
}

std::string name_of(Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
    std::string name;
    if (XGetWindowProperty(display, window, net_name, 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && format == 8) {
        name.assign(reinterpret_cast<char*>(data), count);
    } else {
        char* old = nullptr;
        if (XFetchName(display, window, &old) != 0 && old != nullptr) {
            name = old;
            XFree(old);
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return name;
}

// A viewable window named `title` at or under `top`, or None. Every window met is asked for
// structure and property events, so that the next change to any of them wakes the wait.
Window find(Display* display, Window top, const std::string& title)
{
    XWindowAttributes attributes{};
    x_error = false;
    if (XGetWindowAttributes(display, top, &attributes) == 0 || x_error) {
        return None;
    }
    XSelectInput(display, top, SubstructureNotifyMask | StructureNotifyMask | PropertyChangeMask);
    if (attributes.map_state == IsViewable && name_of(display, top) == title) {
        return top;
    }
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, top, &root, &parent, &children, &count) == 0) {
        return None;
    }
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        found = find(display, children[i], title);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// Runs `check` after each batch of events until it says done, or the time is up.
bool wait_for(Display* display, const std::function<bool(const XEvent*)>& check)
{
    const char* limit = std::getenv("WINDOW_WAIT_SECONDS");
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::seconds(limit != nullptr ? std::atoi(limit) : 20);
    if (check(nullptr)) {
        return true;
    }
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (check(&event)) {
                return true;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
}

int usage()
{
    std::fprintf(stderr,
                 "usage: window-wait window TITLE | size ID WxH | place ID X,Y | title ID TITLE | "
                 "drawn ID\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        return usage();
    }
    const std::string what = argv[1];
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window-wait: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(note_error);
    if (what == "window" && argc == 3) {
        Window found = None;
        const bool done = wait_for(display, [&](const XEvent*) {
            found = find(display, DefaultRootWindow(display), argv[2]);
            return found != None;
        });
        if (!done) {
            std::fprintf(stderr, "window-wait: no window named '%s' within the time\n", argv[2]);
            return 1;
        }
        std::printf("%lu\n", found);
        return 0;
    }
    char* end = nullptr;
    const Window window = std::strtoul(argv[2], &end, 0);
    if (window == None || *end != '\0') {
        return usage();
    }
    XSelectInput(display, window, StructureNotifyMask | PropertyChangeMask);
    XSync(display, False);
    bool gone = x_error;
    std::string seen;
    const auto alive = [&](const XEvent* event) {
        gone = gone || x_error || (event != nullptr && event->type == DestroyNotify);
        return !gone;
    };
    bool done = false;
    if (what == "size" && argc == 4) {
        done = wait_for(display, [&](const XEvent* event) {
            XWindowAttributes a{};
            if (!alive(event) || XGetWindowAttributes(display, window, &a) == 0) {
                return gone = true;
            }
            seen = std::to_string(a.width) + "x" + std::to_string(a.height);
            return seen == argv[3];
        });
    } else if (what == "place" && argc == 4) {
        // The size and the place of a window come in separate requests, so one may be seen
        // before the other.
        done = wait_for(display, [&](const XEvent* event) {
            XWindowAttributes a{};
            Window child = None;
            int x = 0;
            int y = 0;
            if (!alive(event) || XGetWindowAttributes(display, window, &a) == 0 ||
                XTranslateCoordinates(display, window, a.root, 0, 0, &x, &y, &child) == 0) {
                return gone = true;
            }
            seen = std::to_string(x - a.border_width) + "," + std::to_string(y - a.border_width);
            return seen == argv[3];
        });
    } else if (what == "title" && argc == 4) {
        done = wait_for(display, [&](const XEvent* event) {
            if (!alive(event)) {
                return true;
            }
            seen = name_of(display, window);
            return seen == argv[3];
        });
    } else if (what == "drawn" && argc == 3) {
        int event_base = 0;
        int error_base = 0;
        if (XDamageQueryExtension(display, &event_base, &error_base) == 0) {
            std::fprintf(stderr, "window-wait: the X server has no DAMAGE extension\n");
            return 1;
        }
        XDamageCreate(display, window, XDamageReportNonEmpty);
        XSync(display, False);
        std::printf("watching\n");
        std::fflush(stdout);
        done = wait_for(display, [&](const XEvent* event) {
            return !alive(event) || (event != nullptr && event->type == event_base + XDamageNotify);
        });
    } else {
        return usage();
    }
    if (gone) {
        std::fprintf(stderr, "window-wait: window %s went away\n", argv[2]);
        return 1;
    }
    if (!done) {
        std::fprintf(stderr, "window-wait: %s not reached within the time (last seen: %s)\n",
                     what.c_str(), seen.c_str());
        return 1;
    }
    return 0;
}
