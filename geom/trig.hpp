// Fixed-point trigonometry, rotations and the integer square root.
#pragma once

#include <stdint.h>

#include "geom/point.hpp"

// sin and cos of whole degrees 0 to 359 in 16.16 fixed point.
extern const int32_t sin_table[360];
extern const int32_t cos_table[360];

// Turn a point about an axis by whole degrees; a positive angle turns +u toward +v with
// (u, v) = (y, z) for x, (x, z) for y, (x, y) for z.
Point3 rotate_x(Point3 p, int16_t angle);
Point3 rotate_y(Point3 p, int16_t angle);
Point3 rotate_z(Point3 p, int16_t angle);

// floor(sqrt(n)), or k when n + 1 == k * k (by Newton's iteration); 65535 for 0xFFFFFFFF.
uint32_t isqrt32(uint32_t n);
