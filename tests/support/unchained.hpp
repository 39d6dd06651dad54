// Where a pixel lives in video memory in the unchained mode: pixel (x, y) of the page at offset P
// is plane x mod 4 of byte position P + 80y + x / 4, and the model keeps plane k of position p at
// index 4p + k of its memory.
#pragma once

#include <cstdint>

#include "machine/model/pc.hpp"

namespace testing_support {

// Index of pixel (x, y) of the page in the model's memory (or a copy of it).
constexpr uint32_t vram_index(uint16_t page, int x, int y)
{
    const uint32_t position =
        (page + 80u * static_cast<uint32_t>(y) + static_cast<uint32_t>(x) / 4) & 0xFFFF;
    return 4 * position + static_cast<uint32_t>(x % 4);
}

inline uint8_t page_pixel(const uint8_t* vram, uint16_t page, int x, int y)
{
    return vram[vram_index(page, x, y)];
}

// The pixel in the model's video memory now.
inline uint8_t page_pixel(uint16_t page, int x, int y)
{
    return page_pixel(model::vram(), page, x, y);
}

// The byte of plane `plane` at byte position `position`.
inline uint8_t plane_byte(uint32_t position, int plane)
{
    return model::vram()[4 * position + static_cast<uint32_t>(plane)];
}

}  // namespace testing_support
