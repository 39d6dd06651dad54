// Real time and the machine's dot clock. 25.175 MHz is exactly 5,035 dots every 200,000 ns, so
// both directions are exact integer arithmetic on the absolute elapsed time: nothing accumulates,
// and the clock cannot drift from the system's monotonic clock however long the demo runs.
#pragma once

#include <cstdint>
#include <ctime>

#include "machine/model/pc.hpp"

namespace window {

inline constexpr uint64_t ns_per_step = 200'000;
inline constexpr uint64_t dots_per_step = 5'035;
static_assert(dots_per_step * 1'000'000'000 / ns_per_step == model::dot_clock_hz);

// Whole dot clocks elapsed in `ns` nanoseconds (rounded down).
constexpr uint64_t dots_from_ns(uint64_t ns)
{
    return ns / ns_per_step * dots_per_step + ns % ns_per_step * dots_per_step / ns_per_step;
}

// The first nanosecond at which dots_from_ns reaches `dots`.
constexpr uint64_t ns_until_dots(uint64_t dots)
{
    return dots / dots_per_step * ns_per_step +
           (dots % dots_per_step * ns_per_step + dots_per_step - 1) / dots_per_step;
}

// Monotonic clock, nanoseconds.
inline uint64_t monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(ts.tv_nsec);
}

// The machine's clock in real time: dot clocks since it was made, less the time it stood paused.
class MachineClock {
public:
    MachineClock() : origin_ns_(monotonic_ns()) {}

    uint64_t now() const
    {
        return dots_from_ns((paused_ ? paused_at_ns_ : monotonic_ns()) - origin_ns_);
    }
    // The monotonic time at which the running clock reaches `dots`.
    uint64_t deadline_ns(uint64_t dots) const { return origin_ns_ + ns_until_dots(dots); }
    // Nanoseconds of the monotonic clock at the machine's time 0, when nothing was paused.
    uint64_t origin_ns() const { return origin_ns_; }

    bool paused() const { return paused_; }
    // Stops the clock where it stands, or lets it go on from there.
    void set_paused(bool on)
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
    }

private:
    uint64_t origin_ns_;
    bool paused_ = false;
    uint64_t paused_at_ns_ = 0;
};

}  // namespace window
