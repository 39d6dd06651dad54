// The four 64-level colour ramps and the banded background.
#include "machine/machine.hpp"
#include "machine/vga_ports.hpp"
#include "vga/vga.hpp"

// Loads four 64-step colour ramps into the DAC, index first and then red, green, blue, and paints
// a background of bands in consecutive entries.
void set_dac_color(uint8_t entry, uint8_t red, uint8_t green, uint8_t blue)
{
    port_out8(dac_write_index, entry);
    port_out8(dac_data, red);
    port_out8(dac_data, green);
    port_out8(dac_data, blue);
}

void init_palette()
{
    // DAC components are 6 bits wide, so 63 is full intensity.
    for (uint8_t i = 0; i < 64; ++i) {
        set_dac_color(i, 0, 0, i);                              // blue
        set_dac_color(static_cast<uint8_t>(64 + i), 0, i, 0);   // green
        set_dac_color(static_cast<uint8_t>(128 + i), i, 0, 0);  // red
        set_dac_color(static_cast<uint8_t>(192 + i), i, i, 0);  // yellow
    }
}

void fill_background(uint16_t page, uint8_t base)
{
    constexpr uint16_t band_positions = 4 * 80;  // four rows of 80 byte positions
    port_out16(seq_index, map_mask_all);
    uint16_t offset = page;
    // Fifty four-row bands cover 200 rows, from base + 50 at the top to base + 1.
    for (uint8_t n = 50; n >= 1; --n) {
        const uint8_t colour = static_cast<uint8_t>(base + n);
        // Both bytes carry the colour, so 320 positions take 160 words.
        vram_fill16(offset, static_cast<uint16_t>(colour * 0x0101), band_positions / 2);
        offset = static_cast<uint16_t>(offset + band_positions);
    }
}
