// What a key press in the window means: one of the host's own keys, nothing (a lone modifier),
// or a key for the PC's keyboard buffer with the code a PC BIOS would store for it (scan code in
// the high byte, character in the low byte, on the US layout that DOS uses without a driver).
#pragma once

#include <cstdint>

#include <SDL.h>

#include "host/bios_keys.hpp"

namespace window {

// The host's own keys are those that people who run PC programs in emulators know; none of them
// reaches the PC.
enum class KeyUse : uint8_t {
    ignore,             // modifiers and lock keys alone, and repeats of the host's own keys
    toggle_fullscreen,  // Alt+Enter, F11
    save_picture,       // Ctrl+F5: the frame on screen as a PNG
    toggle_pause,       // Alt+Pause: the machine stops and goes on
    toggle_recording,   // Ctrl+F6, and Ctrl+Alt+F5 where it reaches the window: a video
    press,              // into the keyboard buffer
};

struct KeyDecision {
    KeyUse use;
    uint16_t code;  // for press: (scan code << 8) | character; 0 where a PC stores no code
};

KeyDecision decide_key(SDL_Scancode scancode, uint16_t modifiers, bool repeat);

}  // namespace window
