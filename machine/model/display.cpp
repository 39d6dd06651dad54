// The display: what the CRT controller fetches for a frame, the mode's timing and Input Status 1,
// the start address latched at each retrace start and the frame handed to the host then.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "machine/model/state.hpp"
#include "machine/vga_ports.hpp"

namespace model {

bool shows_graphics(uint8_t gc_misc_value)
{
    return (gc_misc_value & gc_misc_graphics) != 0;
}

unsigned address_shift(uint8_t underline, uint8_t mode_control)
{
    if ((underline & underline_double_word) != 0) {
        return 2;
    }
    return (mode_control & mode_control_byte) != 0 ? 0 : 1;
}

unsigned row_positions(uint8_t offset, unsigned shift)
{
    return (2u * offset) << shift;  // the counter advances twice the Offset a row
}

namespace {

unsigned current_shift()
{
    return address_shift(m.crtc[crtc_underline], m.crtc[crtc_mode_control]);
}

// Whether the display fetches the 64,000 indices from `start` as one straight run of video
// memory (byte addressing, 80 fetches a row, no wrap at the window's end).
bool straight_run(uint16_t start)
{
    return shows_graphics(m.gc[gc_misc]) && current_shift() == 0 &&
           row_positions(m.crtc[crtc_offset], 0) == fetches_per_row &&
           start + static_cast<uint32_t>(fetches_per_row * screen_height) <= positions;
}

}  // namespace

// The 64,000 indices the CRT controller fetches for a frame starting at `start`.
void render(uint16_t start, uint8_t* out)
{
    if (!shows_graphics(m.gc[gc_misc])) {
        // Alphanumeric modes: the character generator is not modelled; the picture is blank.
        std::memset(out, 0, frame_pixels);
        return;
    }
    // The memory address is the character counter shifted by the addressing mode.
    const unsigned shift = current_shift();
    const uint32_t pitch = row_positions(m.crtc[crtc_offset], 0);  // counter units per row
    const uint8_t* vram = bytes();
    if (straight_run(start)) {
        std::memcpy(out, vram + 4u * start, frame_pixels);
        return;
    }
    for (int y = 0; y < screen_height; ++y) {
        const uint32_t row = start + static_cast<uint32_t>(y) * pitch;
        for (int i = 0; i < fetches_per_row; ++i) {
            const uint32_t counter = (row + static_cast<uint32_t>(i)) & 0xFFFFu;
            const uint32_t address = (counter << shift) & 0xFFFFu;
            std::memcpy(out, vram + 4u * address, 4);
            out += 4;
        }
    }
}

namespace {

// ---- Timing

uint64_t retraces_by(uint64_t t)
{
    return t < retrace_start_dot ? 0 : (t - retrace_start_dot) / dots_per_frame + 1;
}

// The first time after t at which the retrace bit flips.
uint64_t next_change(uint64_t t)
{
    const uint64_t phase = t % dots_per_frame;
    const uint64_t base = t - phase;
    if (phase < retrace_start_dot) {
        return base + retrace_start_dot;
    }
    if (phase < retrace_start_dot + retrace_dots) {
        return base + retrace_start_dot + retrace_dots;
    }
    return base + dots_per_frame + retrace_start_dot;
}

// Brings the display up to time t: at the newest retrace start passed since the last look,
// latch the start address and hand the host that frame (older ones are counted, not shown).
void observe(uint64_t t)
{
    m.last_time = std::max(m.last_time, t);
    const uint64_t n = retraces_by(t);
    if (n <= m.retraces) {
        return;
    }
    m.retraces = n;
    m.latched_start =
        static_cast<uint16_t>((m.crtc[crtc_start_high] << 8) | m.crtc[crtc_start_low]);
    m.frame_decoded = false;
    if (m.host_is_null) {
        return;
    }
    const Frame frame{n - 1, (n - 1) * dots_per_frame + retrace_start_dot, m.dac, m.latched_start};
    m.host->on_frame(frame);
}

// The picture latched at the last retrace: a view straight into video memory where the display
// fetches one straight run, otherwise decoded once into the frame buffer.
const uint8_t* latched_pixels()
{
    if (!m.frame_decoded) {
        if (straight_run(m.latched_start)) {
            m.frame_view = bytes() + 4u * m.latched_start;
        } else {
            render(m.latched_start, m.frame);
            m.frame_view = m.frame;
        }
        m.frame_decoded = true;
    }
    return m.frame_view;
}

}  // namespace

uint64_t observe_now()
{
    const uint64_t t = m.host->now();
    observe(t);
    return t;
}

// Input Status 1. A poll that would read what the previous one read blocks until the retrace
// bit next flips and reads the flipped state, so a wait loop costs a few reads per frame.
uint8_t read_input_status()
{
    m.attr_data_next = false;
    const uint64_t t = observe_now();
    bool retrace = in_retrace(t);
    if (m.polled && retrace == m.last_retrace) {
        const uint64_t change = next_change(t);
        uint64_t later = t;
        while (later < change) {
            m.host->wait_until(change);
            later = observe_now();
        }
        // A host that overslept still reads the state the flip produced.
        retrace = !retrace;
    }
    m.polled = true;
    m.last_retrace = retrace;
    return retrace ? retrace_bit : 0x00;
}

const uint8_t* Frame::pixels() const
{
    return latched_pixels();
}

}  // namespace model
