/*
 * Copies both video memory pages, plane by plane, into one tall picture with the frame's palette.
 */
#include "tools/picture.hpp"

#include <cstring>

namespace frame_io {

Picture keep_pages(const model::Frame& frame)
{
    constexpr int bytes_per_row = model::screen_width / 4;
    Picture p;
    p.height = 2 * model::screen_height;
    p.pixels.resize(2 * model::frame_pixels);
    std::memcpy(p.dac.data(), frame.dac, sizeof p.dac);
    const uint8_t* vram = model::vram();
    uint8_t* out = p.pixels.data();
    for (const uint16_t page : page_offsets) {
        for (int y = 0; y < model::screen_height; ++y) {
            // Video memory holds the four planes interleaved: page 0x4000, y 1, x 5 gives row
            // 16464 and index 4 * 16465 + 1 = 65861.
            const std::size_t row = page + static_cast<std::size_t>(y) * bytes_per_row;
            for (int x = 0; x < model::screen_width; ++x) {
                *out++ = vram[4 * (row + x / 4) + x % 4];
            }
        }
    }
    return p;
}

}  // namespace frame_io
