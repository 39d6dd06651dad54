// A point of three signed 16-bit coordinates: the argument of the rotations, the solid's
// vertices and the faces' corners.
#pragma once

#include <stdint.h>

#include "geom/fixed.hpp"

// A vertex or a face corner: model units in Solid::model, view coordinates elsewhere.
struct Point3 {
    int16_t x;
    int16_t y;
    int16_t z;

    Point3() = default;  // sets nothing
    constexpr Point3(int32_t x32, int32_t y32, int32_t z32)
        : x(wrap16(x32)), y(wrap16(y32)), z(wrap16(z32))
    {
    }
};
