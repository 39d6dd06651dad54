// VGA ports, register indices and bit names (what the demo writes, the software PC decodes and the
// inspector explains), and the page layout of the unchained 320x200 mode.
#pragma once

#include <stdint.h>

// Ports (colour addressing).
inline constexpr uint16_t attr_index = 0x3C0;  // write: index, then data, alternately
inline constexpr uint16_t attr_data_read = 0x3C1;
inline constexpr uint16_t misc_output_write = 0x3C2;
inline constexpr uint16_t seq_index = 0x3C4;
inline constexpr uint16_t seq_data = 0x3C5;
inline constexpr uint16_t dac_pixel_mask = 0x3C6;
inline constexpr uint16_t dac_read_index = 0x3C7;  // read: the DAC state
inline constexpr uint16_t dac_write_index = 0x3C8;
inline constexpr uint16_t dac_data = 0x3C9;
inline constexpr uint16_t misc_output_read = 0x3CC;
inline constexpr uint16_t gc_index = 0x3CE;
inline constexpr uint16_t gc_data = 0x3CF;
inline constexpr uint16_t crtc_index = 0x3D4;
inline constexpr uint16_t crtc_data = 0x3D5;
inline constexpr uint16_t input_status_1 = 0x3DA;  // reading it also resets the attribute flip-flop

// Sequencer registers.
inline constexpr uint8_t seq_clocking_mode = 0x01;
inline constexpr uint8_t seq_map_mask = 0x02;
inline constexpr uint8_t seq_memory_mode = 0x04;
// CRT controller registers.
inline constexpr uint8_t crtc_overflow = 0x07;  // bit 8 (bit 1) and 9 (bit 6) of display end
inline constexpr uint8_t crtc_max_scan_line = 0x09;
inline constexpr uint8_t crtc_start_high = 0x0C;
inline constexpr uint8_t crtc_start_low = 0x0D;
inline constexpr uint8_t crtc_cursor_high = 0x0E;
inline constexpr uint8_t crtc_cursor_low = 0x0F;
inline constexpr uint8_t crtc_vertical_display_end = 0x12;  // lines shown - 1, low 8 bits
inline constexpr uint8_t crtc_offset = 0x13;                // counter units per row, halved
inline constexpr uint8_t crtc_underline = 0x14;
inline constexpr uint8_t crtc_mode_control = 0x17;
// Graphics controller registers.
inline constexpr uint8_t gc_mode = 0x05;
inline constexpr uint8_t gc_misc = 0x06;
inline constexpr uint8_t gc_bit_mask = 0x08;
// Attribute controller registers.
inline constexpr uint8_t attr_mode_control = 0x10;

// Bits.
inline constexpr uint8_t map_mask_planes = 0x0F;           // Map Mask: one bit per plane
inline constexpr uint8_t memory_mode_extended = 0x02;      // Memory Mode: all 256 KiB
inline constexpr uint8_t memory_mode_odd_even_off = 0x04;  // Memory Mode: host addressing linear
inline constexpr uint8_t memory_mode_chain4 = 0x08;        // Memory Mode: chain-4 addressing
inline constexpr uint8_t clocking_dot8 = 0x01;             // Clocking Mode: 8-dot characters
inline constexpr uint8_t clocking_half_dot_clock = 0x08;   // Clocking Mode: dot clock halved
inline constexpr uint8_t clocking_screen_off = 0x20;       // Clocking Mode: display blanked
inline constexpr uint8_t max_scan_double = 0x80;           // Maximum Scan Line: scan doubling
inline constexpr uint8_t max_scan_lines = 0x1F;            // Maximum Scan Line: lines a row - 1
inline constexpr uint8_t underline_double_word = 0x40;     // Underline Location: double words
inline constexpr uint8_t underline_count_by_4 = 0x20;      // Underline Location: count by 4
inline constexpr uint8_t mode_control_timing = 0x80;       // Mode Control: sync enabled
inline constexpr uint8_t mode_control_byte = 0x40;         // Mode Control: byte addressing
inline constexpr uint8_t mode_control_wrap = 0x20;         // Mode Control: word-mode wrap at 64 KiB
inline constexpr uint8_t mode_control_count_by_2 = 0x08;   // Mode Control: count by 2
inline constexpr uint8_t gc_mode_write = 0x03;             // Graphics Mode: write mode 0 to 3
inline constexpr uint8_t gc_mode_read = 0x08;              // Graphics Mode: read mode 1
inline constexpr uint8_t gc_mode_odd_even = 0x10;          // Graphics Mode: odd/even reads
inline constexpr uint8_t gc_mode_shift256 = 0x40;          // Graphics Mode: 256-colour shift
inline constexpr uint8_t gc_misc_graphics = 0x01;          // Miscellaneous: graphics mode
inline constexpr uint8_t gc_misc_chain_odd_even = 0x02;    // Miscellaneous: chain odd/even
inline constexpr uint8_t gc_misc_memory_map = 0x0C;        // Miscellaneous: window's place
inline constexpr uint8_t attr_mode_graphics = 0x01;        // Attribute Mode: graphics
inline constexpr uint8_t attr_mode_blink = 0x08;           // Attribute Mode: blinking
inline constexpr uint8_t attr_mode_8bit = 0x40;            // Attribute Mode: 8-bit colour
inline constexpr uint8_t misc_output_colour = 0x01;        // Misc Output: ports at 3Dx
inline constexpr uint8_t misc_output_ram = 0x02;           // Misc Output: video memory on
inline constexpr uint8_t misc_output_clock = 0x0C;         // Misc Output: dot clock select
inline constexpr uint8_t misc_output_sync = 0xC0;          // Misc Output: sync polarities
inline constexpr uint8_t retrace_bit = 0x08;               // Input Status 1: vertical retrace
inline constexpr uint8_t dac_component_bits = 0x3F;        // six bits per DAC level
inline constexpr uint8_t attr_register_bits = 0x1F;        // attribute index: the register
inline constexpr uint8_t attr_palette_source = 0x20;       // attribute index: display enabled
inline constexpr uint8_t dac_state_writing = 0x00;         // DAC state: after a write index
inline constexpr uint8_t dac_state_reading = 0x03;         // DAC state: after a read index

// BIOS video modes, and the mode number's bit that keeps video memory as it is.
inline constexpr uint8_t video_mode_text = 0x03;     // 80x25 colour text
inline constexpr uint8_t video_mode_320x200 = 0x13;  // 320x200, 256 colours, chain-4
inline constexpr uint8_t video_mode_keep_memory = 0x80;

// Map Mask as one 16-bit output to the sequencer: index low, planes high.
constexpr uint16_t map_mask_out(uint8_t planes)
{
    return static_cast<uint16_t>((planes << 8) | seq_map_mask);
}
inline constexpr uint16_t map_mask_all = map_mask_out(map_mask_planes);

// The unchained 320x200 mode's pages: 200 rows of 80 byte positions (four pixels each, one per
// plane), 16,000 positions, at offsets 0x0000 and 0x4000 of the window. Pixel (x, y) of the
// page at P is plane x mod 4 of byte position P + 80y + x / 4.
inline constexpr uint16_t row_bytes = 80;
inline constexpr uint16_t page_bytes = row_bytes * 200;
inline constexpr uint16_t page_offsets[2] = {0x0000, 0x4000};
inline constexpr uint16_t video_segment = 0xA000;  // the window, as a real-mode segment
