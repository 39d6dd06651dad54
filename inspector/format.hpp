// Numbers as the inspector writes them (std::to_string would bring the whole printf into the
// .wasm): decimal digits, with thousands separated ("16,000"), upper-case hexadecimal digits, as
// an assembler wants them ("0A0h"), a window offset as a DOS programmer writes it ("A000:1F17"),
// planes, and times of the model's dot clock.
#pragma once

#include <cstdint>
#include <string>

namespace inspector {

std::string decimal(uint64_t value);
std::string grouped(uint64_t value);
std::string hex(unsigned value, int digits);
// With an "h", and a leading 0 before a letter: "0A0h", "3C4h".
std::string hex_h(unsigned value, int digits);
std::string far_address(uint16_t offset);
// The planes of a Map Mask value: "planes 0 to 3", "plane 2", "planes 1, 3", "no plane".
std::string planes_text(unsigned mask);
// Dot clocks as milliseconds with `decimals` decimals, and as whole microseconds, rounded.
std::string milliseconds(uint64_t dots, int decimals);
std::string microseconds(uint64_t dots);
// `part` of `whole` in percent with one decimal: "1.4 %".
std::string percent(uint64_t part, uint64_t whole);
// The text with its first letter upper-case.
std::string capitalised(std::string text);

}  // namespace inspector
