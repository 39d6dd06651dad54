// The BIOS codes of key presses, from an independent statement of the US layout: along each row
// of the main block the scan codes of a PC keyboard count up by one, so a row is the characters on
// its keys and the scan code of its first key; the keys are named by their USB HID usages.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "host/bios_keys.hpp"

namespace {

// The HID usage of the key that carries this character unshifted on a US keyboard.
int usage_of(char c)
{
    if (c >= 'a' && c <= 'z') {
        return 4 + (c - 'a');
    }
    if (c >= '1' && c <= '9') {
        return 30 + (c - '1');
    }
    const std::pair<char, int> others[] = {{'0', 39}, {'-', 45},  {'=', 46}, {'[', 47},
                                           {']', 48}, {'\\', 49}, {';', 51}, {'\'', 52},
                                           {'`', 53}, {',', 54},  {'.', 55}, {'/', 56}};
    for (const auto& [key, usage] : others) {
        if (key == c) {
            return usage;
        }
    }
    return -1;
}

TEST(BiosKeys, TheMainBlockRowByRow)
{
    struct Row {
        std::string plain, shifted;
        uint8_t first_scan;
    };
    const Row rows[] = {
        {"1234567890-=", "!@#$%^&*()_+", 0x02},
        {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
        {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
        {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
    };
    bios_keys::Modifiers shift;
    shift.shift = true;
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < row.plain.size(); ++i) {
            const int usage = usage_of(row.plain[i]);
            SCOPED_TRACE(testing::Message() << "'" << row.plain[i] << "', usage " << usage);
            ASSERT_GE(usage, 0);
            const auto scan = static_cast<uint16_t>((row.first_scan + i) << 8);
            EXPECT_EQ(bios_keys::code(usage, {}), scan | static_cast<uint8_t>(row.plain[i]));
            EXPECT_EQ(bios_keys::code(usage, shift), scan | static_cast<uint8_t>(row.shifted[i]));
        }
    }
}

}  // namespace
