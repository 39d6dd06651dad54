/*
 * Turns pictures into PNG data and reads indexed PNG files back, with libpng doing the coding.
 * Both writers encode the whole image into a byte vector first, and only a complete encoding is
 * handed to output_file, so a failed one never touches the destination. Reading goes straight from
 * a stdio file into the caller's image. In both directions libpng reports errors by jumping back
 * to a setjmp point, and small owner structs release its state on every return.
 */
#include "media/png_file.hpp"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "media/output_file.hpp"
#include "media/rgba.hpp"

namespace media {

namespace {

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

// Called by libpng for each piece of output; the io pointer is the vector that encode()
// registered, so the pieces join up in order.
void append(png_structp png, png_bytep data, png_size_t length)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// Passed because libpng replaces a null flush callback with its stdio default, which would treat
// the vector pointer as a FILE*.
void no_flush(png_structp /*png*/) {}

// Encodes rows through libpng into memory. color_type PNG_COLOR_TYPE_PALETTE or _RGB.
bool encode(int width, int height, int color_type, const png_color* palette, const uint8_t* data,
            std::size_t stride, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (w.png == nullptr) {
        return false;
    }
    w.info = png_create_info_struct(w.png);
    if (w.info == nullptr) {
        return false;
    }
    // A libpng error in any call below resumes here with a nonzero value. It has to be set before
    // those calls, and w is declared ahead of it so that this return still destroys both structs.
    if (setjmp(png_jmpbuf(w.png))) {
        return false;
    }
    png_set_write_fn(w.png, &bytes, append, no_flush);
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 8, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (palette != nullptr) {
        png_set_PLTE(w.png, w.info, palette, 256);
    }
    png_write_info(w.png, w.info);
    for (int y = 0; y < height; ++y) {
        png_write_row(w.png, data + static_cast<std::size_t>(y) * stride);
    }
    png_write_end(w.png, nullptr);
    return true;
}

bool write_bytes(const std::string& path, bool encoded, const std::vector<uint8_t>& bytes,
                 std::string& error)
{
    if (!encoded) {
        error = "cannot write " + output_file::quoted(path) + ": PNG encoding failed";
        return false;
    }
    return output_file::write_file(path, bytes.data(), bytes.size(), error);
}

}  // namespace

bool encode_png(const PictureView& picture, std::vector<uint8_t>& bytes)
{
    png_color palette[256];
    rgba::palette(picture.dac, palette);
    return encode(picture.width, picture.height, PNG_COLOR_TYPE_PALETTE, palette, picture.pixels,
                  static_cast<std::size_t>(picture.width), bytes);
}

bool write_png(const std::string& path, const PictureView& picture, std::string& error)
{
    std::vector<uint8_t> bytes;
    const bool encoded = encode_png(picture, bytes);
    return write_bytes(path, encoded, bytes, error);
}

bool write_rgb_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                   std::string& error)
{
    // Rows are packed without padding, three bytes a pixel: at width 320, row 2 starts at byte
    // 1920.
    std::vector<uint8_t> bytes;
    const bool encoded = encode(width, height, PNG_COLOR_TYPE_RGB, nullptr, rgb.data(),
                                static_cast<std::size_t>(width) * 3, bytes);
    return write_bytes(path, encoded, bytes, error);
}

namespace {

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    ~PngReader()
    {
        png_destroy_read_struct(&png, &info, nullptr);
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

}  // namespace

bool read_indexed_png(const std::string& path, IndexedImage& image, std::string& error)
{
    PngReader r;
    r.file = std::fopen(path.c_str(), "rb");
    if (r.file == nullptr) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // A null read struct leaves info null too, so the one test below covers both allocations.
    r.info = r.png != nullptr ? png_create_info_struct(r.png) : nullptr;
    if (r.info == nullptr) {
        error = "cannot read " + path + ": out of memory";
        return false;
    }
    // From here on a failure can leave image partly filled, so its contents count only when the
    // function returns true.
    if (setjmp(png_jmpbuf(r.png))) {
        error = "cannot read " + path + ": not a valid PNG";
        return false;
    }
    png_init_io(r.png, r.file);
    png_read_info(r.png, r.info);
    // No libpng transformations are set, so rows arrive as stored. The buffer below relies on one
    // byte per pixel and a single pass.
    if (png_get_color_type(r.png, r.info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_bit_depth(r.png, r.info) != 8 ||
        png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE) {
        error = "cannot read " + path + ": not an 8-bit indexed PNG";
        return false;
    }
    image.width = static_cast<int>(png_get_image_width(r.png, r.info));
    image.height = static_cast<int>(png_get_image_height(r.png, r.info));
    png_colorp palette = nullptr;
    int entries = 0;
    png_get_PLTE(r.png, r.info, &palette, &entries);
    // Entries the file does not define stay black: a 16-entry palette sets bytes 0 to 47 and
    // leaves the other 720 at zero.
    image.palette.fill(0);
    image.palette_size = entries;
    for (int i = 0; i < entries && i < 256; ++i) {
        image.palette[3 * i] = palette[i].red;
        image.palette[3 * i + 1] = palette[i].green;
        image.palette[3 * i + 2] = palette[i].blue;
    }
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    for (int y = 0; y < image.height; ++y) {
        png_read_row(r.png, image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                     nullptr);
    }
    return true;
}

}  // namespace media
