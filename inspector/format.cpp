// The inspector's numbers in words.
#include "inspector/format.hpp"

#include <cstddef>
#include <iterator>

#include "machine/model/pc.hpp"
#include "machine/vga_ports.hpp"

namespace inspector {

std::string decimal(uint64_t value)
{
    // Enough for the largest 64-bit value, which has 20 digits. They are stored lowest first and
    // read out backwards.
    char digits[20];
    int n = 0;
    // The body runs before the test, so that 0 gives "0" and not an empty text.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return std::string(std::make_reverse_iterator(digits + n), std::make_reverse_iterator(digits));
}

std::string grouped(uint64_t value)
{
    std::string digits = decimal(value);
    // Works from the right, so the positions still to come do not shift: 1234567 becomes 1234,567
    // and then 1,234,567.
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

std::string hex(unsigned value, int digits)
{
    std::string text(static_cast<std::size_t>(digits), '0');
    // Digits above the width asked for are dropped: 0x1234 in two digits gives "34".
    for (int i = digits - 1; i >= 0; --i, value >>= 4) {
        text[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[value & 0xFu];
    }
    return text;
}

std::string hex_h(unsigned value, int digits)
{
    // A leading letter gets a 0, as an assembler wants it.
    std::string text = hex(value, digits);
    if (text[0] >= 'A') {
        text.insert(0, "0");
    }
    return text + "h";
}

std::string far_address(uint16_t offset)
{
    return hex(video_segment, 4) + ":" + hex(offset, 4);
}

std::string planes_text(unsigned mask)
{
    mask &= map_mask_planes;
    if (mask == map_mask_planes) {
        return "planes 0 to 3";
    }
    std::string text;
    int n = 0;
    for (int k = 0; k < model::plane_count; ++k) {
        if (((mask >> k) & 1u) != 0) {
            // n counts the planes named so far, for the commas here and the plural below: mask 5
            // gives "planes 0, 2".
            text += n++ == 0 ? "" : ", ";
            text += decimal(static_cast<uint64_t>(k));
        }
    }
    return n == 0 ? "no plane" : (n == 1 ? "plane " : "planes ") + text;
}

std::string milliseconds(uint64_t dots, int decimals)
{
    uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) {
        scale *= 10;
    }
    // Adding half the divisor rounds to the nearest unit. At 25,175,000 dots a second, 1,000 dots
    // with two decimals make 4 units, and the padding below turns the fraction "4" into "04", for
    // "0.04".
    const uint64_t units = (dots * 1000 * scale + model::dot_clock_hz / 2) / model::dot_clock_hz;
    std::string text = decimal(units / scale);
    if (decimals > 0) {
        std::string fraction = decimal(units % scale);
        fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
        text += "." + fraction;
    }
    return text;
}

std::string microseconds(uint64_t dots)
{
    return decimal((dots * 1'000'000 + model::dot_clock_hz / 2) / model::dot_clock_hz);
}

std::string percent(uint64_t part, uint64_t whole)
{
    // Counted in tenths of a percent, rounded to the nearest: 1 of 3 gives 333, shown as "33.3 %".
    // A whole of 0 gives "0.0 %" instead of a division by zero.
    const uint64_t tenths = whole == 0 ? 0 : (part * 1000 + whole / 2) / whole;
    return decimal(tenths / 10) + "." + decimal(tenths % 10) + " %";
}

std::string capitalised(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

}  // namespace inspector
