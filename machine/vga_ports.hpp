// VGA ports, register indices and the values the demo writes to them.
#pragma once

#include <stdint.h>

inline constexpr uint16_t seq_index = 0x3C4;
inline constexpr uint16_t crtc_index = 0x3D4;
inline constexpr uint16_t input_status_1 = 0x3DA;
inline constexpr uint16_t dac_write_index = 0x3C8;
inline constexpr uint16_t dac_data = 0x3C9;

inline constexpr uint8_t seq_map_mask = 0x02;
inline constexpr uint8_t seq_memory_mode = 0x04;
inline constexpr uint8_t crtc_start_high = 0x0C;
inline constexpr uint8_t crtc_start_low = 0x0D;
inline constexpr uint8_t crtc_underline = 0x14;
inline constexpr uint8_t crtc_mode_control = 0x17;

inline constexpr uint8_t retrace_bit = 0x08;

// Map Mask as one 16-bit output to the sequencer: index low, planes high.
constexpr uint16_t map_mask_out(uint8_t planes)
{
    return static_cast<uint16_t>((planes << 8) | seq_map_mask);
}
inline constexpr uint16_t map_mask_all = map_mask_out(0x0F);
