// The display: planar unchained 320x200x256 with two pages, page flip, retrace wait, palette,
// background.
#pragma once

#include <stdint.h>

#include "machine/vga_ports.hpp"

// Offset of the page being drawn: one of page_offsets.
extern uint16_t draw_page;

// The other of the two pages.
constexpr uint16_t other_page(uint16_t page)
{
    return static_cast<uint16_t>(page ^ (page_offsets[0] ^ page_offsets[1]));
}

void set_unchained_mode();
void set_text_mode();
void show_page(uint16_t page);
void wait_retrace();
void clear_page(uint16_t page);

void set_dac_color(uint8_t entry, uint8_t red, uint8_t green, uint8_t blue);
void init_palette();
void fill_background(uint16_t page, uint8_t base);
