// fill_triangle with any signed 16-bit corners, any colour and either page: video memory is
// touched only in the rows from the top corner to the bottom one of the page being drawn, and in
// those rows a triangle whose walk stays within 32 bits colours exactly the pixels that the plain
// 64-bit walk colours.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_host.hpp"
#include "machine/machine.hpp"
#include "raster/raster.hpp"
#include "tests/support/reference_raster.hpp"
#include "vga/vga.hpp"

namespace {

// A row of the unchained mode: 80 byte positions of four planes, which the model keeps as 320
// bytes in screen order.
constexpr int row_pixels = 320;
constexpr int row_positions = 80;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzing::Host host;
    static fuzzing::VramGuard guard;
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
        v[i] = fuzzing::read16(data + 2 * i);
    }
    // The mode byte's top bits pick where the corners lie: 0x00 on the screen, 0x40 up to half a
    // screen beyond each edge, 0x80 anywhere in 16 bits. Bit 0 picks the page.
    const uint8_t mode = data[14];
    if ((mode & 0x80) == 0) {
        const bool beyond = (mode & 0x40) != 0;
        for (int i = 0; i < 6; i += 2) {
            const auto x = static_cast<uint16_t>(v[i]);
            const auto y = static_cast<uint16_t>(v[i + 1]);
            v[i] = static_cast<int16_t>(beyond ? x % 640 - 160 : x % 320);
            v[i + 1] = static_cast<int16_t>(beyond ? y % 400 - 100 : y % 200);
        }
    }
    const uint16_t colour = static_cast<uint16_t>(fuzzing::read16(data + 12));
    const uint16_t page = (mode & 1) != 0 ? 0x4000 : 0x0000;

    // Only the screen rows from the top corner to the bottom one may change: the guard leaves
    // just those rows of the page open, so they are all that needs a background and a compare.
    // A triangle wholly above or below the screen may store nothing at all.
    const int top = std::max(0, static_cast<int>(std::min({v[1], v[3], v[5]})));
    const int bottom = std::min(199, static_cast<int>(std::max({v[1], v[3], v[5]})));
    const int rows = bottom >= top ? bottom - top + 1 : 0;
    const auto first = static_cast<uint16_t>(rows > 0 ? page + row_positions * top : 0);
    guard.allow(first, static_cast<uint32_t>(row_positions * rows));
    bool exact = true;
    for (const int16_t c : v) {
        exact = exact && c >= -reference::exact_limit && c <= reference::exact_limit;
    }
    const bool compared = exact && rows > 0;

    // Background: a colour the triangle does not use, so every pixel it covers shows.
    const uint8_t ground = static_cast<uint8_t>((colour & 0xFF) ^ 0x55);
    if (compared) {
        port_out16(0x3C4, 0x0F02);
        vram_fill16(first, static_cast<uint16_t>(ground * 0x0101), (row_positions / 2) * rows);
    }
    fill_triangle(v[0], v[1], v[2], v[3], v[4], v[5], colour, page);
    if (!compared) {
        return 0;
    }

    static uint8_t want[model::frame_pixels];
    uint8_t* const want_rows = want + row_pixels * top;
    const std::size_t bytes = static_cast<std::size_t>(row_pixels) * rows;
    std::memset(want_rows, ground, bytes);
    reference::triangle({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]},
                        [&](int row, int left, int right) {
                            std::memset(want + row_pixels * row + left,
                                        static_cast<uint8_t>(colour), right - left + 1);
                        });
    const uint8_t* const got = model::vram() + 4u * first;
    if (std::memcmp(got, want_rows, bytes) != 0) {
        std::size_t i = 0;
        while (got[i] == want_rows[i]) {
            ++i;
        }
        std::fprintf(stderr, "pixel (%zu, %zu) is %u, want %u\n", i % row_pixels,
                     top + i / row_pixels, got[i], want_rows[i]);
        std::abort();
    }
    return 0;
}
