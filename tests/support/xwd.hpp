// Reads X window dumps (xwd's files) as 8-bit RGB, for the checks that take screenshots of a
// window under a virtual X server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace xwd {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes per pixel, rows top to bottom
};

inline uint32_t big_endian32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The colour component under `mask` scaled to 8 bits.
inline uint8_t component(uint32_t pixel, uint32_t mask)
{
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) {
        ++shift;
    }
    const uint32_t max = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255u / max);
}

// An X window dump (xwd) of a TrueColor or DirectColor window, Z pixmap format, 16, 24 or 32 bits a
// pixel. The header is big-endian; pixels are in the dump's own byte order.
inline bool read_xwd(const std::string& path, Image& image, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (data.size() < 100) {
        error = path + ": not an X window dump";
        return false;
    }
    uint32_t h[25];
    for (int i = 0; i < 25; ++i) {
        h[i] = big_endian32(&data[4 * static_cast<std::size_t>(i)]);
    }
    const uint32_t header_size = h[0], version = h[1], format = h[2], width = h[4], height = h[5];
    const uint32_t byte_order = h[7], bits_per_pixel = h[11], bytes_per_line = h[12];
    const uint32_t visual_class = h[13], red_mask = h[14], green_mask = h[15], blue_mask = h[16];
    const uint32_t ncolors = h[19];
    if (version != 7 || format != 2 ||
        (bits_per_pixel != 16 && bits_per_pixel != 24 && bits_per_pixel != 32) ||
        (visual_class != 4 && visual_class != 5) || width == 0 || height == 0 || width > 16384 ||
        height > 16384) {
        error = path + ": not a 16/24/32-bit TrueColor Z pixmap window dump";
        return false;
    }
    const std::size_t pixels_at = header_size + std::size_t{ncolors} * 12;
    if (bytes_per_line < width * (bits_per_pixel / 8) ||
        data.size() < pixels_at + std::size_t{bytes_per_line} * height) {
        error = path + ": window dump is cut short";
        return false;
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgb.resize(std::size_t{width} * height * 3);
    const std::size_t step = bits_per_pixel / 8;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = &data[pixels_at + std::size_t{y} * bytes_per_line];
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + x * step;
            uint32_t pixel = 0;
            for (std::size_t b = 0; b < step; ++b) {
                const std::size_t at = byte_order == 0 ? step - 1 - b : b;  // 0: LSB first
                pixel = (pixel << 8) | p[at];
            }
            uint8_t* out = &image.rgb[(std::size_t{y} * width + x) * 3];
            out[0] = component(pixel, red_mask);
            out[1] = component(pixel, green_mask);
            out[2] = component(pixel, blue_mask);
        }
    }
    return true;
}

}  // namespace xwd
