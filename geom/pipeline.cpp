// The frame pipeline: turn the vertices, build the faces with unit normals and shades, draw the
// faces that point toward the viewer.
#include "geom/pipeline.hpp"

#include "geom/fixed.hpp"
#include "geom/trig.hpp"
#include "raster/raster.hpp"
#include "vga/vga.hpp"

namespace {

inline int32_t diff(int16_t to, int16_t from)
{
    return sub16(to, from);
}

}  // namespace

FaceSteps face_steps(Point3 a, Point3 b, Point3 c)
{
    const Vector3 e1(diff(b.x, a.x), diff(b.y, a.y), diff(b.z, a.z));
    const Vector3 e2(diff(c.x, a.x), diff(c.y, a.y), diff(c.z, a.z));
    const int32_t nx = sub32(mul32(e1.y, e2.z), mul32(e1.z, e2.y));
    const int32_t ny = sub32(mul32(e1.z, e2.x), mul32(e1.x, e2.z));
    const int32_t nz = sub32(mul32(e1.x, e2.y), mul32(e1.y, e2.x));
    const uint32_t squares =
        static_cast<uint32_t>(add32(add32(mul32(nx, nx), mul32(ny, ny)), mul32(nz, nz)));
    return {e1, e2, Vector3(nx, ny, nz), squares, static_cast<int32_t>(isqrt32(squares))};
}

namespace {

Face make_face(Point3 a, Point3 b, Point3 c)
{
    Face f;
    f.a = a;
    f.b = b;
    f.c = c;
    const FaceSteps s = face_steps(a, b, c);
    if (s.length == 0) {
        // Collinear corners: no direction to normalise. Edge-on, so never drawn.
        f.n = Vector3(0, 0, 0);
    } else {
        f.n = Vector3(div32(shl32(s.cross.x, 16), s.length), div32(shl32(s.cross.y, 16), s.length),
                      div32(shl32(s.cross.z, 16), s.length));
    }
    // floor((nz - 1) / 1024): 0 to 63 for 0 < nz <= 65536, negative otherwise.
    f.shade = wrap16(sar32(sub32(shl32(f.n.z, 6), 1), 16));
    return f;
}

}  // namespace

Point3 view_vertex(Point3 p, int16_t ang_x, int16_t ang_y, int16_t ang_z)
{
    Point3 v = rotate_x(rotate_y(rotate_z(p, ang_z), ang_y), ang_x);
    v.y = wrap16(sar32(mul32(v.y, aspect_scale), 16));
    return v;
}

void turn_solid(Solid& solid, int16_t ang_x, int16_t ang_y, int16_t ang_z)
{
    for (int k = 0; k < 12; ++k) {
        solid.view[k] = view_vertex(solid.model[k], ang_x, ang_y, ang_z);
    }

    const Point3* v = solid.view;
    // Unrolled, every corner is a fixed place in the frame: on the 386 that saves reloading
    // the corners' addresses around the cross products (about 500 instructions a pass).
#pragma GCC unroll 5
    for (int i = 0; i < 5; ++i) {
        const int j = i == 4 ? 0 : i + 1;
        solid.faces[i] = make_face(v[j], v[10], v[i]);
        solid.faces[5 + i] = make_face(v[5 + i], v[11], v[5 + j]);
        solid.faces[10 + i] = make_face(v[i], v[5 + i], v[j]);
        solid.faces[15 + i] = make_face(v[5 + i], v[5 + j], v[j]);
    }
}

// Flattened: the face, triangle and span code under it inlines into one routine (where the whole
// program is optimised at once, as DEMO.COM is).
[[gnu::flatten]] void render_solid(Solid& solid, int16_t ang_x, int16_t ang_y, int16_t ang_z,
                                   int16_t pos_x, int16_t pos_y, int16_t band)
{
    turn_solid(solid, ang_x, ang_y, ang_z);

    for (int k = 0; k < 20; ++k) {
        const Face& f = solid.faces[k];
        if (f.n.z > 0) {
            draw_face(f.a, f.b, f.c, pos_x, pos_y, face_colour(band, f.shade));
        }
    }
}

void draw_face(Point3 a, Point3 b, Point3 c, int16_t pos_x, int16_t pos_y, uint16_t colour)
{
    fill_triangle(add16(a.x, pos_x), add16(a.y, pos_y), add16(b.x, pos_x), add16(b.y, pos_y),
                  add16(c.x, pos_x), add16(c.y, pos_y), colour, draw_page);
}
