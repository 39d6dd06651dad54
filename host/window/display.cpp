#include "host/window/display.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <SDL_syswm.h>

#include "host/window/layout.hpp"
#include "host/window/presenter.hpp"

#if DEMO_WINDOW_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace window {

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

namespace {

// The probe's answer: 'S' when the renderer draws in software, 'G' when on a GPU, each followed
// by the renderer's name, a line feed and its OpenGL name; 'N' and SDL's reason when none opens.
// Nothing: no display.
std::string probe_renderer()
{
    std::string error;
    if (!open_video(error)) {
        return "";
    }
    SDL_Window* window = SDL_CreateWindow(title, 0, 0, unit_width, unit_height, SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        return "";
    }
    RendererName renderer;
    if (open_gpu_presenter(window, renderer, error) == nullptr) {
        return "N" + error;
    }
    return (renderer.draws_in_software() ? "S" : "G") + renderer.name + "\n" + renderer.gl;
}

}  // namespace

Choice choose_way(Way asked)
{
    if (asked != Way::automatic) {
        return Choice{asked, "asked for"};
    }
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return Choice{};  // the window probes the renderer itself
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        const std::string answer = probe_renderer();
        std::size_t done = 0;
        while (done < answer.size()) {
            const ssize_t n = write(pipe_fds[1], answer.data() + done, answer.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        _exit(0);  // no exit handlers: they belong to the parent
    }
    close(pipe_fds[1]);
    std::string answer;
    if (child > 0) {
        char buffer[512];
        for (;;) {
            const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
            if (n > 0) {
                answer.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    close(pipe_fds[0]);
    if (answer.empty() || answer[0] == 'G') {
        return Choice{};  // on a GPU, or not known: the window opens the renderer and sees
    }
    if (answer[0] == 'N') {
        return Choice{Way::cpu, "no renderer opens: " + answer.substr(1)};
    }
    const std::size_t line_feed = answer.find('\n');
    const RendererName renderer{answer.substr(1, line_feed - 1),
                                line_feed == std::string::npos ? "" : answer.substr(line_feed + 1)};
    return Choice{Way::cpu, renderer.software_reason()};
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
