// The animation the driver runs: the solid's size, where it starts, how far each pass moves and
// turns it, and the colour ramps of the solid and the background.
#pragma once

#include <stdint.h>

#include "demo/angle.hpp"
#include "geom/fixed.hpp"

namespace animation {

// The solid's size in model units; it also sets the bounce limits.
inline constexpr uint16_t solid_size = 80;
// The solid's screen centre at the start, and its velocity (zero: it stays there).
inline constexpr int16_t start_x = 160;
inline constexpr int16_t start_y = 100;
inline constexpr int16_t start_velocity = 0;
// Degrees the solid turns about x, y and z in each pass.
inline constexpr int16_t spin_x = 2;
inline constexpr int16_t spin_y = 1;
inline constexpr int16_t spin_z = 2;
// The solid's ramp (0: blue) and the background's base colour (the red ramp starts above it).
inline constexpr int16_t band = 0;
inline constexpr uint8_t background_base = 128;

// An angle one pass later: turned by `step`, wrapped into 0 to 359.
constexpr int16_t next_angle(int16_t angle, int16_t step)
{
    return wrap_angle(add16(angle, step));
}

}  // namespace animation
