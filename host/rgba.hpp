// Widening the DAC's 6-bit levels to 8-bit RGBA for the hosts and tools that show frames.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "machine/model/pc.hpp"

namespace rgba {

// A 6-bit level to 8 bits: the level shifted up with its top two bits repeated below, so 0 stays
// 0, 63 becomes 255 and the steps in between stay even.
constexpr uint8_t widen6(uint8_t level)
{
    const unsigned v = level & 0x3Fu;
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// One pixel with bytes R, G, B, A (255) in memory order, whatever the host's endianness: the
// layout of SDL_PIXELFORMAT_RGBA32.
inline uint32_t pixel(const model::DacEntry& entry)
{
    const uint8_t bytes[4] = {widen6(entry.r), widen6(entry.g), widen6(entry.b), 0xFF};
    uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

using Table = std::array<uint32_t, 256>;

inline Table table(const model::DacEntry* dac)
{
    Table out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = pixel(dac[i]);
    }
    return out;
}

// A frame's 64,000 palette indices to RGBA pixels. The buffers must not overlap (the promise
// lets the compiler keep loads ahead of stores: uint8_t may alias anything).
inline void convert(const uint8_t* __restrict pixels, const Table& table, uint32_t* __restrict out)
{
    const uint32_t* __restrict entries = table.data();
    for (std::size_t i = 0; i < model::frame_pixels; ++i) {
        out[i] = entries[pixels[i]];
    }
}

}  // namespace rgba
