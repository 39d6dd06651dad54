// Planar unchained 320x200x256: mode set, page flip, retrace wait, page clear.
#include "vga/vga.hpp"

#include "machine/machine.hpp"
#include "machine/vga_ports.hpp"

uint16_t draw_page = 0x0000;

namespace {

// Read-modify-write of an indexed register: select, read the data port, write it back changed.
void modify_register(uint16_t index_port, uint8_t index, uint8_t or_bits, uint8_t and_bits)
{
    port_out8(index_port, index);
    const uint16_t data_port = static_cast<uint16_t>(index_port + 1);
    const uint8_t value = static_cast<uint8_t>((port_in8(data_port) | or_bits) & and_bits);
    port_out8(data_port, value);
}

}  // namespace

void set_unchained_mode()
{
    bios_set_mode(video_mode_320x200);
    // Odd/even host addressing off, then chain-4 off: a store reaches the same byte position
    // in every plane the Map Mask enables.
    modify_register(seq_index, seq_memory_mode, memory_mode_odd_even_off,
                    static_cast<uint8_t>(~memory_mode_chain4));
    // Double-word addressing off, byte addressing on: the display reads positions linearly.
    modify_register(crtc_index, crtc_underline, 0x00, static_cast<uint8_t>(~underline_double_word));
    modify_register(crtc_index, crtc_mode_control, mode_control_byte, 0xFF);
    // The mode set left all four planes enabled: 32,768 words clear all 256 KiB.
    vram_fill16(0x0000, 0x0000, 32768);
}

void set_text_mode()
{
    bios_set_mode(video_mode_text);
}

void show_page(uint16_t page)
{
    port_out16(crtc_index, static_cast<uint16_t>((page & 0xFF00) | crtc_start_high));
    port_out16(crtc_index, crtc_start_low);
}

void wait_retrace()
{
    while ((port_in8(input_status_1) & retrace_bit) == 0) {
    }
    while ((port_in8(input_status_1) & retrace_bit) != 0) {
    }
}

void clear_page(uint16_t page)
{
    port_out16(seq_index, map_mask_all);
    vram_fill16(page, 0x0000, 8192);
}
