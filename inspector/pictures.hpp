// Pictures of video memory: both pages of the unchained mode, their planes, and a pixel and a
// palette entry named in words.
#pragma once

#include <cstdint>
#include <string>

#include "machine/model/pc.hpp"
#include "machine/vga_ports.hpp"

namespace inspector {

inline constexpr uint32_t page_positions = page_bytes;

// Where pixel (x, y) of the page at byte position `page` lives in the unchained layout: plane
// x mod 4, byte position page + 80y + x / 4 (wrapping within the 64 KiB window).
struct PixelPlace {
    uint16_t position;
    int plane;
};
PixelPlace place(uint16_t page, int x, int y);

// The 64,000 palette indices of the page at `page`, rows in screen order, read from `vram`
// (the model's layout: byte position p, plane k at index 4p + k).
void page_picture(const uint8_t* vram, uint16_t page, uint8_t* out);

// Plane `plane` of that page as an 80x200 picture: byte (c, y) is the byte at position
// page + 80y + c, which holds pixel x = 4c + plane of row y.
void plane_picture(const uint8_t* vram, uint16_t page, int plane, uint8_t* out);

// The index of the page (0 or 1) that holds byte position `position`, or -1 for neither.
int page_of(uint16_t position);
// "page 4000h".
std::string page_name(int page);

// Whether the machine shows graphics or text, as the display decodes its registers.
bool in_graphics_mode();

// Pixel (x, y) of page `page` (0 or 1) in `vram`: "x 203, y 117: colour 140 (red 40, green 0,
// blue 0), plane 3, byte A000:5F12 (5F12; row 117, byte 50 of page 4000h)".
std::string pixel_words(const uint8_t* vram, const model::DacEntry* dac, int page, int x, int y);

// Palette entry `index`, its DAC levels and the colour it is shown as: "entry 160 (0A0h): red
// 40, green 0, blue 0 of 63; shown as #A20000".
struct Rgb {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};
std::string entry_words(unsigned index, model::DacEntry levels, Rgb shown);

}  // namespace inspector
