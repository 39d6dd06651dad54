// PNG files of frames: 8-bit indexed with the palette widened to 8 bits, RGB for pictures that
// are not one frame (a difference), and reading an indexed PNG back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "media/picture.hpp"

namespace media {

// An 8-bit indexed PNG of the picture, in memory. False when encoding fails.
bool encode_png(const PictureView& picture, std::vector<uint8_t>& bytes);

// Writes the picture as an 8-bit indexed PNG through output_file. On failure returns false and
// puts a message naming the path in `error`.
bool write_png(const std::string& path, const PictureView& picture, std::string& error);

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

}  // namespace media
