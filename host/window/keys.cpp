/*
 * Sorts a key press by precedence: the host's own combinations first, then lone modifiers, and
 * whatever remains becomes a BIOS code for the PC. It keeps no state, so the answer depends on the
 * arguments alone.
 */
#include "host/window/keys.hpp"

#include "host/bios_keys.hpp"

namespace window {
namespace {

// SDL's Mode key (AltGr on some systems) is a modifier too; it has no USB usage of its own.
bool is_modifier(SDL_Scancode scancode)
{
    return bios_keys::is_modifier(scancode) || scancode == SDL_SCANCODE_MODE;
}

}  // namespace

KeyDecision decide_key(SDL_Scancode scancode, uint16_t modifiers, bool repeat)
{
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    KeyUse host = KeyUse::press;
    if (scancode == SDL_SCANCODE_F11 || (alt && enter)) {
        host = KeyUse::toggle_fullscreen;
    } else if (ctrl && scancode == SDL_SCANCODE_F5) {
        // Alt is tested inside the Ctrl+F5 case, so Ctrl+Alt+F5 records instead of also saving a
        // picture.
        host = alt ? KeyUse::toggle_recording : KeyUse::save_picture;
    } else if (ctrl && scancode == SDL_SCANCODE_F6) {
        host = KeyUse::toggle_recording;
    } else if (alt && scancode == SDL_SCANCODE_PAUSE) {
        host = KeyUse::toggle_pause;
    }
    if (host != KeyUse::press) {
        // Holding F11 toggles once: its repeats turn into ignore, not press, and so stay away from
        // the PC too. Repeats of ordinary keys go on below as presses.
        return {repeat ? KeyUse::ignore : host, 0};
    }
    if (is_modifier(scancode)) {
        return {KeyUse::ignore, 0};
    }
    bios_keys::Modifiers held;
    held.shift = (modifiers & KMOD_SHIFT) != 0;
    held.ctrl = ctrl;
    held.alt = alt;
    held.caps_lock = (modifiers & KMOD_CAPS) != 0;
    held.num_lock = (modifiers & KMOD_NUM) != 0;
    return {KeyUse::press, bios_keys::code(scancode, held)};
}

}  // namespace window
