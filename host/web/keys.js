// Keys of the browser as the PC's keyboard names them: KeyboardEvent.code to the USB HID usage
// that host/bios_keys maps to a BIOS code, and the modifier bits that web_press_key takes.

export const usages = {
  Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46,
  BracketLeft: 47, BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53,
  Comma: 54, Period: 55, Slash: 56, CapsLock: 57, PrintScreen: 70, ScrollLock: 71, Pause: 72,
  Insert: 73, Home: 74, PageUp: 75, Delete: 76, End: 77, PageDown: 78, ArrowRight: 79,
  ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82, NumLock: 83, NumpadDivide: 84,
  NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88, Numpad0: 98,
  NumpadDecimal: 99, IntlBackslash: 100, ControlLeft: 224, ShiftLeft: 225, AltLeft: 226,
  MetaLeft: 227, OSLeft: 227, ControlRight: 228, ShiftRight: 229, AltRight: 230,
  MetaRight: 231, OSRight: 231,
};
for (let i = 0; i < 26; ++i) usages['Key' + String.fromCharCode(65 + i)] = 4 + i;
for (let i = 1; i <= 9; ++i) usages['Digit' + i] = 29 + i;
usages.Digit0 = 39;
for (let i = 1; i <= 12; ++i) usages['F' + i] = 57 + i;
for (let i = 1; i <= 9; ++i) usages['Numpad' + i] = 88 + i;

// 1 Shift, 2 Ctrl, 4 Alt, 8 Caps Lock on, 16 Num Lock on.
export function modifierBits(event) {
  return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
      (event.getModifierState('CapsLock') ? 8 : 0) | (event.getModifierState('NumLock') ? 16 : 0);
}
