// The rotations and isqrt32 over their whole input ranges, checked against wide-integer
// definitions, and the frame pipeline with any three angles: it stays inside the page being
// drawn and never reaches undefined behaviour.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_host.hpp"
#include "geom/pipeline.hpp"
#include "geom/solid.hpp"
#include "geom/trig.hpp"
#include "vga/vga.hpp"

namespace {

// Aborting is how a mismatch reaches the fuzzer: the process dies on the input that caused it.
[[noreturn]] void fail(const char* what, long long a, long long b)
{
    std::fprintf(stderr, "%s: got %lld, want %lld\n", what, a, b);
    std::abort();
}

// Low 16 bits of floor(low 32 bits of (u*c -/+ v*s) / 65536).
int16_t turned(int64_t a, int64_t b)
{
    // Going through uint32_t drops the high bits, the same wrap that mul32, add32 and sub32 give
    // in the rotations.
    const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(a + b)));
    // Division truncates toward zero, so a negative sum is negated, rounded up and negated back:
    // -1 gives -((1 + 65535) / 65536) = -1, as an arithmetic shift would. Widening first lets
    // INT32_MIN be negated.
    const int64_t floored =
        sum >= 0 ? sum / 65536 : -((-static_cast<int64_t>(sum) + 65535) / 65536);
    return static_cast<int16_t>(static_cast<uint16_t>(floored));
}

void check_rotation(Point3 p, int16_t angle)
{
    // The remainder takes the sign of the angle, hence the second step: -90 stays -90, then
    // becomes 270.
    const int a = ((angle % 360) + 360) % 360;
    const int64_t s = sin_table[a];
    const int64_t c = cos_table[a];
    auto u_of = [&](int64_t u, int64_t v) { return turned(u * c, -v * s); };
    auto v_of = [&](int64_t u, int64_t v) { return turned(u * s, v * c); };
    const Point3 rx = rotate_x(p, angle);
    const Point3 ry = rotate_y(p, angle);
    const Point3 rz = rotate_z(p, angle);
    if (rx.x != p.x || rx.y != u_of(p.y, p.z) || rx.z != v_of(p.y, p.z)) {
        fail("rotate_x", rx.y, u_of(p.y, p.z));
    }
    if (ry.y != p.y || ry.x != u_of(p.x, p.z) || ry.z != v_of(p.x, p.z)) {
        fail("rotate_y", ry.x, u_of(p.x, p.z));
    }
    if (rz.z != p.z || rz.x != u_of(p.x, p.y) || rz.y != v_of(p.x, p.y)) {
        fail("rotate_z", rz.x, u_of(p.x, p.y));
    }
}

void check_isqrt(uint32_t n)
{
    const uint64_t r = isqrt32(n);
    if (n == 0xFFFFFFFFu) {
        if (r != 65535) {
            fail("isqrt32(4294967295)", static_cast<long long>(r), 65535);
        }
        return;
    }
    // r is 64 bits wide, so (r + 1) squared does not wrap at r = 65535.
    const bool floor_root = r * r <= n && (r + 1) * (r + 1) > n;
    // For n = 8 the iteration goes 4, 3, 2 and then returns 3, whose square is n + 1.
    const bool one_over = r * r == static_cast<uint64_t>(n) + 1;  // n + 1 a square
    if (r > 65535 || !(floor_root || one_over)) {
        fail("isqrt32", static_cast<long long>(r), static_cast<long long>(n));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzing::Host host;
    static fuzzing::VramGuard guard;
    static Solid solid;
    static bool ready = false;
    // Done once per process; the model is reset before the mode set, which programs it.
    if (!ready) {
        model::reset(&host);
        set_unchained_mode();
        build_solid(solid, 80);
        ready = true;
    }
    if (size < 12) {
        return 0;
    }
    const Point3 p(fuzzing::read16(data), fuzzing::read16(data + 2), fuzzing::read16(data + 4));
    const int16_t angle = fuzzing::read16(data + 6);
    check_rotation(p, angle);
    // The top byte is widened before its shift, since 0x80 << 24 does not fit in an int.
    check_isqrt(static_cast<uint32_t>(data[8] | data[9] << 8 | data[10] << 16) |
                static_cast<uint32_t>(data[11]) << 24);

    if (size >= 18) {
        // The whole pipeline at any angles, with the solid's centre where the driver keeps it.
        const int16_t ax = fuzzing::read16(data + 12);
        const int16_t ay = fuzzing::read16(data + 14);
        const int16_t az = fuzzing::read16(data + 16);
        draw_page = (size & 1) != 0 ? 0x4000 : 0x0000;
        // 80 byte positions by 200 rows, opened before anything is drawn.
        guard.allow(draw_page, 16000);
        render_solid(solid, ax, ay, az, 160, 100, static_cast<int16_t>(size % 4));
        int drawn = 0;
        for (const Face& f : solid.faces) {
            // The same test by which render_solid picks the faces it draws.
            drawn += f.n.z > 0 ? 1 : 0;
            // A normal z of 65536 gives shade 63, and -65536 gives floor(-65537 / 1024) = -65.
            if (f.shade > 63 || f.shade < -65) {
                fail("shade", f.shade, 0);
            }
        }
        // A closed solid shows at least one face and hides at least one; 10 is just the figure
        // printed.
        if (drawn < 1 || drawn > 19) {
            fail("faces drawn", drawn, 10);
        }
    }
    return 0;
}
