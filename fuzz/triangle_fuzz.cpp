// fill_triangle with any signed 16-bit corners, any colour and either page: every store lands in
// the page being drawn, and a triangle wholly on the screen colours exactly the pixels that a
// plain per-pixel drawing of the same spans colours.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_host.hpp"
#include "machine/machine.hpp"
#include "raster/raster.hpp"
#include "tests/support/reference_raster.hpp"
#include "vga/vga.hpp"

namespace {

int16_t read16(const uint8_t* p)
{
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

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
    reference::triangle(
        {v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, [&](int row, int first, int last) {
            std::memset(want + 320 * row + first, static_cast<uint8_t>(colour), last - first + 1);
        });
    const uint8_t* vram = model::vram();
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t got = vram[4 * (page + 80u * y + x / 4u) + x % 4];
            if (got != want[320 * y + x]) {
                std::fprintf(stderr, "pixel (%d, %d) is %u, want %u\n", x, y, got,
                             want[320 * y + x]);
                std::abort();
            }
        }
    }
    return 0;
}
