#include "media/picture.hpp"

#include <cstring>

namespace frame_io {

Picture keep_pages(const model::Frame& frame)
{
    // Byte k of position p is plane k of it, so a page in screen layout (pixel x, y at plane
    // x mod 4 of position page + 80y + x/4) is one run of 64,000 bytes from 4 x page.
    Picture p;
    p.height = 2 * model::screen_height;
    p.pixels.resize(2 * model::frame_pixels);
    std::memcpy(p.dac.data(), frame.dac, sizeof p.dac);
    uint8_t* out = p.pixels.data();
    for (const uint16_t page : ::page_offsets) {
        std::memcpy(out, model::vram() + 4 * std::size_t{page}, model::frame_pixels);
        out += model::frame_pixels;
    }
    return p;
}

}  // namespace frame_io
