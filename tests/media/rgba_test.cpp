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

}  // namespace
