// The code a PC BIOS stores in its keyboard buffer for a key press: the scan code in the high
// byte and the character in the low byte, on the US layout that DOS uses without a driver. Keys
// are named by their USB HID usage (keyboard page), which SDL's scancodes and, through a small
// map, the browser's KeyboardEvent.code both give.
#pragma once

#include <cstdint>

namespace bios_keys {

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool caps_lock = false;
    bool num_lock = false;
};

// Shift, Ctrl, Alt, the logo keys and the three lock keys: alone, they put nothing in the buffer.
bool is_modifier(int usage);

// (scan code << 8) | character for a press of the key with this usage; 0 where a PC stores no
// code (and for usages outside the table).
uint16_t code(int usage, Modifiers modifiers);

}  // namespace bios_keys
