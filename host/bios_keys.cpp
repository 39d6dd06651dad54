#include "host/bios_keys.hpp"

namespace bios_keys {
namespace {

struct PcKey {
    uint8_t scan;
    char plain;    // character without Shift (0: none)
    char shifted;  // with Shift
};

// USB HID usages of the keyboard page.
constexpr int usage_a = 4;
constexpr int usage_z = 29;
constexpr int usage_caps_lock = 57;
constexpr int usage_scroll_lock = 71;
constexpr int usage_num_lock = 83;
constexpr int usage_keypad_1 = 89;
constexpr int usage_keypad_period = 99;
constexpr int usage_non_us_backslash = 100;
constexpr int usage_left_ctrl = 224;
constexpr int usage_right_gui = 231;

// PC/AT scan codes and US-layout characters by usage, from A (4) to the key beside left Shift on
// ISO keyboards (100).
constexpr int first_usage = usage_a;
// clang-format off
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
// clang-format on
constexpr int last_usage = first_usage + static_cast<int>(sizeof pc_keys / sizeof pc_keys[0]) - 1;
static_assert(last_usage == usage_non_us_backslash);

}  // namespace

bool is_modifier(int usage)
{
    return usage == usage_caps_lock || usage == usage_scroll_lock || usage == usage_num_lock ||
           (usage >= usage_left_ctrl && usage <= usage_right_gui);
}

uint16_t code(int usage, Modifiers modifiers)
{
    if (usage < first_usage || usage > last_usage) {
        return 0;
    }
    const PcKey& key = pc_keys[usage - first_usage];
    const bool letter = usage >= usage_a && usage <= usage_z;
    char c = (modifiers.shift != (letter && modifiers.caps_lock)) ? key.shifted : key.plain;
    if (usage >= usage_keypad_1 && usage <= usage_keypad_period) {
        c = modifiers.num_lock && !modifiers.shift ? key.plain : 0;
    }
    if (modifiers.alt) {
        c = 0;  // Alt+key: the scan code alone
    } else if (modifiers.ctrl && letter) {
        c = static_cast<char>(key.plain & 0x1F);  // Ctrl+A is 1 ... Ctrl+Z is 26
    }
    return static_cast<uint16_t>((key.scan << 8) | static_cast<uint8_t>(c));
}

}  // namespace bios_keys
