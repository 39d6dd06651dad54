// Sine and cosine tables, rotations about the axes, integer square root.
#include "geom/trig.hpp"

#include "geom/fixed.hpp"

namespace {

// The tables are built by the compiler: every entry is sin or cos of k degrees times 65536,
// truncated toward zero. The series below runs in double during constant evaluation only
// (consteval), so no floating point reaches the program. Away from the multiples of 30 degrees
// every exact value lies at least 0.0019 from an integer, far more than the error of this
// evaluation; the multiples of 30, where the truncation hangs on the last bit, come from the
// fixed rows below.

constexpr double pi = 3.141592653589793;

// sin x for 0 <= x <= pi/2: Taylor series, terms to x^27 (error below 1e-25).
consteval double sin_series(double x)
{
    const double x2 = x * x;
    double term = x;
    double sum = x;
    for (int n = 1; n <= 13; ++n) {
        term = -term * x2 / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

// sin of k degrees for 0 <= k < 360, folded into the first quadrant.
consteval double sin_degrees(int k)
{
    const bool negative = k >= 180;
    if (negative) {
        k -= 180;
    }
    if (k > 90) {
        k = 180 - k;
    }
    const double s = sin_series(k * pi / 180.0);
    return negative ? -s : s;
}

struct FixedRow {
    int32_t sin;
    int32_t cos;
};

// Multiples of 30 degrees, where the exact value is a multiple of 32768 and the entry depends on
// the rounding of the evaluation. sin 210 is -32767 where truncation would give -32768.
// clang-format off
constexpr FixedRow rows_30[12] = {
    {0, 65536},       {32767, 56755},   {56755, 32768},   {65536, 0},
    {56755, -32767},  {32767, -56755},  {0, -65536},      {-32767, -56755},
    {-56755, -32768}, {-65536, 0},      {-56755, 32768},  {-32768, 56755},
};
// clang-format on

// Truncation toward zero is what a conversion of double to integer does.
consteval int32_t sin_entry(int k)
{
    if (k % 30 == 0) {
        return rows_30[k / 30].sin;
    }
    return static_cast<int32_t>(sin_degrees(k) * 65536.0);
}

consteval int32_t cos_entry(int k)
{
    if (k % 30 == 0) {
        return rows_30[k / 30].cos;
    }
    return static_cast<int32_t>(sin_degrees((k + 90) % 360) * 65536.0);
}

}  // namespace

// 360 entries: f(0), f(1), ..., f(359).
#define TRIG_DEG10(f, k)                                                                \
    (f)((k) + 0), (f)((k) + 1), (f)((k) + 2), (f)((k) + 3), (f)((k) + 4), (f)((k) + 5), \
        (f)((k) + 6), (f)((k) + 7), (f)((k) + 8), (f)((k) + 9)
#define TRIG_DEG60(f, k)                                                      \
    TRIG_DEG10(f, (k) + 0), TRIG_DEG10(f, (k) + 10), TRIG_DEG10(f, (k) + 20), \
        TRIG_DEG10(f, (k) + 30), TRIG_DEG10(f, (k) + 40), TRIG_DEG10(f, (k) + 50)
#define TRIG_DEG360(f)                                                           \
    TRIG_DEG60(f, 0), TRIG_DEG60(f, 60), TRIG_DEG60(f, 120), TRIG_DEG60(f, 180), \
        TRIG_DEG60(f, 240), TRIG_DEG60(f, 300)

constinit const int32_t sin_table[360] = {TRIG_DEG360(sin_entry)};
constinit const int32_t cos_table[360] = {TRIG_DEG360(cos_entry)};

#undef TRIG_DEG360
#undef TRIG_DEG60
#undef TRIG_DEG10

namespace {

// Table index of an angle: 0 to 359 as they are, anything else reduced modulo 360.
inline int16_t table_index(int16_t angle)
{
    if (static_cast<uint16_t>(angle) < 360) {
        return angle;
    }
    int16_t a = static_cast<int16_t>(angle % 360);
    if (a < 0) {
        a = static_cast<int16_t>(a + 360);
    }
    return a;
}

struct Pair {
    int16_t u;
    int16_t v;
};

// Turns +u toward +v: products and sums wrap in 32 bits, the shift floors.
inline Pair turn(int16_t u, int16_t v, int16_t angle)
{
    const int16_t k = table_index(angle);
    const int32_t s = sin_table[k];
    const int32_t c = cos_table[k];
    const int32_t u_new = sar32(sub32(mul32(u, c), mul32(v, s)), 16);
    const int32_t v_new = sar32(add32(mul32(u, s), mul32(v, c)), 16);
    return {wrap16(u_new), wrap16(v_new)};
}

}  // namespace

Point3 rotate_x(Point3 p, int16_t angle)
{
    const Pair t = turn(p.y, p.z, angle);
    return Point3(p.x, t.u, t.v);
}

Point3 rotate_y(Point3 p, int16_t angle)
{
    const Pair t = turn(p.x, p.z, angle);
    return Point3(t.u, p.y, t.v);
}

Point3 rotate_z(Point3 p, int16_t angle)
{
    const Pair t = turn(p.x, p.y, angle);
    return Point3(t.u, t.v, p.z);
}

uint32_t isqrt32(uint32_t n)
{
    if (n == 0) {
        return 0;
    }
    // n + 1 = 65536 * 65536: the iteration below would give 65536, which takes 17 bits; the
    // result stays 65535, as it always was.
    if (n == 0xFFFFFFFFu) {
        return 65535;
    }
    // Newton's iteration from above: x = 2^ceil(bits / 2) exceeds the root s = floor(sqrt(n)),
    // and from there each step falls strictly until it reaches s. The step from s gives s, or
    // s + 1 when n = s * (s + 2): the result, as from any start that comes down to s (such as
    // x = 1, which takes some twenty steps more to get there).
    const unsigned bits = 32u - static_cast<unsigned>(__builtin_clz(n));
    uint32_t x = 1u << ((bits + 1) / 2);
    for (;;) {
        const uint32_t next = (n / x + x) >> 1;
        if (next >= x) {
            return next;
        }
        x = next;
    }
}
