// The per-frame pipeline: turn the solid, build and shade its faces, draw those facing the viewer.
#pragma once

#include <stdint.h>

#include "geom/fixed.hpp"
#include "geom/solid.hpp"

// 5/6 in 16.16, fraction dropped: the pixels of the 320x200 mode are taller than wide, so view y
// is scaled by it.
inline constexpr int32_t aspect_scale = 0xD555;

// The steps of one face from its three view corners, as the pipeline takes them: the edge
// vectors e1 = b - a and e2 = c - a, their cross product e1 x e2 (the normal before
// normalising), the sum of its squares and that sum's integer square root (its length).
struct FaceSteps {
    Vector3 e1;
    Vector3 e2;
    Vector3 cross;
    uint32_t squares;
    int32_t length;
};
FaceSteps face_steps(Point3 a, Point3 b, Point3 c);

// The view position of model vertex `p` at the frame's angles: turned about z, then y, then x,
// its y scaled by 5/6 for the pixel aspect.
Point3 view_vertex(Point3 p, int16_t ang_x, int16_t ang_y, int16_t ang_z);

// The colour a face of shade `shade` is drawn in: level `shade` of ramp `band` (64 levels each).
constexpr uint16_t face_colour(int16_t band, int16_t shade)
{
    return static_cast<uint16_t>(add16(wrap16(shl32(band, 6)), shade));
}

// Turns the solid and builds its faces for the frame's angles, drawing nothing: what
// render_solid does before it draws.
void turn_solid(Solid& solid, int16_t ang_x, int16_t ang_y, int16_t ang_z);

void render_solid(Solid& solid, int16_t ang_x, int16_t ang_y, int16_t ang_z, int16_t pos_x,
                  int16_t pos_y, int16_t band);

void draw_face(Point3 a, Point3 b, Point3 c, int16_t pos_x, int16_t pos_y, uint16_t colour);
