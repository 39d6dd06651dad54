// The window host: runs the software PC in real time and shows it in an SDL2 window.
//
// The machine's clock is the system's monotonic clock since the host was made, in dot clocks,
// less the time it spent paused, as model::SeenTime shows it (a pass made late still flips its
// page on the retrace it means, and the frames keep the capture tool's numbers). A wait sleeps
// until its deadline (a stop signal ends the sleep early); key presses, window events and stop
// signals are taken in when a wait ends, so each pass of the demo sees them at its key test. Each
// retrace's frame goes to the presenter at once, without waiting for the monitor: a display slower
// than 70 Hz just shows the newest one.
//
// The host owns the window and its size (fullscreen.hpp); a presenter (presenter.hpp), opened
// the way way.hpp chooses, draws each frame at the window's size of the moment. The frame on
// screen is kept (kept_frame.hpp) for the host's own keys (keys.hpp), which never reach the PC.
// A failure once the demo runs (the window cannot be drawn into) ends the run as a key does:
// the demo ends as it always does, and error() says what failed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <SDL.h>

#include "host/window/fullscreen.hpp"
#include "host/window/kept_frame.hpp"
#include "host/window/options.hpp"
#include "host/window/presenter.hpp"
#include "host/window/saving.hpp"
#include "host/window/timing.hpp"
#include "host/window/way.hpp"
#include "machine/model/pc.hpp"
#include "machine/model/real_time.hpp"

namespace window {

// SIGINT, SIGTERM, SIGHUP (the terminal closed) and SIGQUIT: each asks once for the demo to stop
// (a second one has the default effect, so a program that no longer answers can still be ended).
void install_stop_signals();

class WindowHost : public model::Host {
public:
    // Uses the options' fullscreen, way and verbose, and the way as far as `choice` settled it
    // (choose_way); the window opens at the first mode set.
    explicit WindowHost(const Options& options = {}, Choice choice = {});
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    uint64_t now() override;
    void wait_until(uint64_t t) override;
    void on_frame(const model::Frame& frame) override;
    void on_mode_set(uint8_t mode) override;
    void on_console(const char* text, std::size_t length) override;

    // Takes in pending events and stop signals.
    void pump_events();

    // Ends a recording under way, saying where it went (the run's end calls it).
    void finish();

    bool has_window() const { return window_ != nullptr; }
    SDL_Window* sdl_window() const { return window_; }
    // Null before the window opens and after a failure.
    Presenter* presenter() const { return presenter_.get(); }
    // The way taken (gpu or cpu, once the window is open) and why, in a few words.
    Way way() const { return choice_.way; }
    const std::string& why() const { return choice_.why; }
    bool paused() const { return clock_.paused(); }

    // What failed and ended the run early, in words; empty when nothing did.
    const std::string& error() const { return error_; }
    // Why the demo's console output did not reach standard output; empty when it did.
    const std::string& console_error() const { return console_error_; }

    // Nanoseconds of the monotonic clock at the machine's time 0, when nothing was paused.
    uint64_t origin_ns() const { return clock_.origin_ns(); }

protected:
    // The presenter for the window just opened, as the way says (sets way() and why()); null
    // with what failed.
    virtual std::unique_ptr<Presenter> open_presenter(std::string& error);

private:
    bool create_window();
    SDL_Window* open_window();
    void handle(const SDL_Event& event);
    void handle_key(const SDL_KeyboardEvent& key);
    void set_paused(bool on);
    void wait_while_paused();
    void toggle_recording();
    void show_title();
    void redraw();
    bool draws() const;
    void press(uint16_t code);
    void take_signals();
    void request_stop();
    void fail(const std::string& what);

    MachineClock clock_;
    model::SeenTime seen_;  // what the machine sees of the clock
    SDL_Window* window_ = nullptr;
    std::unique_ptr<Presenter> presenter_;
    bool verbose_ = false;
    bool stop_requested_ = false;
    Choice choice_;
    std::string error_;
    std::string console_error_;
    Fullscreen fullscreen_;
    KeptFrame shown_;
    PictureNumbers pictures_;
    bool redraw_ = false;
};

}  // namespace window
