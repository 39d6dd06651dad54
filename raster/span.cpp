// One horizontal run of one colour into a page of the unchained mode: a partly covered byte
// position at each end, the wholly covered ones between filled with all four planes at once.
#include "raster/raster.hpp"

#include "machine/machine.hpp"
#include "machine/vga_ports.hpp"

uint8_t span_color;
uint16_t span_page;

namespace {

inline void set_planes(unsigned planes)
{
    port_out16(seq_index, map_mask_out(static_cast<uint8_t>(planes)));
}

}  // namespace

void fill_span(uint16_t start, uint16_t count)
{
    if (count == 0) {
        return;
    }
    unsigned n = count;
    const unsigned p = start & 3u;
    uint16_t b = static_cast<uint16_t>((start >> 2) + span_page);

    if (p != 0) {
        // Planes p up to 3, or fewer when the run ends inside this byte position.
        const unsigned room = 4 - p;
        const unsigned taken = n < room ? n : room;
        set_planes(((1u << taken) - 1) << p);
        vram_store8(b, span_color);
        ++b;
        n -= taken;
        if (n == 0) {
            return;
        }
    }
    if (n >= 4) {
        const uint16_t whole = static_cast<uint16_t>(n >> 2);
        set_planes(0x0F);
        vram_fill8(b, span_color, whole);
        b = static_cast<uint16_t>(b + whole);
        n &= 3u;
        if (n == 0) {
            return;
        }
    }
    set_planes((1u << n) - 1);
    vram_store8(b, span_color);
}
