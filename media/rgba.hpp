// The DAC's 6-bit levels widened to 8 bits and packed into the pixels and palettes of the hosts
// and tools that show or write frames: the one place for the formula and for the packing.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "machine/model/pc.hpp"

namespace rgba {

// A 6-bit level to 8 bits: the level shifted up with its top two bits repeated below, so 0 stays
// 0, 63 becomes 255 and the steps in between stay even.
constexpr uint8_t widen6(uint8_t level)
{
    const unsigned v = level & 0x3Fu;
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// Where a 32-bit pixel keeps its 8-bit red, green and blue, and the bits that are always set.
struct Format {
    int red_shift;
    int green_shift;
    int blue_shift;
    uint32_t opaque;
};

// The format of a pixel given by the byte that each channel takes in memory, whatever the host's
// endianness; the alpha byte (none: -1) is always 255.
constexpr Format in_memory(int red, int green, int blue, int alpha)
{
    const auto shift = [](int byte) {
        return std::endian::native == std::endian::little ? 8 * byte : 24 - 8 * byte;
    };
    return {shift(red), shift(green), shift(blue), alpha < 0 ? 0u : 0xFFu << shift(alpha)};
}

// R, G, B, 255 in memory order: SDL_PIXELFORMAT_RGBA32 and a canvas's ImageData.
inline constexpr Format rgba32 = in_memory(0, 1, 2, 3);
// B, G, R, 0 in memory order: FFmpeg's AV_PIX_FMT_BGR0.
inline constexpr Format bgr0 = in_memory(2, 1, 0, -1);

// One palette entry as a pixel of the format.
constexpr uint32_t pack(const model::DacEntry& entry, const Format& format)
{
    return format.opaque | uint32_t{widen6(entry.r)} << format.red_shift |
           uint32_t{widen6(entry.g)} << format.green_shift |
           uint32_t{widen6(entry.b)} << format.blue_shift;
}

using Table = std::array<uint32_t, 256>;

// The 256 entries of a palette as pixels of the format.
inline Table table(const model::DacEntry* dac, const Format& format = rgba32)
{
    Table out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = pack(dac[i], format);
    }
    return out;
}

// The 256 entries of a palette into records of three 8-bit levels, red, green and blue in this
// order (libpng's png_color, giflib's GifColorType).
template <class Colour>
void palette(const model::DacEntry* dac, Colour* out)
{
    for (std::size_t i = 0; i < 256; ++i) {
        out[i] = Colour{widen6(dac[i].r), widen6(dac[i].g), widen6(dac[i].b)};
    }
}

// A frame's 64,000 palette indices to pixels. The buffers must not overlap (the promise lets the
// compiler keep loads ahead of stores: uint8_t may alias anything).
inline void convert(const uint8_t* __restrict pixels, const Table& table, uint32_t* __restrict out)
{
    const uint32_t* __restrict entries = table.data();
    for (std::size_t i = 0; i < model::frame_pixels; ++i) {
        out[i] = entries[pixels[i]];
    }
}

}  // namespace rgba
