// fill_triangle with any signed 16-bit corners, any colour and either page: every store lands in
// the page being drawn, and a triangle wholly on the screen colours exactly the pixels that a
// plain per-pixel drawing of the same spans colours.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_host.hpp"
#include "machine/machine.hpp"
#include "raster/raster.hpp"
#include "vga/vga.hpp"

namespace {

struct Corner {
    int64_t x, y;
};

// The spans of a triangle as wide integers, painted pixel by pixel.
void reference_triangle(Corner c[3], uint8_t colour, uint8_t* screen)
{
    auto exchange = [&](int i, int j) {
        if (c[j].y < c[i].y) {
            const Corner t = c[i];
            c[i] = c[j];
            c[j] = t;
        }
    };
    exchange(0, 1);
    exchange(0, 2);
    exchange(1, 2);
    auto floor_div = [](int64_t a, int64_t b) {  // b > 0
        return a >= 0 ? a / b : -((-a + b - 1) / b);
    };
    auto walk = [&](int64_t apex_x, int64_t row, int64_t end_row, int64_t left_x, int64_t right_x) {
        if (row == end_row) {
            return;
        }
        const int64_t h = row < end_row ? end_row - row : row - end_row;
        const int64_t step = row < end_row ? 1 : -1;
        const int64_t sl = (left_x - apex_x) * 65536 / h;  // truncates toward zero
        const int64_t sr = (right_x - apex_x) * 65536 / h;
        for (int64_t k = 0; k <= h; ++k, row += step) {
            const int64_t l = floor_div(apex_x * 65536 + k * sl, 65536);
            const int64_t r = floor_div(apex_x * 65536 + k * sr, 65536);
            for (int64_t x = l; x <= r; ++x) {
                screen[row * 320 + x] = colour;
            }
        }
    };
    if (c[1].y == c[2].y) {
        walk(c[0].x, c[0].y, c[1].y, c[1].x < c[2].x ? c[1].x : c[2].x,
             c[1].x < c[2].x ? c[2].x : c[1].x);
        return;
    }
    const int64_t s = (c[2].x - c[0].x) * 65536 / (c[2].y - c[0].y);
    const int64_t xm = c[0].x + floor_div(s * (c[1].y - c[0].y), 65536);
    const int64_t left = xm < c[1].x ? xm : c[1].x;
    const int64_t right = xm < c[1].x ? c[1].x : xm;
    walk(c[0].x, c[0].y, c[1].y, left, right);
    walk(c[2].x, c[2].y, c[1].y, left, right);
}

int16_t read16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzing::Host host;
    static fuzzing::PageGuard guard;
    static bool ready = false;
    if (!ready) {
        model::reset(&host);
        set_unchained_mode();
        ready = true;
    }
    if (size < 15) {
        return 0;
    }
    int16_t v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = read16(data + 2 * i);
    }
    // Small inputs mostly stay on the screen; the top bit of the mode byte lets them go anywhere.
    const uint8_t mode = data[14];
    if ((mode & 0x80) == 0) {
        for (int i = 0; i < 6; i += 2) {
            v[i] = static_cast<int16_t>(static_cast<uint16_t>(v[i]) % 320);
            v[i + 1] = static_cast<int16_t>(static_cast<uint16_t>(v[i + 1]) % 200);
        }
    }
    const uint16_t colour = static_cast<uint16_t>(data[12] | (data[13] << 8));
    const uint16_t page = (mode & 1) != 0 ? 0x4000 : 0x0000;

    // Background: a colour the triangle does not use, so every pixel it covers shows.
    const uint8_t ground = static_cast<uint8_t>((colour & 0xFF) ^ 0x55);
    port_out16(0x3C4, 0x0F02);
    vram_fill16(page, static_cast<uint16_t>(ground * 0x0101), 8000);

    guard.low = page;
    model::set_trace(&guard);
    fill_triangle(v[0], v[1], v[2], v[3], v[4], v[5], colour, page);
    model::set_trace(nullptr);

    bool on_screen = true;
    for (int i = 0; i < 6; i += 2) {
        on_screen = on_screen && v[i] >= 0 && v[i] < 320 && v[i + 1] >= 0 && v[i + 1] < 200;
    }
    if (!on_screen) {
        return 0;
    }
    static uint8_t want[64000];
    std::memset(want, ground, sizeof want);
    Corner c[3] = {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}};
    reference_triangle(c, static_cast<uint8_t>(colour), want);
    const uint8_t* vram = model::vram();
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t got = vram[4 * (page + 80u * y + x / 4u) + x % 4];
            if (got != want[320 * y + x]) {
                std::fprintf(stderr, "pixel (%d, %d) is %u, want %u\n", x, y, got, want[320 * y + x]);
                std::abort();
            }
        }
    }
    return 0;
}
