// The records of the geometry and the one shape of the demo.
#pragma once

#include <stdint.h>

#include "geom/point.hpp"

// Normals, edge vectors and cross products.
struct Vector3 {
    int32_t x;
    int32_t y;
    int32_t z;

    Vector3() = default;  // sets nothing
    constexpr Vector3(int32_t x32, int32_t y32, int32_t z32) : x(x32), y(y32), z(z32) {}
};

// One triangle of the current frame. `n` holds the unit normal (nx, ny, nz) in 16.16.
struct Face {
    Point3 a;
    Point3 b;
    Point3 c;
    int16_t shade;  // 0 to 63 facing the viewer, negative otherwise
    Vector3 n;
};

struct Solid {
    Point3 model[12];  // untransformed vertices, set once by build_solid
    Point3 view[12];   // this frame's turned, aspect-scaled vertices
    Face faces[20];    // this frame's faces
};

// Places the twelve model vertices of a solid of the given size (pole distance and ring radius).
void build_solid(Solid& solid, int16_t size);
