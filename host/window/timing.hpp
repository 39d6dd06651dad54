// Real time and the machine's dot clock. 25.175 MHz is exactly 5,035 dots every 200,000 ns, so
// both directions are exact integer arithmetic on the absolute elapsed time: nothing accumulates,
// and the clock cannot drift from the system's monotonic clock however long the demo runs.
#pragma once

#include <cstdint>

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

}  // namespace window
