// What a host on a real clock (the window, the web page) lets the machine see of that clock.
//
// A real clock runs on while the demo draws, and the host's thread can be held anywhere: a late
// timer, a busy page, a loaded machine. Had the machine seen that time, a pass made late could
// write its start address inside a retrace that has already latched the old one, on a time the
// machine read just before; the demo's next poll then finds the retrace already under way and
// draws its next pass into the page on the screen, and the flip of the page it had just drawn
// never shows. The frames, named by their flips, would then be two passes ahead of the capture
// tool's from there on.
//
// So the time the machine sees between two of its waits stands just before the first retrace
// after the last wait ended, as on a PC fast enough for the demo, and a wait that ended inside a
// retrace begun after what it waited for ends with that retrace. The retraces that a late pass
// missed are skipped at its next wait, as they are on the real clock.
#pragma once

#include <algorithm>
#include <cstdint>

#include "machine/model/pc.hpp"

namespace model {

// The first retrace start after dot clock t.
constexpr uint64_t retrace_after(uint64_t t)
{
    const uint64_t phase = t % dots_per_frame;
    return t - phase + retrace_start_dot + (phase < retrace_start_dot ? 0 : dots_per_frame);
}

class SeenTime {
public:
    // The machine starts (or its time is set) at `t`.
    void start(uint64_t t)
    {
        last_ = t;
        hold_ = retrace_after(t) - 1;
    }
    // What now() returns when the host's clock reads `clock`: never less than before.
    uint64_t seen(uint64_t clock)
    {
        last_ = std::max(last_, std::min(clock, hold_));
        return last_;
    }
    // A wait for `waited_for` ended with the host's clock at `clock`; returns the time the machine
    // goes on from.
    uint64_t land(uint64_t waited_for, uint64_t clock)
    {
        uint64_t t = std::max(clock, last_);
        const uint64_t begun = t - t % dots_per_frame + retrace_start_dot;
        if (in_retrace(t) && begun > waited_for) {
            t = begun + retrace_dots;
        }
        start(t);
        return t;
    }
    uint64_t last() const { return last_; }

private:
    uint64_t last_ = 0;
    uint64_t hold_ = retrace_start_dot - 1;
};

}  // namespace model
