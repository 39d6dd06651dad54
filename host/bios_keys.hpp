// The code a PC BIOS stores in its keyboard buffer for a key press: the scan code in the high
// byte and the character in the low byte, on the US layout that DOS uses without a driver. Keys
// are named by their USB HID usage (keyboard page), which SDL's scancodes and, through a small
// map, the browser's KeyboardEvent.code both give.
#pragma once

#include <cstdint>

namespace bios_keys {

inline constexpr uint16_t escape = 0x011B;  // scan code 0x01, ASCII 27
inline constexpr uint16_t space = 0x3920;   // scan code 0x39, ' '
// The key that every host and tool presses to end a run (a closed window, a stop signal, a tap
// on the page, a capture's last frame, a scripted stop).
inline constexpr uint16_t stop = escape;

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
