// One horizontal run of one colour into a page of the unchained mode: a partly covered byte
// position at each end, the wholly covered ones between filled with all four planes at once.
#include "raster/raster.hpp"

#include "machine/machine.hpp"
#include "machine/vga_ports.hpp"

uint8_t span_color;
uint16_t span_page;

namespace {

// Map Mask outputs by plane: from plane p up to plane 3 (the first byte position of a run that
// starts at plane p), and planes 0 up to n - 1 (the last byte position of a run that ends there).
constexpr uint16_t from_plane[4] = {map_mask_out(0x0F), map_mask_out(0x0E), map_mask_out(0x0C),
                                    map_mask_out(0x08)};
constexpr uint16_t below_plane[5] = {map_mask_out(0x00), map_mask_out(0x01), map_mask_out(0x03),
                                     map_mask_out(0x07), map_mask_out(0x0F)};

// Both outputs name the Map Mask in their low byte: their AND enables the planes common to both.
static_assert((from_plane[1] & below_plane[2]) == map_mask_out(0x02));

}  // namespace

void fill_span(uint16_t start, uint16_t count)
{
    if (count == 0) {
        return;
    }
    const unsigned p = start & 3u;
    // Planes still to colour, counted from plane 0 of the current byte position.
    unsigned n = p + count;
    uint16_t b = static_cast<uint16_t>((start >> 2) + span_page);

    if (p != 0) {
        if (n <= 4) {
            // The run starts and ends in this byte position.
            port_out16(seq_index, from_plane[p] & below_plane[n]);
            vram_store8(b, span_color);
            return;
        }
        port_out16(seq_index, from_plane[p]);
        vram_store8(b, span_color);
        ++b;
        n -= 4;
    }
    const uint16_t whole = static_cast<uint16_t>(n >> 2);
    if (whole != 0) {
        port_out16(seq_index, map_mask_all);
        vram_fill8(b, span_color, whole);
        b = static_cast<uint16_t>(b + whole);
    }
    n &= 3u;
    if (n != 0) {
        port_out16(seq_index, below_plane[n]);
        vram_store8(b, span_color);
    }
}
