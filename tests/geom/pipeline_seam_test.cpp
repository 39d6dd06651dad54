// The frame pipeline linked with a recording fill_triangle: the view vertices, the faces with their
// normals and shades, and exactly which triangles reach the rasterizer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "geom/pipeline.hpp"
#include "geom/solid.hpp"
#include "raster/raster.hpp"
#include "vga/vga.hpp"

// What the display and the rasterizer provide in the real program.
uint16_t draw_page = 0x0000;

namespace {

// One recorded call of fill_triangle. Defaulted equality compares corner order, colour and page as
// well as position.
struct Triangle {
    int x0, y0, x1, y1, x2, y2;
    unsigned colour, page;
    bool operator==(const Triangle&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Triangle& t)
{
    return os << '(' << t.x0 << ',' << t.y0 << ") (" << t.x1 << ',' << t.y1 << ") (" << t.x2 << ','
              << t.y2 << ") colour " << t.colour << " page " << t.page;
}

// Filled by the fill_triangle below in call order. It outlives a single test, so whoever reads it
// must clear it before drawing.
std::vector<Triangle> drawn;

struct P {
    int x, y, z;
    bool operator==(const P&) const = default;
};
// Normal components need 32 bits: a normal along an axis reaches 65536, which does not fit in 16.
struct V {
    int32_t x, y, z;
    bool operator==(const V&) const = default;
};

P of(Point3 p)
{
    return {p.x, p.y, p.z};
}
V of(Vector3 v)
{
    return {v.x, v.y, v.z};
}

std::ostream& operator<<(std::ostream& os, const P& p)
{
    return os << '(' << p.x << ", " << p.y << ", " << p.z << ')';
}
std::ostream& operator<<(std::ostream& os, const V& v)
{
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

// The face table: corners a, b, c of every face as vertex indices.
struct Corners {
    int a, b, c;
};
// k / 5 picks one of four groups of five faces, and i and j are neighbouring places in a ring,
// wrapping from 4 to 0. Face 14 has i = 4 and j = 0 in group 2, so its corners are 4, 9 and 0. The
// corner order matters, since it decides which way the normal points.
Corners face_vertices(int k)
{
    const int i = k % 5;
    const int j = (i + 1) % 5;
    switch (k / 5) {
        case 0:
            return {j, 10, i};
        case 1:
            return {5 + i, 11, 5 + j};
        case 2:
            return {i, 5 + i, j};
        default:
            return {5 + i, 5 + j, j};
    }
}

// The triangle expected for a face: corners in the order a, b, c, moved by the screen centre, with
// z dropped.
Triangle on_screen(const Face& f, int pos_x, int pos_y, unsigned colour, unsigned page)
{
    return {f.a.x + pos_x, f.a.y + pos_y, f.b.x + pos_x, f.b.y + pos_y,
            f.c.x + pos_x, f.c.y + pos_y, colour,        page};
}

class Pipeline : public ::testing::Test {
protected:
    Solid solid;
    void SetUp() override
    {
        drawn.clear();
        // draw_page is a global that an earlier test may have left at 0x4000.
        draw_page = 0x0000;
        build_solid(solid, 80);
    }
    void render(int ax, int ay, int az, int band = 0)
    {
        // Leaves only this frame's triangles in the list. draw_page is not touched, so a test sets
        // it before the call.
        drawn.clear();
        render_solid(solid, static_cast<int16_t>(ax), static_cast<int16_t>(ay),
                     static_cast<int16_t>(az), 160, 100, static_cast<int16_t>(band));
    }
    // Every face is drawn exactly when nz > 0, in index order, with colour band * 64 + shade.
    void expect_drawn_are_faces_facing_viewer(int band)
    {
        std::vector<Triangle> want;
        for (const Face& f : solid.faces) {
            if (f.n.z > 0) {
                // The cast to unsigned keeps its value here, because a face with nz > 0 has a
                // shade of at least 0.
                want.push_back(
                    on_screen(f, 160, 100, static_cast<unsigned>(band * 64 + f.shade), draw_page));
            }
        }
        EXPECT_EQ(drawn, want);
    }
};

}  // namespace

// Defined outside the unnamed namespace so that the pipeline's calls link to it. It draws nothing
// and only records its arguments.
void fill_triangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                   uint16_t colour, uint16_t page)
{
    drawn.push_back({x0, y0, x1, y1, x2, y2, colour, page});
}

TEST_F(Pipeline, FirstFrameViewFacesAndDrawnTriangles)
{
    // The page that is not the fixture's default, so the recorded triangles show that the current
    // draw_page was used.
    draw_page = 0x4000;
    render(0, 0, 0);
    // With all angles 0 the view differs from the size 80 model only in y, which is scaled by
    // about 5/6 and floored: 76 becomes 63 and -77 becomes -65.
    const P view[12] = {
        {-80, 0, 40},  {-25, -65, 40},  {64, -40, 40},  {64, 39, 40},
        {-25, 63, 40}, {-65, -40, -40}, {24, -65, -40}, {80, 0, -40},
        {24, 63, -40}, {-65, 39, -40},  {0, 0, 80},     {0, 0, -80},
    };
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(of(solid.view[k]), view[k]) << "view " << k;
    }
    // Faces 0-4 and 10-14 point toward the viewer; the others hold a negative nz and shade.
    constexpr int away = -1;
    const int shades[20] = {53, 52, 54, 51, 53, away, away, away, away, away,
                            11, 10, 12, 10, 11, away, away, away, away, away};
    for (int k = 0; k < 20; ++k) {
        const Face& f = solid.faces[k];
        const Corners c = face_vertices(k);
        EXPECT_EQ(of(f.a), view[c.a]) << "face " << k;
        EXPECT_EQ(of(f.b), view[c.b]) << "face " << k;
        EXPECT_EQ(of(f.c), view[c.c]) << "face " << k;
        if (shades[k] != away) {
            EXPECT_EQ(f.shade, shades[k]) << "face " << k;
        } else {
            EXPECT_LT(f.n.z, 0) << "face " << k;
            EXPECT_LT(f.shade, 0) << "face " << k;
        }
    }
    ASSERT_EQ(drawn.size(), 10u);
    expect_drawn_are_faces_facing_viewer(0);
}

// Face 2 worked through; faces 0 and 10 have negative components, divided toward zero.
TEST_F(Pipeline, NormalsAndShades)
{
    render(0, 0, 0);
    // The edges b - a = (-64, -39, 40) and c - a = (0, -79, 0) have the cross product (3160, 0,
    // 5056), whose length is 5962 as an integer. 5056 * 65536 / 5962 gives nz = 55576, and (55576
    // - 1) / 1024 gives shade 54.
    const Face& f2 = solid.faces[2];
    EXPECT_EQ(of(f2.a), (P{64, 39, 40}));
    EXPECT_EQ(of(f2.b), (P{0, 0, 80}));
    EXPECT_EQ(of(f2.c), (P{64, -40, 40}));
    EXPECT_EQ(of(f2.n), (V{34735, 0, 55576}));
    EXPECT_EQ(f2.shade, 54);
    // (-2600, -2200, 5200) / 6216 and (-5200, -4400, 1225) / 6921: flooring would give
    // -27413, -23195 and -49240, -41665.
    EXPECT_EQ(of(solid.faces[0].n), (V{-27412, -23194, 54824}));
    EXPECT_EQ(of(solid.faces[10].n), (V{-49239, -41664, 11599}));
    ASSERT_GE(drawn.size(), 3u);
    // Faces 0 and 1 are drawn too, so face 2 is the third triangle. Its corner (64, 39) lands on
    // (224, 139).
    EXPECT_EQ(drawn[2], (Triangle{224, 139, 160, 100, 224, 60, 54, 0x0000}));
}

TEST_F(Pipeline, RotationOrderZThenYThenX)
{
    // Vertex 7 is (80, 0, -40) in the model. The z turn makes it (0, 80, -40), and the aspect
    // scale brings y to 66. With the x turn added, y and z become 40 and 80, and only then is 40
    // scaled to 33, so the scale comes after the rotations.
    render(0, 0, 90);
    EXPECT_EQ(of(solid.view[7]), (P{0, 66, -40}));
    render(90, 0, 90);
    EXPECT_EQ(of(solid.view[7]), (P{0, 33, 80}));  // x before z would give (-40, 66, 0)
}

TEST_F(Pipeline, AspectScaleFloors)
{
    const int ys[5] = {80, -80, 1, -1, -77};
    const int want[5] = {66, -67, 0, -1, -65};
    for (int k = 0; k < 12; ++k) {
        // Writes the model directly. The x and z values carry the vertex number, which shows that
        // they pass through unscaled.
        solid.model[k] = Point3(k, k < 5 ? ys[k] : 0, -k);
    }
    render(0, 0, 0);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(of(solid.view[k]), (P{k, want[k], -k})) << "y " << ys[k];
    }
}

// Face 0 alone given a chosen normal: a = vertex 1 at the origin, b = vertex 10 = e1,
// c = vertex 0 = e2 (model y 2 scales to 1).
TEST_F(Pipeline, ShadeAndColourFromNz)
{
    // With edges (e1x, 0, e1z) and (e2x, 1, 0) the normal before division is (-e1z, e1z * e2x,
    // e1x), so e1x sets the sign of nz and e1z mostly its length. In the second row (2, 0, 1) has
    // integer length 2, so nz is 32768 and the shade 32767 / 1024 = 31. The colour of a row that
    // is not drawn only has to fill the field.
    struct Case {
        int e1x, e1z, e2x;
        int16_t band;
        int32_t nz;
        int shade;
        bool drawn;
        unsigned colour;
    };
    const Case cases[] = {
        {1, -1, 0, 2, 65536, 63, true, 191},  // normal (1, 0, 1), length 1: exactly 1.0
        {1, -2, 0, 0, 32768, 31, true, 31},
        {16, -1023, 0, 0, 1025, 1, true, 1},  // (1023, 0, 16) / 1023
        {1, -64, 0, 0, 1024, 0, true, 0},
        {1, -63, 0, 3, 1040, 1, true, 193},
        {1, -30000, 1, 1, 1, 0, true, 64},      // (30000, -30000, 1) / 42426
        {0, -1, 0, 0, 0, -1, false, 0},         // edge-on
        {-1, -1, 0, 0, -65536, -65, false, 0},  // facing away
    };
    for (const Case& c : cases) {
        // With the other vertices at the origin, only faces 0 and 4, which hold both moved
        // vertices, can have a normal that is not zero.
        for (Point3& p : solid.model) {
            p = Point3(0, 0, 0);
        }
        solid.model[0] = Point3(c.e2x, 2, 0);
        solid.model[10] = Point3(c.e1x, 0, c.e1z);
        render(0, 0, 0, c.band);
        const Face& f = solid.faces[0];
        EXPECT_EQ(f.n.z, c.nz) << "e1x " << c.e1x << " e1z " << c.e1z;
        EXPECT_EQ(f.shade, c.shade) << "nz " << c.nz;
        const Triangle want{160, 100, 160 + c.e1x, 100, 160 + c.e2x, 101, c.colour, 0};
        // Looks for face 0's own triangle and does not expect an empty list: face 4 has the
        // opposite normal, so it is drawn when face 0 faces away.
        bool found = false;
        for (const Triangle& t : drawn) {
            found = found || t == want;
        }
        EXPECT_EQ(found, c.drawn) << "nz " << c.nz;
    }
}

// Collinear corners have a normal of length 0: not divided by, not drawn.
TEST_F(Pipeline, ZeroLengthNormalsAreNotDrawn)
{
    // A solid of size 0 makes all twenty faces collinear at any angle. nz stays 0, and the shade
    // is the floor of -1 / 1024, which is -1.
    build_solid(solid, 0);
    render(17, 200, 359);
    EXPECT_TRUE(drawn.empty());
    for (const Face& f : solid.faces) {
        EXPECT_EQ(of(f.n), (V{0, 0, 0}));
        EXPECT_EQ(f.shade, -1);
    }
}

// The driver's cycle: x and z step by 2, y by 1, all wrapping at 360.
TEST_F(Pipeline, DriverCycle)
{
    int ax = 0;
    int ay = 0;
    int az = 0;
    // Counts the frames by number of triangles drawn, 0 to 20.
    int seen[21] = {};
    for (int frame = 0; frame < 360; ++frame) {
        draw_page = frame % 2 ? 0x4000 : 0x0000;
        render(ax, ay, az);
        SCOPED_TRACE(testing::Message()
                     << "frame " << frame << " angles " << ax << ' ' << ay << ' ' << az);
        expect_drawn_are_faces_facing_viewer(0);
        ++seen[drawn.size()];
        for (const Face& f : solid.faces) {
            // floor((nz - 1) / 1024), computed apart from the 32-bit shifts.
            const int32_t nz = f.n.z;
            // Division truncates, so the negative side is rewritten to round down: nz = 0 gives
            // -(1024 / 1024) = -1, and nz = -65536 gives -(66560 / 1024) = -65.
            const int32_t q = nz - 1 >= 0 ? (nz - 1) / 1024 : -((1024 - nz) / 1024);
            EXPECT_EQ(f.shade, q) << "nz " << nz;
        }
        for (const Triangle& t : drawn) {
            for (int x : {t.x0, t.x1, t.x2}) {
                // These limits lie well inside the 320x200 screen, so no triangle of the cycle
                // reaches its edge.
                EXPECT_TRUE(x >= 69 && x <= 250) << t;
            }
            for (int y : {t.y0, t.y1, t.y2}) {
                EXPECT_TRUE(y >= 22 && y <= 176) << t;
            }
        }
        // The edges are (60, 36, -58) and (70, 42, 35), and nz is 60 * 42 - 36 * 70 = 0 exactly.
        // Such a face must not be drawn, since the rule is nz > 0.
        if (frame == 11) {
            // Face 11 is seen exactly edge-on.
            ASSERT_EQ(ax * 10000 + ay * 100 + az, 221122);
            const Face& f = solid.faces[11];
            EXPECT_EQ(of(f.a), (P{-3, -76, 6}));
            EXPECT_EQ(of(f.b), (P{57, -40, -52}));
            EXPECT_EQ(of(f.c), (P{67, -34, 41}));
            EXPECT_EQ(of(f.n), (V{33721, -56202, 0}));
            EXPECT_EQ(f.shade, -1);
        }
        // 358 + 2 passes 359 and goes to 0, so x and z make two turns while y makes one.
        ax = ax + 2 > 359 ? 0 : ax + 2;
        ay = ay + 1 > 359 ? 0 : ay + 1;
        az = az + 2 > 359 ? 0 : az + 2;
    }
    // Each of the counts 9, 10 and 11 must occur and no other may, so a face wrongly kept or
    // dropped can show here.
    for (int n = 0; n <= 20; ++n) {
        if (n < 9 || n > 11) {
            EXPECT_EQ(seen[n], 0) << n << " faces drawn";
        } else {
            EXPECT_GT(seen[n], 0) << n << " faces drawn";
        }
    }
}

TEST(DrawFace, AddsTheCentreIn16BitsAndUsesTheDrawPage)
{
    drawn.clear();
    draw_page = 0x4000;
    draw_face(Point3(-80, 0, 40), Point3(64, -40, 99), Point3(0, 66, -80), 160, 100, 0x0136);
    draw_page = 0x0000;
    // 32767 + 1 wraps to -32768 and -32768 - 1 to 32767. The page changes between the two calls,
    // so each triangle must carry the value current at its own call.
    draw_face(Point3(32767, -32768, 0), Point3(1, 2, 3), Point3(-1, -2, -3), 1, -1, 7);
    const std::vector<Triangle> want = {
        {80, 100, 224, 60, 160, 166, 0x0136, 0x4000},
        {-32768, 32767, 2, 1, 0, -3, 7, 0x0000},
    };
    EXPECT_EQ(drawn, want);
}
