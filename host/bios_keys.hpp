// Keyboard buffer codes, as a PC BIOS stores them (scan code in the high byte, character in the
// low byte), of the keys that the hosts and tools press to end the demo.
#pragma once

#include <cstdint>

namespace bios_key {

inline constexpr uint16_t escape = 0x011B;  // scan code 0x01, ASCII 27
inline constexpr uint16_t space = 0x3920;   // scan code 0x39, ' '

}  // namespace bios_key
