// Pictures as they leave the machine: a view of one (a displayed frame, a kept picture, a frame
// read back from a recording) and a picture that owns its pixels and palette. The writers take
// views; what must outlive the model's callback is kept as a Picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/model/pc.hpp"

namespace media {

// width * height palette indices in screen order and the 256 DAC entries (6-bit levels), both
// owned elsewhere.
struct PictureView {
    const uint8_t* pixels = nullptr;
    const model::DacEntry* dac = nullptr;
    int width = model::screen_width;
    int height = model::screen_height;

    PictureView() = default;
    PictureView(const uint8_t* pixels_, const model::DacEntry* dac_,
                int width_ = model::screen_width, int height_ = model::screen_height)
        : pixels(pixels_), dac(dac_), width(width_), height(height_)
    {
    }
    // A displayed frame's picture (its pixels decoded from video memory on the first call); valid
    // only during the model's callback, as the frame is.
    PictureView(const model::Frame& frame)  // NOLINT(google-explicit-constructor)
        : PictureView(frame.pixels(), frame.dac)
    {
    }

    std::size_t size() const { return static_cast<std::size_t>(width) * height; }
};

// A picture kept after the model's callback returned.
struct Picture {
    std::vector<uint8_t> pixels;           // width * height palette indices
    std::array<model::DacEntry, 256> dac;  // 6-bit levels
    int width = model::screen_width;
    int height = model::screen_height;

    // Copies the view into the buffers the picture already has.
    void assign(const PictureView& view);
    operator PictureView() const  // NOLINT(google-explicit-constructor)
    {
        return {pixels.data(), dac.data(), width, height};
    }
};

Picture keep(const PictureView& view);

// Both pages of video memory as they stand at a frame's retrace, stacked in one 320x400 picture:
// page 0x0000 in rows 0 to 199 above page 0x4000 in rows 200 to 399, each in screen layout
// (pixel x, y of page P is plane x % 4 at byte position P + 80 y + x / 4), with the frame's
// palette. The pages are those of machine/vga_ports.hpp.
Picture keep_pages(const model::Frame& frame);

// The 256 DAC entries as 768 bytes, red, green and blue of each in turn (6-bit levels): what the
// palette hash is taken of, and the palette of a recording's frame record.
inline constexpr std::size_t dac_bytes = 256 * 3;
void pack_dac(const model::DacEntry* dac, uint8_t* out);
void unpack_dac(const uint8_t* in, model::DacEntry* dac);

}  // namespace media
