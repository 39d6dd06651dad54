#include "host/web/web_host.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

namespace web {
namespace {

// On the virtual clock, give the browser a turn after this much work, and draw at most this often.
constexpr double yield_every_ms = 30;
constexpr double draw_every_ms = 30;
// A wait shorter than this spins: a timer that short would be rounded up to several ms.
constexpr double shortest_sleep_ms = 1;

// What the host tells the page: Module.page, whose functions host/web/bridge.js lists. The
// bodies are JavaScript; the page reads the rest through the functions of main.cpp.
// clang-format off
EM_JS(void, page_draw, (), { Module.page.draw(); });
EM_JS(void, page_frame, (), { Module.page.frame(); });
EM_JS(void, page_paused, (), { Module.page.paused(); });
EM_JS(void, page_console, (const char* line), { Module.page.consoleLine(UTF8ToString(line)); });
EM_JS(void, page_text_screen, (), { Module.page.textScreen(); });
EM_JS(void, page_run_start, (), { Module.page.runStart(); });
EM_JS(void, page_state_changed, (), { Module.page.stateChanged(); });
// Resolves when the page wakes the host (resume, run to a frame, a new rate).
EM_ASYNC_JS(void, page_wait_wake, (), {
    await new Promise(resolve => { Module.page.wakeHost = resolve; });
});
EM_JS(void, page_wake, (), {
    const wake = Module.page.wakeHost;
    Module.page.wakeHost = null;
    if (wake) wake();
});
// clang-format on

}  // namespace

WebHost::WebHost() : pixels_(model::frame_pixels) {}

WebHost::State WebHost::state() const
{
    if (ended_) {
        return State::ended;
    }
    if (fast_) {
        return State::fast;
    }
    return paused_ ? State::paused : State::running;
}

uint64_t WebHost::clock_time()
{
    return fast_ ? virtual_time_ : clock_.dots(emscripten_get_now());
}

uint64_t WebHost::now()
{
    return seen_.seen(clock_time());
}

void WebHost::wait_until(uint64_t t)
{
    for (;;) {
        if (fast_) {
            virtual_time_ = seen_.land(t, std::max(virtual_time_, t));
            const double ms = emscripten_get_now();
            if (ms - last_yield_ms_ >= yield_every_ms) {
                emscripten_sleep(0);
                last_yield_ms_ = emscripten_get_now();
            }
            return;
        }
        const uint64_t reached = std::max(clock_time(), seen_.last());
        if (reached >= t) {
            seen_.land(t, reached);
            return;
        }
        if (paused_) {
            page_wait_wake();
            continue;
        }
        const double left = clock_.page_ms_at(t) - emscripten_get_now();
        if (left >= shortest_sleep_ms) {
            emscripten_sleep(static_cast<unsigned>(std::ceil(left)));
        }
    }
}

void WebHost::on_frame(const model::Frame& frame)
{
    const bool flipped = frame.start_address != shown_start_;
    if (flipped) {
        shown_start_ = frame.start_address;
        ++flip_;
    }
    frame_number_ = static_cast<int64_t>(frame.number);
    frame_time_ = frame.time;
    frame_flipped_ = flipped;
    const bool arrived = fast_ && flip_ >= target_;
    const double ms = emscripten_get_now();
    if (!fast_ || arrived || ms - last_draw_ms_ >= draw_every_ms) {
        draw(frame);
        last_draw_ms_ = ms;
    }
    if (observer_ != nullptr) {
        observer_->on_frame(frame, flip_, flipped);
    }
    page_frame();
    if (arrived) {
        enter_pause();
    }
}

void WebHost::on_console(const char* text, std::size_t length)
{
    // Text may arrive in pieces; an unfinished line is kept for the next call or for end_run().
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '\n') {
            page_console(console_line_.c_str());
            console_line_.clear();
        } else {
            console_line_ += text[i];
        }
    }
}

void WebHost::start_run()
{
    fast_ = false;
    paused_ = false;
    ended_ = false;
    virtual_time_ = 0;
    seen_.start(0);
    flip_ = -1;
    frame_number_ = -1;
    frame_time_ = 0;
    frame_flipped_ = false;
    drawn_flip_ = -1;
    shown_start_ = 0;
    console_line_.clear();
    clock_.start(emscripten_get_now(), rate_);
    model::reset(this);
    shown_start_ = model::latched_start();
    if (observer_ != nullptr) {
        observer_->on_run_start();
    }
    reported_state_ = state();
    page_run_start();
}

void WebHost::end_run()
{
    if (!console_line_.empty()) {
        page_console(console_line_.c_str());
        console_line_.clear();
    }
    if (fast_) {
        enter_pause();
    }
    ended_ = true;
    reported_state_ = state();
    page_text_screen();
}

void WebHost::pause()
{
    if (fast_) {
        target_ = flip_;  // stop at the frame shown now
        return;
    }
    if (!paused_) {
        // Stand at the last time the machine saw: a deadline that the page's clock has passed
        // but whose timer has not fired yet must not show one more frame after the pause.
        const double ms = emscripten_get_now();
        clock_.set_rate(ms, 0);
        clock_.set_time(ms, seen_.last());
        paused_ = true;
        page_paused();
        report_state();
    }
}

void WebHost::resume()
{
    if (fast_) {
        return;
    }
    if (paused_) {
        paused_ = false;
        clock_.set_rate(emscripten_get_now(), rate_);
        page_wake();
        report_state();
    }
}

void WebHost::set_rate(double rate)
{
    // Negated so that NaN is refused along with zero and negative rates.
    if (!(rate > 0)) {
        return;
    }
    rate_ = rate;
    if (!paused_ && !fast_) {
        clock_.set_rate(emscripten_get_now(), rate_);
        page_wake();
    }
}

void WebHost::run_to(int64_t flip)
{
    if (flip <= flip_) {
        if (fast_) {
            target_ = flip_;
        } else if (!paused_) {
            pause();
        } else {
            page_paused();
        }
        return;
    }
    target_ = flip;
    if (!fast_) {
        fast_ = true;
        paused_ = false;
        virtual_time_ = now();
        last_yield_ms_ = emscripten_get_now();
        page_wake();
        report_state();
    }
}

void WebHost::draw(const model::Frame& frame)
{
    table_ = rgba::table(frame.dac);
    rgba::convert(frame.pixels(), table_, pixels_.data());
    drawn_flip_ = flip_;
    page_draw();
}

void WebHost::enter_pause()
{
    fast_ = false;
    paused_ = true;
    clock_.set_rate(emscripten_get_now(), 0);
    clock_.set_time(emscripten_get_now(), virtual_time_);
    page_paused();
    report_state();
}

void WebHost::report_state()
{
    if (state() != reported_state_) {
        reported_state_ = state();
        page_state_changed();
    }
}

WebHost& host()
{
    static WebHost instance;
    return instance;
}

}  // namespace web
