// Files made from displayed frames: hashes, indexed PNGs, animated GIFs. Every writer goes
// through a temporary file in the target's folder and renames it into place, so a failed write
// leaves nothing behind.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/model/pc.hpp"

namespace frame_io {

// A displayed frame kept after the model's callback returned.
struct Picture {
    std::vector<uint8_t> pixels;             // width * height palette indices
    std::array<model::DacEntry, 256> dac;    // 6-bit levels
    int width = model::screen_width;
    int height = model::screen_height;
};

Picture keep(const model::Frame& frame);

// Both pages of video memory as they stand at a frame's retrace, stacked in one 320x400 picture:
// page 0x0000 in rows 0 to 199 above page 0x4000 in rows 200 to 399, each in screen layout
// (pixel x, y of page P is plane x % 4 at byte position P + 80 y + x / 4), with the frame's palette.
inline constexpr uint16_t page_offsets[2] = {0x0000, 0x4000};
Picture keep_pages(const model::Frame& frame);

// Lower-case hex sha256 of the bytes.
std::string sha256_hex(const uint8_t* data, std::size_t size);
// sha256 of the 64,000 indices, and of the 768 palette bytes (6-bit levels, r g b per entry).
std::string pixels_hash(const Picture& picture);
std::string palette_hash(const Picture& picture);

// Whether a file can be made at `path` (its folder takes a new file and the path is not a folder),
// so that a long run can fail before it starts. Leaves nothing behind.
bool can_write(const std::string& path, std::string& error);

// Writes an 8-bit indexed PNG with the palette widened to 8 bits. On failure returns false and
// puts a message naming the path in `error`.
bool write_png(const std::string& path, const Picture& picture, std::string& error);

// Writes an 8-bit RGB PNG (for pictures that are not one frame, such as a diff).
bool write_rgb_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                   std::string& error);

// An 8-bit indexed image as read from a PNG file, palette in 8-bit levels.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::array<uint8_t, 768> palette{};  // r g b per entry
    int palette_size = 0;
};

// Reads an 8-bit indexed PNG. On failure returns false with a message in `error`.
bool read_indexed_png(const std::string& path, IndexedImage& image, std::string& error);

// Writes a looping animated GIF of the pictures, each shown for the given number of dot clocks
// (the delays are rounded on the accumulated time, so the whole plays at the true speed).
bool write_gif(const std::string& path, const std::vector<Picture>& pictures,
               uint64_t dots_per_picture, std::string& error);

}  // namespace frame_io
