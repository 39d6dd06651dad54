// What the tests read of the frame goldens, and their own copy of the palette widening.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <string>

#include "host/rgba.hpp"

namespace testing_support {

// tests/data/frames.sha256: "palette HEX", then "K HEX" for each frame of the cycle.
inline std::map<std::string, std::string> golden_hashes()
{
    std::map<std::string, std::string> hashes;
    std::ifstream in(std::string(TEST_DATA_DIR) + "/frames.sha256");
    std::string key, hex;
    while (in >> key >> hex) {
        hashes[key] = hex;
    }
    return hashes;
}

// 6-bit DAC level to 8 bits, written out here as the independent check of what the files hold.
constexpr uint8_t widened(uint8_t v)
{
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}
static_assert([] {
    for (uint8_t v = 0; v < 64; ++v) {
        if (widened(v) != rgba::widen6(v)) {
            return false;
        }
    }
    return true;
}());

}  // namespace testing_support
