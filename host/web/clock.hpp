// The model's clock in a web page: model time = base + rate x (page time since the last change).
// A change of rate (slow motion, pause as rate 0) or a jump of the time (after a run on the
// virtual clock) rebases it, so the time is continuous across every change and a page that was
// hidden for a while simply goes on from the time it reads now.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "machine/model/pc.hpp"

namespace web {

class Clock {
public:
    static constexpr double dots_per_ms = static_cast<double>(model::dot_clock_hz) / 1000.0;

    // Model time 0 at page time `page_ms`, running at `rate`.
    void start(double page_ms, double rate)
    {
        base_dots_ = 0;
        base_ms_ = page_ms;
        rate_ = rate;
    }

    // Whole dot clocks at page time `page_ms` (not before the last change).
    uint64_t dots(double page_ms) const
    {
        const double elapsed = page_ms > base_ms_ ? page_ms - base_ms_ : 0.0;
        return base_dots_ + static_cast<uint64_t>(std::floor(rate_ * elapsed * dots_per_ms));
    }

    // From page_ms on the clock runs at `rate`; the time at that moment is kept.
    void set_rate(double page_ms, double rate)
    {
        base_dots_ = dots(page_ms);
        base_ms_ = page_ms;
        rate_ = rate;
    }

    // The clock reads `dots` at page_ms and goes on at the same rate.
    void set_time(double page_ms, uint64_t dots)
    {
        base_dots_ = dots;
        base_ms_ = page_ms;
    }

    // The first page time at which the clock reads at least `dots`; infinity while it stands.
    double page_ms_at(uint64_t dots) const
    {
        if (dots <= base_dots_) {
            return base_ms_;
        }
        if (rate_ <= 0) {
            return std::numeric_limits<double>::infinity();
        }
        return base_ms_ + static_cast<double>(dots - base_dots_) / (rate_ * dots_per_ms);
    }

    double rate() const { return rate_; }

private:
    uint64_t base_dots_ = 0;
    double base_ms_ = 0;
    double rate_ = 1;
};

}  // namespace web
