// The palette's widening from 6 to 8 bits and its packing into pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "media/rgba.hpp"

namespace {

TEST(Rgba, WidensSixBitLevelsWithExactEnds)
{
    const std::pair<uint8_t, uint8_t> cases[] = {{0, 0},    {1, 4},    {16, 65},
                                                 {32, 130}, {62, 251}, {63, 255}};
    for (const auto& [level, wide] : cases) {
        EXPECT_EQ(rgba::widen6(level), wide) << static_cast<int>(level);
    }
}

TEST(Rgba, TableHoldsRgbaBytesInMemoryOrder)
{
    model::DacEntry dac[256] = {};
    dac[5] = {63, 32, 1};
    const rgba::Table table = rgba::table(dac);
    uint8_t b[4];
    std::memcpy(b, &table[5], 4);
    EXPECT_EQ((std::vector<int>{b[0], b[1], b[2], b[3]}), (std::vector<int>{255, 130, 4, 255}));

    std::vector<uint8_t> pixels(model::frame_pixels, 0);
    pixels[63999] = 5;
    std::vector<uint32_t> out(model::frame_pixels);
    rgba::convert(pixels.data(), table, out.data());
    EXPECT_EQ(out[63999], table[5]);
    EXPECT_EQ(out[0], table[0]);
}

// Each conversion of a palette or a frame fills exactly its entries, every one of them right, and
// writes nothing past them: one row a conversion, run on a palette whose 256 entries all differ
// and a frame that uses each of them, into a buffer one slot longer than the conversion's own,
// whose last slot must keep what it held. (The table is a std::array: this program is built with
// the library's bounds checks, which stop a write past it.) The widened levels are worked out
// here as the level times four plus its top two bits, the rule written as arithmetic.
TEST(Rgba, EachConversionFillsItsEntriesAndNothingPast)
{
    model::DacEntry dac[257] = {};
    for (int i = 0; i < 256; ++i) {
        dac[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>(i / 4),
                  static_cast<uint8_t>(63 - i % 64)};
    }
    dac[256] = {63, 63, 63};  // past the palette: never read into an entry
    const auto wide = [](int level) { return level * 4 + level / 16; };
    const auto bytes_of = [&](int i) {
        return std::vector<int>{wide(i % 64), wide(i / 4), wide(63 - i % 64), 255};
    };
    constexpr uint32_t guard = 0x5A5A5A5A;

    SCOPED_TRACE("table: 256 pixels, R G B 255 in memory");
    const rgba::Table table = rgba::table(dac);
    for (int i = 0; i < 256; ++i) {
        uint8_t b[4];
        std::memcpy(b, &table[i], 4);
        ASSERT_EQ((std::vector<int>{b[0], b[1], b[2], b[3]}), bytes_of(i)) << "entry " << i;
    }

    SCOPED_TRACE("palette: 256 records of R G B");
    struct Colour {
        uint8_t r, g, b;
    };
    std::vector<Colour> colours(257, Colour{0x5A, 0x5A, 0x5A});
    rgba::palette(dac, colours.data());
    for (int i = 0; i < 256; ++i) {
        const std::vector<int> want = bytes_of(i);
        ASSERT_EQ((std::vector<int>{colours[i].r, colours[i].g, colours[i].b}),
                  (std::vector<int>{want[0], want[1], want[2]}))
            << "entry " << i;
    }
    EXPECT_EQ((std::vector<int>{colours[256].r, colours[256].g, colours[256].b}),
              (std::vector<int>{0x5A, 0x5A, 0x5A}))
        << "written past the 256 records";

    SCOPED_TRACE("convert: 64,000 pixels, each its index's entry");
    std::vector<uint8_t> pixels(model::frame_pixels + 1);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i * 7 % 256);
    }
    std::vector<uint32_t> out(model::frame_pixels + 1, guard);
    rgba::convert(pixels.data(), table, out.data());
    for (std::size_t i = 0; i < model::frame_pixels; ++i) {
        ASSERT_EQ(out[i], table[i * 7 % 256]) << "pixel " << i;
    }
    EXPECT_EQ(out[model::frame_pixels], guard) << "written past the 64,000 pixels";
}

}  // namespace
