#include "media/picture.hpp"

#include <algorithm>
#include <cstring>

#include "machine/vga_ports.hpp"

namespace media {

void Picture::assign(const PictureView& view)
{
    pixels.assign(view.pixels, view.pixels + view.size());
    std::copy(view.dac, view.dac + dac.size(), dac.begin());
    width = view.width;
    height = view.height;
}

Picture keep(const PictureView& view)
{
    Picture p;
    p.assign(view);
    return p;
}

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

void pack_dac(const model::DacEntry* dac, uint8_t* out)
{
    for (std::size_t i = 0; i < 256; ++i) {
        out[3 * i] = dac[i].r;
        out[3 * i + 1] = dac[i].g;
        out[3 * i + 2] = dac[i].b;
    }
}

void unpack_dac(const uint8_t* in, model::DacEntry* dac)
{
    for (std::size_t i = 0; i < 256; ++i) {
        dac[i] = model::DacEntry{in[3 * i], in[3 * i + 1], in[3 * i + 2]};
    }
}

}  // namespace media
