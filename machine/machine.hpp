// The complete list of what the demo does to the PC it runs on. Each program links exactly one
// implementation: machine/model (a software PC) or machine/dos (the real hardware).
//
// Freestanding: nothing here needs a library. Offsets are 16-bit, so no store can leave the
// 64 KiB video memory window at segment 0xA000. The demo never reads video memory.
#pragma once

#include <stdint.h>

// BIOS video service, int 10h function 00h: set video mode.
void bios_set_mode(uint8_t mode);

// Port output. A 16-bit output to an index port writes the index (low byte) and the data
// (high byte) at once.
void port_out8(uint16_t port, uint8_t value);
void port_out16(uint16_t port, uint16_t value);

// Port input, 8-bit.
uint8_t port_in8(uint16_t port);

// Stores into the video memory window. A 16-bit store puts the low byte at offset and the high
// byte at offset + 1 (wrapping within the window). The block fills are the fast form of `count`
// consecutive stores ascending from offset: bytes for vram_fill8, 16-bit words for vram_fill16.
void vram_store8(uint16_t offset, uint8_t value);
void vram_store16(uint16_t offset, uint16_t value);
void vram_fill8(uint16_t offset, uint8_t value, uint16_t count);
void vram_fill16(uint16_t offset, uint16_t value, uint16_t count);

// Keyboard status (DOS int 21h function 0Bh): is a key waiting? The key is never taken.
bool key_waiting();

// Console text output at the text cursor, formatted with `format` and no arguments ("%%" is a
// percent sign; the demo's text holds no conversion). A line feed moves the cursor down one row
// and keeps its column. Returns the number of characters written.
int console_print(const char* format);
