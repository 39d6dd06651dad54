// The BIOS video service's mode set (the standard register sets and palettes of modes 0x13 and
// 0x03) and its teletype output onto the 80x25 text screen.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "machine/model/state.hpp"
#include "machine/vga_ports.hpp"

namespace model {
namespace {

// The standard register sets of the two modes the BIOS model knows.
struct ModeRegs {
    uint8_t misc_output;
    uint8_t seq[5];
    uint8_t crtc[25];
    uint8_t gc[9];
    uint8_t attr[21];
};

constexpr ModeRegs mode_13_regs = {
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x0E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
     0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
};

constexpr ModeRegs mode_03_regs = {
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
};

// The 16 colours of the EGA set, as 6-bit levels.
constexpr DacEntry ega16[16] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

// Mode 0x13's palette: the EGA colours, a 16-step grey ramp, then nine 24-step colour wheels
// (three intensities by three saturations), then black.
void load_graphics_palette()
{
    std::memcpy(m.dac, ega16, sizeof ega16);
    constexpr uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) {
        m.dac[16 + i] = DacEntry{greys[i], greys[i], greys[i]};
    }
    constexpr uint8_t highs[3] = {63, 28, 16};
    int entry = 32;
    for (const uint8_t high : highs) {
        const uint8_t lows[3] = {0, static_cast<uint8_t>(high / 2),
                                 static_cast<uint8_t>(high * 5 / 7)};
        for (const uint8_t low : lows) {
            // Around the wheel from blue: red rises, blue falls, green rises, red falls, blue
            // rises, green falls; each leg in four steps.
            int level[3] = {low, low, high};  // r, g, b
            constexpr int legs[6][2] = {{0, +1}, {2, -1}, {1, +1}, {0, -1}, {2, +1}, {1, -1}};
            for (const auto& leg : legs) {
                for (int s = 0; s < 4; ++s) {
                    const int span = high - low;
                    const int step =
                        leg[1] > 0 ? low + (span * s + 2) / 4 : high - (span * s + 2) / 4;
                    level[leg[0]] = step;
                    m.dac[entry++] =
                        DacEntry{static_cast<uint8_t>(level[0]), static_cast<uint8_t>(level[1]),
                                 static_cast<uint8_t>(level[2])};
                }
                level[leg[0]] = leg[1] > 0 ? high : low;
            }
        }
    }
    while (entry < 256) {
        m.dac[entry++] = DacEntry{0, 0, 0};
    }
}

// Text modes load the 64 colours the attribute controller can pick: two bits per primary.
void load_text_palette()
{
    for (int i = 0; i < 64; ++i) {
        const auto level = [i](int low_bit, int high_bit) {
            return static_cast<uint8_t>(((i >> high_bit) & 1) * 42 + ((i >> low_bit) & 1) * 21);
        };
        m.dac[i] = DacEntry{level(5, 2), level(4, 1), level(3, 0)};
    }
}

void load_registers(const ModeRegs& regs)
{
    m.misc_output = regs.misc_output;
    std::memcpy(m.seq, regs.seq, sizeof regs.seq);
    std::memcpy(m.crtc, regs.crtc, sizeof regs.crtc);
    std::memcpy(m.gc, regs.gc, sizeof regs.gc);
    std::memcpy(m.attr, regs.attr, sizeof regs.attr);
    m.attr_data_next = false;
    m.dac_pixel_mask = 0xFF;
    m.dac_write_step = 0;
    m.dac_read_step = 0;
    decode_sequencer();
}

void move_cursor(int row, int col)
{
    m.cursor_row = row;
    m.cursor_col = col;
    const unsigned at = static_cast<unsigned>(row * text_cols + col);
    m.crtc[crtc_cursor_high] = static_cast<uint8_t>(at >> 8);
    m.crtc[crtc_cursor_low] = static_cast<uint8_t>(at);
}

void scroll_if_below()
{
    if (m.cursor_row < text_rows) {
        return;
    }
    std::memmove(m.text[0], m.text[1], sizeof m.text - sizeof m.text[0]);
    std::memset(m.text[text_rows - 1], ' ', sizeof m.text[0]);
    m.cursor_row = text_rows - 1;
}

}  // namespace

void set_mode(uint8_t number)
{
    const uint8_t mode = number & static_cast<uint8_t>(~video_mode_keep_memory);
    const bool clear = (number & video_mode_keep_memory) == 0;
    m.mode = mode;
    if (mode == video_mode_320x200) {
        load_registers(mode_13_regs);
        load_graphics_palette();
        if (clear) {
            clear_chained_window();
        }
    } else if (mode == video_mode_text) {
        load_registers(mode_03_regs);
        load_text_palette();
    }
    if (clear) {
        std::memset(m.text, ' ', sizeof m.text);
    }
    move_cursor(0, 0);
}

// The BIOS teletype output of one character.
void teletype(char c)
{
    int row = m.cursor_row;
    int col = m.cursor_col;
    switch (c) {
        case '\n':
            ++row;
            break;
        case '\r':
            col = 0;
            break;
        case '\b':
            col = std::max(col - 1, 0);
            break;
        case '\a':
            break;
        default:
            m.text[row][col] = c;
            if (++col == text_cols) {
                col = 0;
                ++row;
            }
            break;
    }
    m.cursor_row = row;
    m.cursor_col = col;
    scroll_if_below();
    move_cursor(m.cursor_row, m.cursor_col);
}

}  // namespace model
