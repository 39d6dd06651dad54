// Fixed-point trigonometry, rotations, the integer square root and the solid's model vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "geom/solid.hpp"
#include "geom/trig.hpp"

namespace {

// A point widened to plain ints, with the equality and the stream operator that EXPECT_EQ needs to
// compare and print it.
struct P {
    int x, y, z;
    bool operator==(const P&) const = default;
};

std::ostream& operator<<(std::ostream& os, const P& p)
{
    return os << '(' << p.x << ", " << p.y << ", " << p.z << ')';
}

Point3 pt(int x, int y, int z)
{
    return Point3(x, y, z);
}

P of(Point3 p)
{
    return {p.x, p.y, p.z};
}

}  // namespace

// Every entry is the double-precision value times 65536 truncated toward zero, with the one
// departure at sin 210.
TEST(TrigTables, EveryEntryMatchesDoublePrecisionDefinition)
{
    for (int k = 0; k < 360; ++k) {
        const double angle = k * std::numbers::pi / 180.0;
        // The cast drops the fraction toward zero. The double sine of 30 degrees falls just short
        // of 0.5, which is why the table holds 32767 there and not 32768.
        int32_t want_sin = static_cast<int32_t>(std::sin(angle) * 65536.0);
        const int32_t want_cos = static_cast<int32_t>(std::cos(angle) * 65536.0);
        if (k == 210) {
            // Checks the host's own result before replacing it, so a maths library that rounds
            // differently is reported as such and not as a wrong table.
            ASSERT_EQ(want_sin, -32768) << "the host's evaluation differs from the definition";
            want_sin = -32767;
        }
        EXPECT_EQ(sin_table[k], want_sin) << "sin " << k;
        EXPECT_EQ(cos_table[k], want_cos) << "cos " << k;
    }
}

// The same tables against literal values, with no dependence on the host's sine and cosine. The
// rows show the uneven rounding: sin 150 is 32767, while sin 330 is -32768.
TEST(TrigTables, BindingRowsAndComparisonRows)
{
    struct Row {
        int k;
        int32_t sin, cos;
    };
    const Row rows[] = {
        {0, 0, 65536},         {30, 32767, 56755},   {60, 56755, 32768},   {90, 65536, 0},
        {120, 56755, -32767},  {150, 32767, -56755}, {180, 0, -65536},     {210, -32767, -56755},
        {240, -56755, -32768}, {270, -65536, 0},     {300, -56755, 32768}, {330, -32768, 56755},
        {1, 1143, 65526},      {45, 46340, 46340},   {181, -1143, -65526}, {225, -46340, -46340},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(sin_table[r.k], r.sin) << "sin " << r.k;
        EXPECT_EQ(cos_table[r.k], r.cos) << "cos " << r.k;
    }
}

// Each rotation takes its plane's pair (u, v) to (-v, u) at 90 degrees: x, y for rotate_z, y, z
// for rotate_x and x, z for rotate_y. Flooring example: 100 * 32767 / 65536 is 49.998 and gives
// 49, while -100 gives -50. In the wrapping case 3036845560 becomes -1258121736, which shifts down
// to -19198.
TEST(Rotate, SignsAxesAndFlooringShift)
{
    using Rot = Point3 (*)(Point3, int16_t);
    // The function pointer lets one loop run all three rotations.
    struct Case {
        const char* name;
        Rot rot;
        Point3 in;
        int16_t angle;
        P want;
    };
    const Case cases[] = {
        {"z", rotate_z, pt(17, -5, 9), 90, {5, 17, 9}},
        {"z", rotate_z, pt(17, -5, 9), 180, {-17, 5, 9}},
        {"z", rotate_z, pt(17, -5, 9), 270, {-5, -17, 9}},
        {"x", rotate_x, pt(17, -5, 9), 90, {17, -9, -5}},
        {"y", rotate_y, pt(17, -5, 9), 90, {-9, -5, 17}},
        // A positive angle turns +u toward +v.
        {"z", rotate_z, pt(100, 0, 0), 90, {0, 100, 0}},
        {"y", rotate_y, pt(100, 0, 0), 90, {0, 0, 100}},
        {"x", rotate_x, pt(0, 100, 0), 90, {0, 0, 100}},
        // sin 30 is 32767, and the shift floors, so negation does not commute.
        {"z", rotate_z, pt(100, 0, 0), 30, {86, 49, 0}},
        {"z", rotate_z, pt(-100, 0, 0), 30, {-87, -50, 0}},
        {"z", rotate_z, pt(0, 100, 0), 30, {-50, 86, 0}},
        {"z", rotate_z, pt(0, -100, 0), 30, {49, -87, 0}},
        {"y", rotate_y, pt(-80, 0, 40), 30, {-90, 0, -6}},
        {"x", rotate_x, pt(-80, 0, 40), 30, {-80, -20, 34}},
        // The 32-bit sum wraps: 2 * 32767 * 46340 leaves the signed range.
        {"z", rotate_z, pt(32767, 32767, 0), 45, {0, -19198, 0}},
        // Angle 0 keeps the extremes exactly.
        {"x", rotate_x, pt(-32768, 32767, -32768), 0, {-32768, 32767, -32768}},
        {"y", rotate_y, pt(32767, -32768, -1), 0, {32767, -32768, -1}},
        {"z", rotate_z, pt(-1, -32768, 32767), 0, {-1, -32768, 32767}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(of(c.rot(c.in, c.angle)), c.want)
            << c.name << " of " << of(c.in) << " by " << c.angle;
    }
}

// Outside 0..359 the angle is reduced modulo 360 (negatives included), never read past the tables.
TEST(Rotate, AnglesOutsideTheTablesAreReduced)
{
    const Point3 p = pt(100, -37, 12);
    const int16_t angles[] = {360, 390, 719, 32767, -1, -30, -360, -32768};
    for (int16_t angle : angles) {
        // The remainder takes the sign of the dividend, so negative angles need one more turn:
        // -32768 % 360 is -8, which becomes 352. -360 leaves 0 and needs no correction.
        int reduced = angle % 360;
        if (reduced < 0) {
            reduced += 360;
        }
        const auto r = static_cast<int16_t>(reduced);
        EXPECT_EQ(of(rotate_x(p, angle)), of(rotate_x(p, r))) << angle;
        EXPECT_EQ(of(rotate_y(p, angle)), of(rotate_y(p, r))) << angle;
        EXPECT_EQ(of(rotate_z(p, angle)), of(rotate_z(p, r))) << angle;
    }
}

// 3, 15, 99 and 65535 each lie one below a square and give the larger root. 4294967295 is the
// exception: one more would be 65536 squared, which does not fit in 32 bits, and the result stays
// 65535.
TEST(Isqrt32, NewtonFromOne)
{
    struct Case {
        uint32_t n, want;
    };
    const Case cases[] = {
        {0, 0},
        {1, 1},
        {2, 1},
        {3, 2},
        {4, 2},
        {8, 3},
        {9, 3},
        {15, 4},
        {16, 4},
        {24, 5},
        {25, 5},
        {99, 10},
        {100, 10},
        {65535, 256},
        {65536, 256},
        {35548736, 5962},
        {4294836224u, 65535},
        {4294836225u, 65535},
        {4294967294u, 65535},
        {4294967295u, 65535},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isqrt32(c.n), c.want) << c.n;
    }
}

// floor(sqrt(n)), except one more when n + 1 is a square; checked on both sides of every square.
TEST(Isqrt32, FloorExceptJustBelowASquare)
{
    // Starting at 2 keeps sq - 2 from wrapping below zero, and stopping at 65535 keeps k * k
    // within 32 bits. For k = 2 the loop checks that 5, 4 and 3 give 2 and that 2 gives 1.
    for (uint32_t k = 2; k <= 65535; ++k) {
        const uint32_t sq = k * k;
        EXPECT_EQ(isqrt32(sq + 1), k) << sq + 1;
        EXPECT_EQ(isqrt32(sq), k) << sq;
        EXPECT_EQ(isqrt32(sq - 1), k) << sq - 1;  // n + 1 a square
        EXPECT_EQ(isqrt32(sq - 2), k - 1) << sq - 2;
    }
}

// Vertices 0 to 4 are the ring at z = size / 2, 5 to 9 the ring at -size / 2, and 10 and 11 the
// two poles. Coordinates are floored, so opposite vertices are not exact negatives: 80 * cos 72 is
// 24.7, which gives 24 at vertex 6 but -25 at vertex 1.
TEST(BuildSolid, Size80FullTable)
{
    const P want[12] = {
        {-80, 0, 40},  {-25, -77, 40},  {64, -48, 40},  {64, 47, 40},
        {-25, 76, 40}, {-65, -48, -40}, {24, -77, -40}, {80, 0, -40},
        {24, 76, -40}, {-65, 47, -40},  {0, 0, 80},     {0, 0, -80},
    };
    Solid s;
    build_solid(s, 80);
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(of(s.model[k]), want[k]) << "vertex " << k;
    }
}

// Half of 81 is 40.5, so the upper ring sits at 40 and the lower at -41. At size 1 the same floor
// gives 0 and -1, and small negative fractions such as -0.31 become -1.
TEST(BuildSolid, OddTinyAndZeroSizes)
{
    struct Case {
        int16_t size;
        int vertex;
        P want;
    };
    const Case cases[] = {
        // Odd size: the lower ring lies one unit farther out; the negation precedes the floor.
        {81, 0, {-81, 0, 40}},    {81, 1, {-26, -78, 40}},  {81, 4, {-26, 77, 40}},
        {81, 5, {-66, -48, -41}}, {81, 10, {0, 0, 81}},     {81, 11, {0, 0, -81}},
        {100, 0, {-100, 0, 50}},  {100, 1, {-31, -96, 50}}, {100, 4, {-31, 95, 50}},
        {100, 7, {100, 0, -50}},  {1, 0, {-1, 0, 0}},       {1, 1, {-1, -1, 0}},
        {1, 2, {0, -1, 0}},       {1, 3, {0, 0, 0}},        {1, 4, {-1, 0, 0}},
        {1, 5, {-1, -1, -1}},     {1, 6, {0, -1, -1}},      {1, 7, {1, 0, -1}},
        {1, 8, {0, 0, -1}},       {1, 9, {-1, 0, -1}},      {1, 10, {0, 0, 1}},
        {1, 11, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        Solid s;
        build_solid(s, c.size);
        EXPECT_EQ(of(s.model[c.vertex]), c.want) << "size " << c.size << " vertex " << c.vertex;
    }
    // At size 0 all twelve vertices fall on the origin, with no stray -1 from the flooring.
    Solid zero;
    build_solid(zero, 0);
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(of(zero.model[k]), (P{0, 0, 0})) << "size 0 vertex " << k;
    }
}
