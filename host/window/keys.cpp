#include "host/window/keys.hpp"

namespace window {
namespace {

struct PcKey {
    uint8_t scan;
    char plain;    // character without Shift (0: none)
    char shifted;  // with Shift
};

// PC/AT scan codes and US-layout characters by USB usage (the SDL scancode), from A (4) to the
// key beside left Shift on ISO keyboards (100).
constexpr int first_usage = SDL_SCANCODE_A;
constexpr PcKey pc_keys[] = {
    {0x1E, 'a', 'A'}, {0x30, 'b', 'B'}, {0x2E, 'c', 'C'}, {0x20, 'd', 'D'}, {0x12, 'e', 'E'},
    {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'}, {0x17, 'i', 'I'}, {0x24, 'j', 'J'},
    {0x25, 'k', 'K'}, {0x26, 'l', 'L'}, {0x32, 'm', 'M'}, {0x31, 'n', 'N'}, {0x18, 'o', 'O'},
    {0x19, 'p', 'P'}, {0x10, 'q', 'Q'}, {0x13, 'r', 'R'}, {0x1F, 's', 'S'}, {0x14, 't', 'T'},
    {0x16, 'u', 'U'}, {0x2F, 'v', 'V'}, {0x11, 'w', 'W'}, {0x2D, 'x', 'X'}, {0x15, 'y', 'Y'},
    {0x2C, 'z', 'Z'},
    {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x1C, '\r', '\r'},   // Return
    {0x01, 0x1B, 0x1B},   // Escape
    {0x0E, '\b', '\b'},   // Backspace
    {0x0F, '\t', 0},      // Tab (Shift+Tab has no character)
    {0x39, ' ', ' '},     // Space
    {0x0C, '-', '_'}, {0x0D, '=', '+'}, {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x2B, '\\', '|'},
    {0x2B, '\\', '|'},    // non-US # (the ISO key left of Return)
    {0x27, ';', ':'}, {0x28, '\'', '"'}, {0x29, '`', '~'}, {0x33, ',', '<'}, {0x34, '.', '>'},
    {0x35, '/', '?'},
    {0x00, 0, 0},         // Caps Lock: a modifier
    {0x3B, 0, 0}, {0x3C, 0, 0}, {0x3D, 0, 0}, {0x3E, 0, 0}, {0x3F, 0, 0}, {0x40, 0, 0},
    {0x41, 0, 0}, {0x42, 0, 0}, {0x43, 0, 0}, {0x44, 0, 0},  // F1-F10
    {0x85, 0, 0}, {0x86, 0, 0},                              // F11, F12
    {0x00, 0, 0},         // Print Screen: the BIOS prints the screen, nothing is buffered
    {0x00, 0, 0},         // Scroll Lock: a modifier
    {0x00, 0, 0},         // Pause: the BIOS pauses, nothing is buffered
    {0x52, 0, 0}, {0x47, 0, 0}, {0x49, 0, 0}, {0x53, 0, 0}, {0x4F, 0, 0}, {0x51, 0, 0},
    {0x4D, 0, 0}, {0x4B, 0, 0}, {0x50, 0, 0}, {0x48, 0, 0},  // Ins Home PgUp Del End PgDn, arrows
    {0x00, 0, 0},         // Num Lock: a modifier
    {0x35, '/', '/'}, {0x37, '*', '*'}, {0x4A, '-', '-'}, {0x4E, '+', '+'}, {0x1C, '\r', '\r'},
    {0x4F, '1', 0}, {0x50, '2', 0}, {0x51, '3', 0}, {0x4B, '4', 0}, {0x4C, '5', 0},
    {0x4D, '6', 0}, {0x47, '7', 0}, {0x48, '8', 0}, {0x49, '9', 0}, {0x52, '0', 0},
    {0x53, '.', 0},       // keypad: digits with Num Lock on, cursor keys without
    {0x56, '\\', '|'},    // the ISO key beside left Shift
};
constexpr int last_usage = first_usage + static_cast<int>(sizeof pc_keys / sizeof pc_keys[0]) - 1;
static_assert(last_usage == SDL_SCANCODE_NONUSBACKSLASH);

bool is_modifier(SDL_Scancode scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_MODE:
    case SDL_SCANCODE_CAPSLOCK: case SDL_SCANCODE_NUMLOCKCLEAR: case SDL_SCANCODE_SCROLLLOCK:
        return true;
    default:
        return false;
    }
}

bool is_keypad_digit(SDL_Scancode scancode)
{
    return scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_PERIOD;
}

}  // namespace

KeyDecision decide_key(SDL_Scancode scancode, uint16_t modifiers, bool repeat)
{
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    if (scancode == SDL_SCANCODE_F11 || (alt && enter)) {
        return {repeat ? KeyUse::ignore : KeyUse::toggle_fullscreen, 0};
    }
    if (is_modifier(scancode)) {
        return {KeyUse::ignore, 0};
    }
    if (scancode < first_usage || scancode > last_usage) {
        return {KeyUse::press, 0};
    }
    const PcKey& key = pc_keys[scancode - first_usage];
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool caps = (modifiers & KMOD_CAPS) != 0;
    const bool letter = scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z;
    char c = (shift != (letter && caps)) ? key.shifted : key.plain;
    if (is_keypad_digit(scancode)) {
        c = (modifiers & KMOD_NUM) != 0 && !shift ? key.plain : 0;
    }
    if (alt) {
        c = 0;  // Alt+key: the scan code alone
    } else if ((modifiers & KMOD_CTRL) != 0 && letter) {
        c = static_cast<char>(key.plain & 0x1F);  // Ctrl+A is 1 ... Ctrl+Z is 26
    }
    const uint16_t code =
        static_cast<uint16_t>((key.scan << 8) | static_cast<uint8_t>(c));
    return {KeyUse::press, code};
}

}  // namespace window
