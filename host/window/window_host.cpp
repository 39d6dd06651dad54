#include "host/window/window_host.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/window/keys.hpp"
#include "host/window/timing.hpp"
#include "tools/output_file.hpp"

namespace window {
namespace {

std::atomic<int> pending_stop{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_stop_signal(int)
{
    pending_stop.store(1, std::memory_order_relaxed);
}

// How often a paused host looks for a stop signal while it waits for events.
constexpr int paused_poll_ms = 100;

void say(const std::string& line)
{
    std::fprintf(stderr, "%s: %s\n", program, line.c_str());
}

}  // namespace

uint64_t monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(ts.tv_nsec);
}

void install_stop_signals()
{
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // no SA_RESTART: the signal ends a sleep at once
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        // A signal the parent chose to ignore (a shell's background job) stays ignored.
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
}

WindowHost::WindowHost(const Options& options, Choice choice)
    : origin_ns_(monotonic_ns()),
      verbose_(options.verbose),
      way_(options.way == Way::automatic ? choice.way : options.way),
      why_(std::move(choice.why)),
      fullscreen_(options.fullscreen)
{
}

WindowHost::~WindowHost()
{
    presenter_.reset();
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
}

uint64_t WindowHost::now()
{
    return dots_from_ns((paused_ ? paused_at_ns_ : monotonic_ns()) - origin_ns_);
}

void WindowHost::wait_until(uint64_t t)
{
    for (;;) {
        if (paused_) {
            wait_while_paused();
        }
        const uint64_t deadline = origin_ns_ + ns_until_dots(t);
        for (uint64_t ns = monotonic_ns(); ns < deadline; ns = monotonic_ns()) {
            const timespec until{static_cast<time_t>(deadline / 1'000'000'000u),
                                 static_cast<long>(deadline % 1'000'000'000u)};
            if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
                take_signals();
            }
        }
        pump_events();
        if (!paused_ && now() >= t) {
            return;
        }
    }
}

bool WindowHost::draws() const
{
    // Nothing to show while minimized or hidden: the frame is not even converted. Shown again,
    // the window is exposed and the next frame draws it whole.
    return presenter_ != nullptr &&
           (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

void WindowHost::on_frame(const model::Frame& frame)
{
    const uint64_t picture = pictures_.number(frame);
    const bool shows = draws();
    if (!shows && !recording_.active()) {
        return;
    }
    shown_.keep(frame);
    shown_.number = picture;
    const model::Frame kept = shown_.frame();
    std::string error;
    if (recording_.active() && !recording_.add(kept, error)) {
        say(error);
        recording_.abandon();
        show_title();
    }
    if (shows && !presenter_->present(kept, error)) {
        fail(error);
    }
    redraw_ = false;
}

void WindowHost::on_mode_set(uint8_t)
{
    if (window_ == nullptr && error_.empty()) {
        create_window();
    }
}

void WindowHost::on_console(const char* text, std::size_t length)
{
    errno = 0;
    if ((std::fwrite(text, 1, length, stdout) != length || std::fflush(stdout) != 0) &&
        console_error_.empty()) {
        console_error_ = errno != 0 ? std::strerror(errno) : "a write failed";
    }
}

void WindowHost::pump_events()
{
    take_signals();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        handle(event);
    }
}

void WindowHost::handle(const SDL_Event& event)
{
    switch (event.type) {
        case SDL_QUIT:
            request_stop();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                request_stop();  // also when SDL is told not to quit on the last window's close
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                       event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                if (presenter_ != nullptr) {
                    presenter_->invalidate();  // a new size, or the bars lost
                }
                redraw_ = true;
            }
            break;
        case SDL_KEYDOWN:
            handle_key(event.key);
            break;
        case SDL_RENDER_DEVICE_RESET: {
            std::string error;
            if (presenter_ != nullptr && !presenter_->device_reset(error)) {
                fail(error);
            }
            redraw_ = true;
            break;
        }
        default:
            break;
    }
}

void WindowHost::handle_key(const SDL_KeyboardEvent& key)
{
    const KeyDecision decision = decide_key(key.keysym.scancode, key.keysym.mod, key.repeat != 0);
    switch (decision.use) {
        case KeyUse::toggle_fullscreen:
            set_fullscreen(!fullscreen_);
            break;
        case KeyUse::save_picture:
            save_picture();
            break;
        case KeyUse::toggle_pause:
            set_paused(!paused_);
            break;
        case KeyUse::toggle_recording:
            toggle_recording();
            break;
        case KeyUse::press:
            press(decision.code);
            break;
        case KeyUse::ignore:
            break;
    }
}

void WindowHost::press(uint16_t code)
{
    set_paused(false);  // a key for the PC, or a stop, lets it run to see it
    model::press_key(code);
}

void WindowHost::request_stop()
{
    // A close button and the quit request it brings are one request: one key.
    if (!stop_requested_) {
        stop_requested_ = true;
        press(stop_key);
    }
}

void WindowHost::take_signals()
{
    if (pending_stop.exchange(0, std::memory_order_relaxed) != 0) {
        press(stop_key);
    }
}

void WindowHost::fail(const std::string& what)
{
    if (error_.empty()) {
        error_ = what;
    }
    presenter_.reset();  // nothing more is drawn
    request_stop();
}

SDL_Window* WindowHost::open_window()
{
    SDL_Rect usable{};
    int multiple = 3;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        multiple = default_multiple(usable.w, usable.h);
    }
    // Hidden until its way and size are settled, so that it is seen once, as it will stay.
    return SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            unit_width * multiple, unit_height * multiple,
                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
}

bool WindowHost::create_window()
{
    window_ = open_window();
    if (window_ == nullptr) {
        fail(std::string("cannot open the window: ") + SDL_GetError());
        return false;
    }
    std::string error;
    presenter_ = open_presenter(error);
    if (presenter_ == nullptr) {
        fail(error);
        return false;
    }
    // Only now: SDL's OpenGL renderer makes the X window again, without the size hints it had.
    SDL_SetWindowMinimumSize(window_, unit_width, unit_height);
    if (fullscreen_) {
        fullscreen_ = false;
        set_fullscreen(true);
    }
    SDL_ShowWindow(window_);
    if (verbose_) {
        say(way_ == Way::cpu
                ? "frames scaled on the CPU into the window's framebuffer (" + why_ + ")"
                : "frames scaled by SDL's renderer (" + why_ + ")");
    }
    return true;
}

// Opens SDL's renderer unless the CPU way was asked for or chosen; the automatic way keeps it
// only when it draws on a GPU, and otherwise starts the CPU way on a window of its own, free of
// the renderer's context.
std::unique_ptr<Presenter> WindowHost::open_presenter(std::string& error)
{
    std::unique_ptr<Presenter> presenter;
    if (way_ != Way::cpu) {
        RendererName renderer;
        presenter = open_gpu_presenter(window_, renderer, error);
        if (presenter == nullptr && way_ == Way::gpu) {
            return nullptr;
        }
        if (presenter == nullptr) {
            why_ = error;
        } else if (way_ == Way::automatic && renderer.draws_in_software()) {
            why_ = renderer.software_reason();
            presenter.reset();
            SDL_DestroyWindow(window_);
            window_ = open_window();
            if (window_ == nullptr) {
                error = std::string("cannot open the window: ") + SDL_GetError();
                return nullptr;
            }
        } else {
            why_ = (way_ == Way::gpu ? "asked for; " : "") + renderer.described();
            way_ = Way::gpu;
            return presenter;
        }
    }
    way_ = Way::cpu;
    return open_cpu_presenter(window_, error);
}

void WindowHost::set_fullscreen(bool on)
{
    if (on == fullscreen_) {
        return;
    }
    fullscreen_ = on;
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
    if (!on && sized_by_host_) {
        sized_by_host_ = false;
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        return;
    }
    if (!on || window_manager_answers(window_)) {
        SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return;
    }
    // Nobody would carry out SDL's request (and SDL would take the screen's size for the
    // window's): the window is moved over the whole screen instead, as an X client without a
    // window manager may do itself.
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &screen) != 0) {
        fullscreen_ = false;
        SDL_ShowCursor(SDL_ENABLE);
        return;
    }
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    sized_by_host_ = true;
    SDL_SetWindowPosition(window_, screen.x, screen.y);
    SDL_SetWindowSize(window_, screen.w, screen.h);
    SDL_RaiseWindow(window_);
}

void WindowHost::set_paused(bool on)
{
    if (on == paused_) {
        return;
    }
    const uint64_t ns = monotonic_ns();
    if (on) {
        paused_at_ns_ = ns;
    } else {
        origin_ns_ += ns - paused_at_ns_;  // the clock goes on from where it stood
    }
    paused_ = on;
    show_title();
}

void WindowHost::wait_while_paused()
{
    while (paused_) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, paused_poll_ms) != 0) {
            handle(event);
            pump_events();
        } else {
            take_signals();
        }
        if (redraw_ && paused_) {
            redraw();
        }
    }
}

void WindowHost::redraw()
{
    redraw_ = false;
    std::string error;
    if (shown_.valid && draws() && !presenter_->present(shown_.frame(), error)) {
        fail(error);
    }
}

void WindowHost::save_picture()
{
    if (!shown_.valid) {
        say("no frame is on screen yet");
        return;
    }
    std::string path;
    std::string error;
    if (window::save_picture(shown_.picture, path, error)) {
        say("frame " + std::to_string(shown_.number) + " saved as " + output_file::quoted(path));
    } else {
        say(error);
    }
}

void WindowHost::toggle_recording()
{
    std::string error;
    if (recording_.active()) {
        const uint64_t frames = recording_.frames();
        if (recording_.stop(error)) {
            say(std::to_string(frames) + " frames recorded in " +
                output_file::quoted(recording_.path()));
        } else {
            say(error);
        }
    } else if (!shown_.valid) {
        say("no frame is on screen yet");
    } else if (recording_.start(shown_.frame(), error)) {
        say("recording from frame " + std::to_string(shown_.number) + " into " +
            output_file::quoted(recording_.path()) + " (Ctrl+F6 ends it)");
    } else {
        say(error);
    }
    show_title();
}

void WindowHost::finish()
{
    if (recording_.active()) {
        toggle_recording();
    }
}

void WindowHost::show_title()
{
    if (window_ == nullptr) {
        return;
    }
    std::string text = title;
    if (paused_ || recording_.active()) {
        text += std::string(" (") + (paused_ ? "paused" : "") +
                (paused_ && recording_.active() ? ", " : "") +
                (recording_.active() ? "recording" : "") + ")";
    }
    SDL_SetWindowTitle(window_, text.c_str());
}

}  // namespace window
