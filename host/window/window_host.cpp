/*
 * Plays the machine's time, frames and keys against the real clock. The first mode set opens the
 * window, wait_until sleeps to a deadline and then takes in events, and on_frame keeps a frame and
 * presents it. A close request, a key for the PC and a stop signal all end in press, which lifts a
 * pause and hands the PC a key, so the demo stops through its own key test. A drawing failure
 * takes the same road: fail drops the presenter, after which draws answers false, and requests the
 * stop.
 */
#include "host/window/window_host.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/window/keys.hpp"
#include "host/window/timing.hpp"

namespace window {
namespace {

// Set in the signal handler and cleared in take_signals. A handler may interrupt the program at
// any point, so it does no more than store to a lock-free atomic; the key is pressed later, in
// ordinary code.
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

// A way named in the options wins over the one in choice, which counts only when the options leave
// it automatic.
WindowHost::WindowHost(const Options& options, Choice choice)
    : verbose_(options.verbose),
      choice_{options.way == Way::automatic ? choice.way : options.way, std::move(choice.why)},
      fullscreen_(options.fullscreen)
{
}

// The presenter goes before the window it was opened on.
WindowHost::~WindowHost()
{
    presenter_.reset();
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
}

uint64_t WindowHost::now()
{
    return seen_.seen(clock_.now());
}

void WindowHost::wait_until(uint64_t t)
{
    for (;;) {
        if (clock_.paused()) {
            wait_while_paused();
        }
        // Worked out anew on each turn, because a pause that ended in between has moved the
        // clock's origin and with it the deadline.
        const uint64_t deadline = clock_.deadline_ns(t);
        for (uint64_t ns = monotonic_ns(); ns < deadline; ns = monotonic_ns()) {
            const timespec until{static_cast<time_t>(deadline / 1'000'000'000u),
                                 static_cast<long>(deadline % 1'000'000'000u)};
            // The sleep is to an absolute time, so one cut short by a signal is simply begun again
            // without adding to the wait.
            if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
                take_signals();
            }
        }
        pump_events();
        const uint64_t reached = std::max(clock_.now(), seen_.last());
        // The events just taken in may have paused the clock. Then the wait is not over, and the
        // next turn sits out the pause first.
        if (!clock_.paused() && reached >= t) {
            seen_.land(t, reached);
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
    // A recording needs the frame even while the window is minimized; with neither a window to
    // draw in nor a recording, the work is skipped.
    if (!shows && !shown_.recording()) {
        return;
    }
    std::string error;
    // A failure here is only reported and the demo runs on, unlike a failure to present. The title
    // is set again because it shows whether a recording is under way.
    if (!shown_.keep(frame, picture, error)) {
        say(error);
        show_title();
    }
    if (shows && !presenter_->present(shown_.picture(), error)) {
        fail(error);
    }
    redraw_ = false;
}

void WindowHost::on_mode_set(uint8_t)
{
    // Later mode sets keep the window they find, and an earlier failure is not followed by another
    // attempt.
    if (window_ == nullptr && error_.empty()) {
        create_window();
    }
}

void WindowHost::on_console(const char* text, std::size_t length)
{
    // Cleared first, so that an old errno is not given as the reason. The flush brings out a
    // failure that fwrite alone could leave hidden in the buffer, and the first reason is the one
    // kept.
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
                // Acted on only in the paused loop: while the clock runs, the next frame draws the
                // window and clears the flag.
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
            fullscreen_.set(window_, !fullscreen_.on());
            break;
        case KeyUse::save_picture:
            say(shown_.save_picture());
            break;
        case KeyUse::toggle_pause:
            set_paused(!clock_.paused());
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
        press(bios_keys::stop);
    }
}

void WindowHost::take_signals()
{
    // Reads and clears in one step, so a signal arriving between the two is not lost. Several
    // signals before one look give one key.
    if (pending_stop.exchange(0, std::memory_order_relaxed) != 0) {
        press(bios_keys::stop);
    }
}

void WindowHost::fail(const std::string& what)
{
    // The first failure is the one reported; those that follow may be mere consequences of it.
    if (error_.empty()) {
        error_ = what;
    }
    presenter_.reset();  // nothing more is drawn
    request_stop();
}

SDL_Window* WindowHost::open_window()
{
    SDL_Rect usable{};
    // Used as it stands when SDL cannot tell the display's usable size.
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
    // This may replace window_ with a new window, so the steps that set up the window itself come
    // after it.
    presenter_ = open_presenter(error);
    if (presenter_ == nullptr) {
        fail(error);
        return false;
    }
    // Only now: SDL's OpenGL renderer makes the X window again, without the size hints it had.
    SDL_SetWindowMinimumSize(window_, unit_width, unit_height);
    fullscreen_.opened(window_);
    SDL_ShowWindow(window_);
    if (verbose_) {
        say(choice_.way == Way::cpu
                ? "frames scaled on the CPU into the window's framebuffer (" + choice_.why + ")"
                : "frames scaled by SDL's renderer (" + choice_.why + ")");
    }
    return true;
}

std::unique_ptr<Presenter> WindowHost::open_presenter(std::string& error)
{
    // The qualified name reaches the free function, which this member hides. window_ goes by
    // reference, and the lambda makes a replacement with the same size and flags as the first.
    return window::open_presenter(
        window_, [this] { return open_window(); }, choice_, error);
}

void WindowHost::set_paused(bool on)
{
    if (on != clock_.paused()) {
        clock_.set_paused(on);
        show_title();
    }
}

void WindowHost::wait_while_paused()
{
    while (clock_.paused()) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, paused_poll_ms) != 0) {
            handle(event);
            pump_events();
        } else {
            take_signals();
        }
        // An event handled above may have ended the pause; then the next frame does the drawing.
        if (redraw_ && clock_.paused()) {
            redraw();
        }
    }
}

void WindowHost::redraw()
{
    // Cleared even if nothing can be drawn now: a window shown again is exposed, which sets it
    // again.
    redraw_ = false;
    std::string error;
    if (shown_.valid() && draws() && !presenter_->present(shown_.picture(), error)) {
        fail(error);
    }
}

void WindowHost::toggle_recording()
{
    say(shown_.toggle_recording());
    show_title();
}

void WindowHost::finish()
{
    // Without this test the toggle would start a recording at the end of the run.
    if (shown_.recording()) {
        toggle_recording();
    }
}

void WindowHost::show_title()
{
    if (window_ == nullptr) {
        return;
    }
    // Built from the plain title each time, so a state that has ended drops out. With both set,
    // the addition is " (paused, recording)".
    std::string text = title;
    const bool recording = shown_.recording();
    const bool paused = clock_.paused();
    if (paused || recording) {
        text += std::string(" (") + (paused ? "paused" : "") + (paused && recording ? ", " : "") +
                (recording ? "recording" : "") + ")";
    }
    SDL_SetWindowTitle(window_, text.c_str());
}

}  // namespace window
