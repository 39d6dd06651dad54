// The frame files as their callers see them, read back by the libraries themselves: an RGB PNG
// (the goldens' difference picture), the reader's refusal of what is not an 8-bit indexed PNG
// (screenshots from elsewhere go through it), and a GIF whose palette changes on the way.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media/gif_file.hpp"
#include "media/png_file.hpp"
#include "support/palette.hpp"
#include "support/temp_folder.hpp"

namespace {

// A 4x2 PNG of the given bit depth, colour type and interlace, written with libpng.
bool write_png_file(const std::string& path, int bit_depth, int colour_type, int interlace)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so a failure in a call below ends in this
    // branch, which frees both structs and closes the file. The locals created after this point
    // are plain arrays and numbers, so the jump skips no destructors.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, 4, 2, bit_depth, colour_type, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Sixteen entries are the most a 4-bit index can address and are also valid at 8 bits, so both
    // indexed cases share this palette.
    png_color palette[16] = {};
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette, 16);
    }
    png_write_info(png, info);
    // One pass without interlace, seven with Adam7. libpng expects every row again on each pass,
    // hence the nested loops.
    const int passes = png_set_interlace_handling(png);
    // Twelve bytes hold the widest row used here, 4 RGB pixels of 3 bytes; the indexed and grey
    // rows use only the front of it.
    uint8_t row[12] = {};
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < 2; ++y) {
            png_write_row(png, row);
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at the close, so its result decides whether the file
    // counts as written.
    return std::fclose(file) == 0;
}

}  // namespace

TEST(FrameFiles, RgbPngHoldsTheRowsAsGiven)
{
    const testing_support::TempFolder folder;
    const int width = 3;
    const int height = 2;
    std::vector<uint8_t> rgb(3 * width * height);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        // The 18 bytes run from 1 to 188 without a repeat, so a swapped channel, pixel or row
        // would show in the comparison.
        rgb[i] = static_cast<uint8_t>(11 * i + 1);
    }
    std::string error;
    ASSERT_TRUE(media::write_rgb_png(folder / "rgb.png", width, height, rgb, error)) << error;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, (folder / "rgb.png").c_str()), 0)
        << image.message;
    EXPECT_EQ(image.width, static_cast<png_uint_32>(width));
    EXPECT_EQ(image.height, static_cast<png_uint_32>(height));
    // The format must be set before PNG_IMAGE_SIZE, which works out the buffer from it: 3 x 2
    // pixels of 3 bytes make 18. The row stride of 0 below means rows packed without padding.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> read(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr), 0) << image.message;
    EXPECT_EQ(read, rgb);
}

TEST(FrameFiles, IndexedPngReaderTakesOnlyEightBitIndexedPictures)
{
    struct Case {
        const char* name;
        int bit_depth, colour_type, interlace;
        bool read;
    };
    // Each refused row differs from the first in one property only, so its refusal rests on that
    // property.
    const Case cases[] = {
        {"8-bit indexed", 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, true},
        {"4-bit indexed", 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, false},
        {"8-bit RGB", 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, false},
        {"8-bit grey", 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, false},
        {"interlaced 8-bit indexed", 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_ADAM7, false},
    };
    const testing_support::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "in.png";
        ASSERT_TRUE(write_png_file(path, c.bit_depth, c.colour_type, c.interlace));
        // A fresh image each round keeps an earlier picture's values from satisfying the checks.
        media::IndexedImage image;
        std::string error;
        EXPECT_EQ(media::read_indexed_png(path, image, error), c.read) << error;
        if (c.read) {
            EXPECT_EQ(image.width, 4);
            EXPECT_EQ(image.height, 2);
            EXPECT_EQ(image.palette_size, 16);
        } else {
            EXPECT_EQ(error, "cannot read " + path + ": not an 8-bit indexed PNG");
        }
    }
}

namespace {

// A read position in bytes owned elsewhere; the vector must outlive the decoding.
struct GifInput {
    const std::vector<uint8_t>* bytes;
    std::size_t at = 0;
};

int read_gif(GifFileType* gif, GifByteType* out, int length)
{
    auto* in = static_cast<GifInput*>(gif->UserData);
    // Since at never passes the size, the subtraction cannot wrap. With 10 bytes left and 13 asked
    // for, 10 are copied and returned; at the end the result is 0, which giflib takes as a failed
    // read.
    const std::size_t n = std::min(static_cast<std::size_t>(length), in->bytes->size() - in->at);
    std::memcpy(out, in->bytes->data() + in->at, n);
    in->at += n;
    return static_cast<int>(n);
}

std::vector<uint8_t> colours_of(const ColorMapObject* map)
{
    std::vector<uint8_t> rgb;
    for (int i = 0; i < map->ColorCount; ++i) {
        rgb.insert(rgb.end(), {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    }
    return rgb;
}

}  // namespace

// The first picture's palette is the GIF's own; a picture whose palette differs carries its own,
// and one whose palette is the first's carries none.
TEST(FrameFiles, GifPictureWithAnotherPaletteCarriesItsOwn)
{
    std::vector<media::Picture> pictures(3);
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        media::Picture& p = pictures[k];
        p.pixels.assign(model::frame_pixels, 0);
        p.pixels[k] = 1;  // each picture differs from the one before it
        for (int i = 0; i < 256; ++i) {
            // The first two levels together keep all eight bits of i, so no two entries are equal:
            // entry 70 is {6, 17, 7}.
            p.dac[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i / 4) % 64), 7};
        }
    }
    // One changed entry, {1, 0, 7} before, is the whole difference. Picture 2 goes back to the
    // first palette, so comparing it with its predecessor instead of the first would show up
    // below.
    pictures[1].dac[1] = {63, 0, 32};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(media::encode_gif(pictures, 2 * model::dots_per_frame, bytes, error)) << error;

    GifInput input{&bytes};
    int status = 0;
    // DGifOpen already calls read_gif for the header, so input must be ready before it.
    GifFileType* gif = DGifOpen(&input, read_gif, &status);
    ASSERT_NE(gif, nullptr) << GifErrorString(status);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    ASSERT_EQ(gif->ImageCount, 3);
    ASSERT_NE(gif->SColorMap, nullptr);
    // The vector from colours_of lives until the end of the full expression, long enough for the
    // call to use its data.
    EXPECT_TRUE(testing_support::is_widened_palette(colours_of(gif->SColorMap).data(),
                                                    pictures[0].dac.data()));
    // A null map means the picture is drawn with the GIF's global one.
    EXPECT_EQ(gif->SavedImages[0].ImageDesc.ColorMap, nullptr);
    const ColorMapObject* own = gif->SavedImages[1].ImageDesc.ColorMap;
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->ColorCount, 256);
    EXPECT_TRUE(
        testing_support::is_widened_palette(colours_of(own).data(), pictures[1].dac.data()));
    EXPECT_EQ(gif->SavedImages[2].ImageDesc.ColorMap, nullptr);
    // Closing also frees the saved pictures and their maps, so own is not valid after this.
    DGifCloseFile(gif, &status);
}
