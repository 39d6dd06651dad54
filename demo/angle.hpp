// The driver's angle wrap, where the benchmarks can call it too.
#pragma once

#include <stdint.h>

#include "geom/fixed.hpp"

// An angle below 0 gets 360 added; one above 359 restarts at 0.
constexpr int16_t wrap_angle(int16_t angle)
{
    if (angle < 0) {
        angle = add16(angle, 360);
    }
    if (angle > 359) {
        angle = 0;
    }
    return angle;
}
