// The widened palette that every picture of the project carries, checked against the DAC with the
// widening written out here as the independent statement of what the files hold.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "machine/model/pc.hpp"

namespace testing_support {

// A 6-bit DAC level to 8 bits: (v << 2) | (v >> 4), so 0 stays 0 and 63 becomes 255.
constexpr uint8_t widened(uint8_t v)
{
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// Whether `rgb` (red, green, blue per entry) holds the 256 entries of `dac` widened.
inline testing::AssertionResult is_widened_palette(const uint8_t* rgb, const model::DacEntry* dac)
{
    for (int i = 0; i < 256; ++i) {
        const uint8_t want[3] = {widened(dac[i].r), widened(dac[i].g), widened(dac[i].b)};
        for (int c = 0; c < 3; ++c) {
            if (rgb[3 * i + c] != want[c]) {
                return testing::AssertionFailure()
                       << "entry " << i << " channel " << c << " is " << int{rgb[3 * i + c]}
                       << ", want " << int{want[c]};
            }
        }
    }
    return testing::AssertionSuccess();
}

}  // namespace testing_support
