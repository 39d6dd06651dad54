// Pictures of video memory, and a pixel and a palette entry in words.
#include "inspector/pictures.hpp"

#include <cstring>

#include "inspector/format.hpp"

namespace inspector {
namespace {

// Turns video memory into linear pictures of palette indices, and puts one pixel or palette entry
// into words. Everything rests on one layout: plane k of byte position p is at index 4p + k.
// Masking with positions - 1 wraps a position back to the window's start, which works only while
// the count is a power of two.
constexpr uint32_t positions = model::byte_positions;

}  // namespace

PixelPlace place(uint16_t page, int x, int y)
{
    // The cast wraps the sum at 64 KiB. On page 0, x 203 and y 117 give 9360 + 50 = 9410, plane 3.
    const auto position = static_cast<uint16_t>(page + y * row_bytes + x / model::plane_count);
    return PixelPlace{position, x % model::plane_count};
}

void page_picture(const uint8_t* vram, uint16_t page, uint8_t* out)
{
    // Each position holds its four planes in pixel order, so a page that stays inside the window
    // is one straight copy: 4000h + 16,000 = 32,384 fits.
    if (page + page_positions <= positions) {
        std::memcpy(out, vram + 4u * page, model::frame_pixels);
        return;
    }
    for (uint32_t i = 0; i < page_positions; ++i) {
        std::memcpy(out + 4u * i, vram + 4u * ((page + i) & (positions - 1)), 4);
    }
}

void plane_picture(const uint8_t* vram, uint16_t page, int plane, uint8_t* out)
{
    for (uint32_t i = 0; i < page_positions; ++i) {
        out[i] = vram[4u * ((page + i) & (positions - 1)) + static_cast<uint32_t>(plane)];
    }
}

int page_of(uint16_t position)
{
    for (int i = 0; i < 2; ++i) {
        if (position >= page_offsets[i] &&
            static_cast<uint32_t>(position - page_offsets[i]) < page_positions) {
            return i;
        }
    }
    // A position past a page's last row and outside the other page belongs to neither.
    return -1;
}

std::string page_name(int page)
{
    return "page " + hex_h(page_offsets[page == 0 ? 0 : 1], 4);
}

bool in_graphics_mode()
{
    return model::shows_graphics(model::gc_reg(gc_misc));
}

std::string pixel_words(const uint8_t* vram, const model::DacEntry* dac, int page, int x, int y)
{
    const uint16_t start = page_offsets[page == 0 ? 0 : 1];
    const PixelPlace p = place(start, x, y);
    const uint8_t index = vram[4u * p.position + static_cast<uint32_t>(p.plane)];
    const model::DacEntry& e = dac[index];
    // The cast undoes a wrap past 64 KiB, so row and byte count from the page's start.
    const unsigned rel = static_cast<uint16_t>(p.position - start);
    return "x " + decimal(static_cast<uint64_t>(x)) + ", y " + decimal(static_cast<uint64_t>(y)) +
           ": colour " + decimal(index) + " (red " + decimal(e.r) + ", green " + decimal(e.g) +
           ", blue " + decimal(e.b) + "), plane " + decimal(static_cast<uint64_t>(p.plane)) +
           ", byte " + far_address(p.position) + " (" + hex(p.position, 4) + "; row " +
           decimal(rel / row_bytes) + ", byte " + decimal(rel % row_bytes) + " of " +
           page_name(page) + ")";
}

std::string entry_words(unsigned index, model::DacEntry levels, Rgb shown)
{
    return "entry " + decimal(index) + " (" + hex_h(index, 2) + "): red " + decimal(levels.r) +
           ", green " + decimal(levels.g) + ", blue " + decimal(levels.b) + " of " +
           decimal(dac_component_bits) + "; shown as #" + hex(shown.r, 2) + hex(shown.g, 2) +
           hex(shown.b, 2);
}

}  // namespace inspector
