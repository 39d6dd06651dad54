// The web host: runs the software PC in a browser page. The machine's clock is the page's clock
// (see clock.hpp); a wait sleeps through emscripten_sleep, so the browser runs while the demo
// waits for the retrace. Each displayed frame is drawn into the page's 320x200 canvas.
//
// Besides real time the host can pause (rate 0), slow down, and run on a virtual clock that
// jumps straight to each wait's end until a chosen displayed frame, yielding to the browser now
// and then; the page drives these through the functions exported in main.cpp, and reads the
// machine's state from here rather than keeping a copy (host/web/bridge.js lists that contract).
//
// Frames are named by their flip: the count of displayed frames whose start address differs
// from the one shown before, minus one. That equals the capture tool's frame index whatever the
// page's timers did (a late timer makes the model skip retraces, and a repeated frame shows the
// same page again), as long as the machine sees the clock through model::SeenTime.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/web/clock.hpp"
#include "machine/model/pc.hpp"
#include "machine/model/real_time.hpp"
#include "media/rgba.hpp"

namespace web {

// What another part of the page (the inspector) may attach on the C++ side.
class Observer {
public:
    virtual ~Observer() = default;
    // A new run of the demo is about to start (the machine was just reset).
    virtual void on_run_start() {}
    // A retrace began; `flipped` when it shows another page than the frame before.
    virtual void on_frame(const model::Frame& /*frame*/, int64_t /*flip*/, bool /*flipped*/) {}
};

class WebHost final : public model::Host {
public:
    // What the machine is doing; the page shows and names it from this.
    enum class State : int { running = 0, paused = 1, fast = 2, ended = 3 };

    WebHost();

    uint64_t now() override;
    void wait_until(uint64_t t) override;
    void on_frame(const model::Frame& frame) override;
    void on_console(const char* text, std::size_t length) override;

    // Resets the machine for a run of demo_main: model time 0 now, running at the rate set,
    // no frame shown.
    void start_run();
    // After demo_main returned: the page shows the text screen.
    void end_run();

    void pause();
    void resume();
    void set_rate(double rate);  // > 0; while paused it applies on resume
    // Runs on the virtual clock until displayed frame `flip`, then pauses there. A frame already
    // shown just pauses.
    void run_to(int64_t flip);

    State state() const;
    int64_t flip() const { return flip_; }
    int64_t target() const { return target_; }  // of the last run_to
    uint64_t time() { return now(); }
    double rate() const { return rate_; }
    // The last frame handed out in this run: its retrace count (-1 before the first), its time
    // in dot clocks, and whether it showed another page than the frame before.
    int64_t frame_number() const { return frame_number_; }
    uint64_t frame_time() const { return frame_time_; }
    bool frame_flipped() const { return frame_flipped_; }
    // The picture last drawn: 320x200 RGBA pixels, at a fixed place for the page's whole life,
    // and the flip it shows (-1 before the first draw of the run).
    const uint32_t* pixels() const { return pixels_.data(); }
    int64_t drawn_flip() const { return drawn_flip_; }

    void set_observer(Observer* observer) { observer_ = observer; }

private:
    // The page's clock in the machine's dots (the virtual clock's on a run to a frame), before
    // SeenTime holds it.
    uint64_t clock_time();
    void draw(const model::Frame& frame);
    void enter_pause();
    // Tells the page when state() differs from what it last told.
    void report_state();

    Clock clock_;
    double rate_ = 1;  // the rate to run at when not paused
    bool paused_ = false;
    bool fast_ = false;   // on the virtual clock, towards target_
    bool ended_ = false;  // demo_main returned; the text screen is shown
    int64_t target_ = 0;
    uint64_t virtual_time_ = 0;
    model::SeenTime seen_;  // what the machine sees of the clock
    double last_yield_ms_ = 0;
    double last_draw_ms_ = 0;
    int64_t flip_ = -1;
    int64_t frame_number_ = -1;
    uint64_t frame_time_ = 0;
    bool frame_flipped_ = false;
    int64_t drawn_flip_ = -1;
    State reported_state_ = State::running;
    uint16_t shown_start_ = 0;
    std::string console_line_;
    rgba::Table table_{};
    std::vector<uint32_t> pixels_;
    Observer* observer_ = nullptr;
};

// The page's one host.
WebHost& host();

}  // namespace web
