// The inspector's solid of a pass: its figures against the worked example of the first pass,
// against an independent integer computation of the turn and the faces, and its spans and
// pixels against the finished page and a reference triangle walk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "inspector/inspected_run.hpp"
#include "inspector/solid.hpp"
#include "machine/model/pc.hpp"
#include "support/reference_raster.hpp"
#include "support/unchained.hpp"

namespace {

using testing_support::InspectedRun;

// The solid of the pass that draws the page frame `pass + 1` shows, worked out at that frame,
// with the page as it then stands.
struct Looked {
    inspector::SolidPass solid;
    inspector::Pass pass;
    std::vector<uint8_t> vram;
};
Looked look_at_pass(uint64_t pass)
{
    Looked out;
    InspectedRun run;
    run.look = [&](const model::Frame& frame) {
        if (frame.number == pass + 1) {
            out.pass = run.inspect.last_pass();
            out.solid = inspector::work_out_solid(out.pass);
            out.vram.assign(model::vram(), model::vram() + model::vram_bytes);
        }
    };
    run.run(pass + 2);
    return out;
}

// ---- An independent computation of the turn and the faces, in 64-bit integers with the
// wrap-around of 16 and 32 bits made explicit.
int64_t low16(int64_t v)
{
    v &= 0xFFFF;
    return v >= 0x8000 ? v - 0x10000 : v;
}
int64_t low32(int64_t v)
{
    v &= 0xFFFFFFFF;
    return v >= 0x80000000LL ? v - 0x100000000LL : v;
}
int64_t floor_shift16(int64_t v)
{
    return v >= 0 ? v / 65536 : -((-v + 65535) / 65536);
}

struct P {
    int64_t x, y, z;
};

// sin/cos of whole degrees in 16.16 as the tables hold them (the one departure included).
int64_t table_sin(int a)
{
    return a == 210 ? -32767 : static_cast<int64_t>(std::sin(a * M_PI / 180) * 65536);
}
int64_t table_cos(int a)
{
    return static_cast<int64_t>(std::cos(a * M_PI / 180) * 65536);
}

P turn(P p, int a, int u_axis, int v_axis)
{
    int64_t c[3] = {p.x, p.y, p.z};
    const int64_t u = c[u_axis];
    const int64_t v = c[v_axis];
    const int64_t s = table_sin(a);
    const int64_t k = table_cos(a);
    c[u_axis] = low16(floor_shift16(low32(low32(u * k) - low32(v * s))));
    c[v_axis] = low16(floor_shift16(low32(low32(u * s) + low32(v * k))));
    return {c[0], c[1], c[2]};
}

P view_of(P model, int ax, int ay, int az)
{
    P p = turn(turn(turn(model, az, 0, 1), ay, 0, 2), ax, 1, 2);
    p.y = low16(floor_shift16(low32(p.y * 0xD555)));
    return p;
}

}  // namespace

// The first pass, worked by hand: the turned vertices at angles 0, the faces drawn with their
// shades, and face 2 step by step down to the arguments of its triangle.
TEST(InspectorSolid, TheFirstPassAsWorkedByHand)
{
    const Looked l = look_at_pass(0);
    const inspector::SolidPass& s = l.solid;
    ASSERT_TRUE(s.worked_out);
    EXPECT_EQ(s.pass, 0u);
    EXPECT_EQ(s.angles.x, 0);
    EXPECT_EQ(s.trig[0].cosine, 65536);
    EXPECT_EQ(s.trig[0].sine, 0);
    const int view[12][3] = {{-80, 0, 40},  {-25, -65, 40},  {64, -40, 40},  {64, 39, 40},
                             {-25, 63, 40}, {-65, -40, -40}, {24, -65, -40}, {80, 0, -40},
                             {24, 63, -40}, {-65, 39, -40},  {0, 0, 80},     {0, 0, -80}};
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(s.view[k].x, view[k][0]) << "vertex " << k;
        EXPECT_EQ(s.view[k].y, view[k][1]) << "vertex " << k;
        EXPECT_EQ(s.view[k].z, view[k][2]) << "vertex " << k;
    }
    EXPECT_EQ(s.model[1].y, -77);
    EXPECT_EQ(s.model[4].y, 76);
    // Faces 0 to 4 and 10 to 14 face the viewer, with these shades; the rest are turned away.
    const int shades[20] = {53, 52, 54, 51, 53, -1, -1, -1, -1, -1,
                            11, 10, 12, 10, 11, -1, -1, -1, -1, -1};
    for (int k = 0; k < 20; ++k) {
        const inspector::SolidFace& f = s.faces[k];
        EXPECT_EQ(f.drawn, shades[k] >= 0) << "face " << k;
        if (shades[k] >= 0) {
            EXPECT_EQ(f.face.shade, shades[k]) << "face " << k;
            EXPECT_EQ(f.colour, shades[k]) << "face " << k;  // the blue ramp starts at 0
        } else {
            EXPECT_LT(f.face.n.z, 0) << "face " << k;
            EXPECT_EQ(f.span_count, 0u) << "face " << k;
        }
    }
    EXPECT_EQ(s.drawn, 10u);

    const inspector::SolidFace& f = s.faces[2];
    EXPECT_EQ(f.corners[0], 3);
    EXPECT_EQ(f.corners[1], 10);
    EXPECT_EQ(f.corners[2], 2);
    EXPECT_EQ(f.steps.e1.x, -64);
    EXPECT_EQ(f.steps.e1.y, -39);
    EXPECT_EQ(f.steps.e1.z, 40);
    EXPECT_EQ(f.steps.e2.x, 0);
    EXPECT_EQ(f.steps.e2.y, -79);
    EXPECT_EQ(f.steps.e2.z, 0);
    EXPECT_EQ(f.steps.cross.x, 3160);
    EXPECT_EQ(f.steps.cross.y, 0);
    EXPECT_EQ(f.steps.cross.z, 5056);
    EXPECT_EQ(f.steps.squares, 35548736u);
    EXPECT_EQ(f.steps.length, 5962);
    EXPECT_EQ(f.face.n.x, 34735);
    EXPECT_EQ(f.face.n.y, 0);
    EXPECT_EQ(f.face.n.z, 55576);
    const int16_t screen[6] = {224, 139, 160, 100, 224, 60};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.screen[i], screen[i]) << i;
    }
    // Its triangle: rows 60 to 100 down, then 139 to 100 up, the middle row twice.
    EXPECT_EQ(f.rows, 81u);
    const inspector::SpanFace& top = l.solid.spans[f.first_span];
    EXPECT_EQ(top.face, 2);
    EXPECT_EQ(top.row, 1u);
    EXPECT_EQ(top.y, 60);
    EXPECT_EQ(top.left, 224);
    EXPECT_EQ(top.right, 224);
}

// Over passes across the cycle, among them the one where face 11 is seen exactly edge-on: the
// angles, vertices, normals and shades against the independent computation.
TEST(InspectorSolid, PassesAgainstAnIndependentComputation)
{
    for (const uint64_t pass : {11u, 37u, 158u, 359u, 360u}) {
        const Looked l = look_at_pass(pass);
        const inspector::SolidPass& s = l.solid;
        ASSERT_TRUE(s.worked_out) << pass;
        const int ax = static_cast<int>(2 * pass % 360);
        const int ay = static_cast<int>(pass % 360);
        const int az = static_cast<int>(2 * pass % 360);
        EXPECT_EQ(s.angles.x, ax) << pass;
        EXPECT_EQ(s.angles.y, ay) << pass;
        EXPECT_EQ(s.angles.z, az) << pass;
        EXPECT_EQ(s.trig[1].sine, table_sin(ay)) << pass;
        EXPECT_EQ(s.trig[2].cosine, table_cos(az)) << pass;
        for (int k = 0; k < 12; ++k) {
            const P m{s.model[k].x, s.model[k].y, s.model[k].z};
            const P v = view_of(m, ax, ay, az);
            // And step by step: about z, then y, then x; then only y changes, by the aspect.
            const P about_z = turn(m, az, 0, 1);
            const P about_y = turn(about_z, ay, 0, 2);
            const P after[3] = {about_z, about_y, turn(about_y, ax, 1, 2)};
            for (int step = 0; step < 3; ++step) {
                const Point3 t = s.turned[step][k];
                EXPECT_TRUE(t.x == after[step].x && t.y == after[step].y && t.z == after[step].z)
                    << pass << " vertex " << k << " step " << step;
            }
            EXPECT_TRUE(s.turned[2][k].x == s.view[k].x && s.turned[2][k].z == s.view[k].z)
                << pass << " vertex " << k;
            EXPECT_EQ(s.view[k].x, v.x) << pass << " vertex " << k;
            EXPECT_EQ(s.view[k].y, v.y) << pass << " vertex " << k;
            EXPECT_EQ(s.view[k].z, v.z) << pass << " vertex " << k;
        }
        for (int k = 0; k < 20; ++k) {
            const inspector::SolidFace& f = s.faces[k];
            const P a{f.face.a.x, f.face.a.y, f.face.a.z};
            const P b{f.face.b.x, f.face.b.y, f.face.b.z};
            const P c{f.face.c.x, f.face.c.y, f.face.c.z};
            const P e1{b.x - a.x, b.y - a.y, b.z - a.z};
            const P e2{c.x - a.x, c.y - a.y, c.z - a.z};
            const P n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                      e1.x * e2.y - e1.y * e2.x};
            EXPECT_EQ(f.steps.cross.z, n.z) << pass << " face " << k;
            const int64_t squares = n.x * n.x + n.y * n.y + n.z * n.z;
            EXPECT_EQ(f.steps.squares, squares) << pass << " face " << k;
            const auto length = static_cast<int64_t>(std::sqrt(static_cast<double>(squares)));
            // The square root is floor(sqrt), or one more just below a perfect square.
            EXPECT_TRUE(f.steps.length == length || (f.steps.length == length + 1 &&
                                                     (length + 1) * (length + 1) == squares + 1))
                << pass << " face " << k;
            const int64_t nz = (n.z * 65536) / f.steps.length;
            EXPECT_EQ(f.face.n.z, nz) << pass << " face " << k;
            const int64_t shade = floor_shift16(nz * 64 - 1);
            EXPECT_EQ(f.face.shade, shade) << pass << " face " << k;
            EXPECT_EQ(f.drawn, nz > 0) << pass << " face " << k;
        }
        if (pass == 11) {
            EXPECT_EQ(s.faces[11].face.n.z, 0);
            EXPECT_EQ(s.faces[11].face.shade, -1);
            EXPECT_FALSE(s.faces[11].drawn);
        }
    }
}

// The faces listed as drawn are the faces whose spans the pass's recording holds, in order; each
// face's rows are the rows a reference triangle walk gives for its corners; and every pixel of
// the finished page carries the colour of the face, or of the background band, named for it.
TEST(InspectorSolid, SpansAndPixelsFollowThePage)
{
    for (const uint64_t pass : {0u, 23u, 200u}) {
        const Looked l = look_at_pass(pass);
        const inspector::SolidPass& s = l.solid;
        ASSERT_TRUE(s.worked_out) << pass;
        ASSERT_TRUE(s.in_trace) << pass;

        // The spans after the background are the faces', in face order, with nothing between.
        int last_face = -1;
        uint32_t face_spans = 0;
        for (size_t j = 0; j < s.spans.size(); ++j) {
            const inspector::SpanFace& sf = s.spans[j];
            if (j == 0) {
                EXPECT_EQ(sf.face, -1) << "the background's span";
                continue;
            }
            ASSERT_GE(sf.face, last_face) << pass << " span " << j;
            ASSERT_TRUE(s.faces[sf.face].drawn) << pass << " span " << j;
            last_face = sf.face;
            ++face_spans;
        }
        EXPECT_EQ(face_spans + 1, s.spans.size()) << pass;
        uint32_t listed = 0;
        for (int k = 0; k < 20; ++k) {
            const inspector::SolidFace& f = s.faces[k];
            EXPECT_EQ(f.span_count > 0, f.drawn) << pass << " face " << k;
            listed += f.span_count;
            if (!f.drawn) {
                continue;
            }
            // Row by row against the reference walk of the same corners.
            std::vector<inspector::SpanFace> rows;
            for (uint32_t j = f.first_span; j < f.first_span + f.span_count; ++j) {
                if (rows.empty() || rows.back().row != s.spans[j].row) {
                    rows.push_back(s.spans[j]);
                }
            }
            std::vector<inspector::SpanFace> want;
            reference::triangle(
                {f.screen[0], f.screen[1]}, {f.screen[2], f.screen[3]}, {f.screen[4], f.screen[5]},
                [&](int row, int first, int last) {
                    want.push_back({k, 0, static_cast<int16_t>(row), static_cast<int16_t>(first),
                                    static_cast<int16_t>(last)});
                });
            ASSERT_EQ(rows.size(), want.size()) << pass << " face " << k;
            EXPECT_EQ(f.rows, want.size()) << pass << " face " << k;
            for (size_t r = 0; r < rows.size(); ++r) {
                EXPECT_EQ(rows[r].row, r + 1) << pass << " face " << k;
                EXPECT_EQ(rows[r].y, want[r].y) << pass << " face " << k << " row " << r;
                EXPECT_EQ(rows[r].left, want[r].left) << pass << " face " << k << " row " << r;
                EXPECT_EQ(rows[r].right, want[r].right) << pass << " face " << k << " row " << r;
            }
        }
        EXPECT_EQ(listed, face_spans) << pass;

        // Each pixel: a face's colour where a face is named, else its band's red.
        for (int y = 0; y < model::screen_height; ++y) {
            for (int x = 0; x < model::screen_width; ++x) {
                const uint8_t colour = testing_support::page_pixel(l.vram.data(), s.page, x, y);
                const inspector::PixelOwner o = inspector::owner(s, x, y);
                if (o.face >= 0) {
                    ASSERT_EQ(colour, s.faces[o.face].colour) << pass << " " << x << "," << y;
                } else {
                    ASSERT_EQ(o.band, y / 4 + 1) << pass << " " << x << "," << y;
                    ASSERT_EQ(colour, 128 + 51 - o.band) << pass << " " << x << "," << y;
                }
            }
        }
    }
}

// Part of the way through the pass a pixel belongs to what had stored it by then: nothing at its
// start, its band once the background is filled, a face only from that face's spans on, and at
// the end what the finished page says.
TEST(InspectorSolid, PixelsPartOfTheWayThroughThePass)
{
    const Looked l = look_at_pass(23);
    const inspector::SolidPass& s = l.solid;
    ASSERT_TRUE(s.in_trace);
    const auto all = static_cast<uint32_t>(l.pass.spans.size());
    for (int y = 0; y < model::screen_height; y += 3) {
        for (int x = 0; x < model::screen_width; x += 2) {
            const inspector::PixelOwner end = inspector::owner(s, x, y);
            const inspector::PixelOwner at_end = inspector::owner_after(s, l.pass, all, x, y);
            ASSERT_EQ(at_end.face, end.face) << x << "," << y;
            ASSERT_EQ(at_end.band, end.band) << x << "," << y;
            const inspector::PixelOwner start = inspector::owner_after(s, l.pass, 0, x, y);
            ASSERT_TRUE(start.face == -1 && start.band == 0) << x << "," << y;
            const inspector::PixelOwner banded = inspector::owner_after(s, l.pass, 1, x, y);
            ASSERT_TRUE(banded.face == -1 && banded.band == y / 4 + 1) << x << "," << y;
            if (end.face < 0) {
                continue;
            }
            const inspector::SolidFace& f = s.faces[end.face];
            EXPECT_NE(inspector::owner_after(s, l.pass, f.first_span, x, y).face, end.face)
                << x << "," << y;
            EXPECT_EQ(inspector::owner_after(s, l.pass, f.first_span + f.span_count, x, y).face,
                      end.face)
                << x << "," << y;
        }
    }
}

// Working a pass out leaves the machine as it was; nothing is worked out before a pass, or after
// the end, when the machine is in text mode.
TEST(InspectorSolid, LeavesTheMachineAndSaysWhenThereIsNoPass)
{
    InspectedRun run;
    bool looked = false;
    run.look = [&](const model::Frame& frame) {
        if (frame.number == 0) {
            EXPECT_FALSE(inspector::work_out_solid(run.inspect.last_pass()).worked_out);
        }
        if (frame.number == 5) {
            const std::vector<uint8_t> vram(model::vram(), model::vram() + model::vram_bytes);
            const uint8_t mask = model::seq_reg(2);
            const uint64_t now = model::frames_shown();
            ASSERT_TRUE(inspector::work_out_solid(run.inspect.last_pass()).worked_out);
            EXPECT_EQ(0, std::memcmp(vram.data(), model::vram(), vram.size()));
            EXPECT_EQ(model::seq_reg(2), mask);
            EXPECT_EQ(model::frames_shown(), now);
            looked = true;
        }
    };
    run.run(8);
    EXPECT_TRUE(looked);
    // After the end, the last pass is still there, but the machine shows text.
    EXPECT_TRUE(run.inspect.last_pass().complete);
    model::reset(nullptr);
    EXPECT_FALSE(inspector::work_out_solid(run.inspect.last_pass()).worked_out);
}
