// The software PC: a VGA adapter (sequencer, CRT controller, graphics and attribute controllers,
// DAC, 256 KiB of planar memory, Input Status 1 timing), the BIOS mode set, a keyboard buffer
// and a text console, behind machine/machine.hpp.
//
// Video memory is one 32-bit word per byte position with plane k in byte k of the word's memory
// (index 4p + k of the byte view). A store that reaches all four planes is one word store of the
// byte repeated, and a page in byte addressing is a straight run of bytes in screen order.
#include <algorithm>
#include <array>
#include <cstring>

#include "machine/machine.hpp"
#include "machine/model/pc.hpp"

namespace model {
namespace {

constexpr uint32_t positions = 65'536;

// Register indices the model decodes.
constexpr uint8_t seq_map_mask = 0x02;
constexpr uint8_t seq_memory_mode = 0x04;
constexpr uint8_t crtc_start_high = 0x0C;
constexpr uint8_t crtc_start_low = 0x0D;
constexpr uint8_t crtc_cursor_high = 0x0E;
constexpr uint8_t crtc_cursor_low = 0x0F;
constexpr uint8_t crtc_offset = 0x13;
constexpr uint8_t crtc_underline = 0x14;
constexpr uint8_t crtc_mode_control = 0x17;
constexpr uint8_t gc_misc = 0x06;

constexpr uint8_t memory_mode_odd_even_off = 0x04;
constexpr uint8_t memory_mode_chain4 = 0x08;
constexpr uint8_t underline_double_word = 0x40;
constexpr uint8_t mode_control_byte = 0x40;
constexpr uint8_t gc_misc_graphics = 0x01;
constexpr uint8_t status_retrace = 0x08;

constexpr int fetches_per_row = 80;  // four pixels per fetch, 320 per row

// How a host store picks planes and position, from the sequencer's Memory Mode.
enum class StoreMode : uint8_t { planar, chain4, odd_even };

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

// The host a machine without one runs on: a virtual clock that jumps to each wait's end.
class NullHost final : public Host {
public:
    uint64_t time = 0;
    uint64_t now() override { return time; }
    void wait_until(uint64_t t) override { time = std::max(time, t); }
    void on_frame(const Frame&) override {}
};

struct Machine {
    alignas(64) uint32_t planes[positions];  // byte position p: plane k in byte k of memory
    uint8_t seq[256];
    uint8_t crtc[256];
    uint8_t gc[256];
    uint8_t attr[32];
    uint8_t seq_index;
    uint8_t crtc_index;
    uint8_t gc_index;
    uint8_t attr_index;
    bool attr_data_next;  // the attribute controller's index/data flip-flop
    uint8_t misc_output;

    // Decoded from the sequencer on every write to it.
    StoreMode store_mode;
    uint8_t map_mask;
    uint32_t plane_bytes;  // 0xFF in each byte whose plane the Map Mask enables

    DacEntry dac[256];
    uint8_t dac_write_index;
    uint8_t dac_write_step;  // 0, 1, 2: red, green, blue of the entry being written
    uint8_t dac_latch[2];
    uint8_t dac_read_index;
    uint8_t dac_read_step;
    uint8_t dac_state;  // as port 0x3C7 reads: 0x00 writing, 0x03 reading
    uint8_t dac_pixel_mask;

    uint8_t mode;
    uint16_t latched_start;
    uint64_t retraces;   // retrace starts processed
    uint64_t last_time;  // latest clock value seen
    bool polled;         // Input Status 1 has been read since reset
    bool last_retrace;   // its retrace bit at that read

    char text[text_rows][text_cols];
    int cursor_row;
    int cursor_col;

    uint16_t keys[key_buffer_size];
    int key_head;
    int key_count;

    Host* host;
    bool host_is_null;
    Trace* trace;

    bool frame_decoded;            // frame_view is the picture latched at the last retrace
    const uint8_t* frame_view;     // into video memory, or into frame
    alignas(4096) uint8_t frame[frame_pixels];
};

Machine m;
NullHost null_host;

uint8_t* bytes()
{
    return reinterpret_cast<uint8_t*>(m.planes);
}

// ---- Trace ----------------------------------------------------------------------------------

[[gnu::noinline, gnu::cold]] void emit(Event::Kind kind, uint16_t where, uint16_t value,
                                       uint16_t count = 0)
{
    m.trace->on_event(Event{kind, where, value, count, m.map_mask});
}

// With no trace set, recording costs one predictable branch.
#define MODEL_TRACE(...)                              \
    do {                                              \
        if (model::m.trace != nullptr) [[unlikely]] { \
            model::emit(__VA_ARGS__);                 \
        }                                             \
    } while (0)

// ---- Host stores ----------------------------------------------------------------------------

constexpr uint32_t repeat4(uint8_t v)
{
    return v * 0x0101'0101u;
}

// The byte lanes of a planes word that each Map Mask enables, in memory order (the builtin: the
// libc++ of the WebAssembly build has no std::bit_cast).
constexpr std::array<uint32_t, 16> plane_lanes = [] {
    std::array<uint32_t, 16> t{};
    for (unsigned mask = 0; mask < 16; ++mask) {
        std::array<uint8_t, 4> lanes{};
        for (unsigned k = 0; k < 4; ++k) {
            lanes[k] = ((mask >> k) & 1) != 0 ? 0xFF : 0x00;
        }
        t[mask] = __builtin_bit_cast(uint32_t, lanes);
    }
    return t;
}();

void decode_sequencer()
{
    const uint8_t memory_mode = m.seq[seq_memory_mode];
    if ((memory_mode & memory_mode_chain4) != 0) {
        m.store_mode = StoreMode::chain4;
    } else if ((memory_mode & memory_mode_odd_even_off) == 0) {
        m.store_mode = StoreMode::odd_even;
    } else {
        m.store_mode = StoreMode::planar;
    }
    m.map_mask = m.seq[seq_map_mask] & 0x0F;
    m.plane_bytes = plane_lanes[m.map_mask];
}

// One byte store at a window address, decoded by the Memory Mode and gated by the Map Mask.
inline void put_byte(uint16_t address, uint8_t value)
{
    switch (m.store_mode) {
        case StoreMode::planar: {
            uint32_t& word = m.planes[address];
            word = (word & ~m.plane_bytes) | (repeat4(value) & m.plane_bytes);
            break;
        }
        case StoreMode::chain4: {
            // Plane by the low two address bits, at the position with them cleared.
            const unsigned plane = address & 3u;
            if (((m.map_mask >> plane) & 1) != 0) {
                bytes()[4u * (address & ~3u) + plane] = value;
            }
            break;
        }
        case StoreMode::odd_even: {
            // Even addresses reach planes 0 and 2, odd ones planes 1 and 3, at the even position.
            const unsigned plane = address & 1u;
            uint8_t* at = bytes() + 4u * (address & ~1u);
            if (((m.map_mask >> plane) & 1) != 0) {
                at[plane] = value;
            }
            if (((m.map_mask >> (plane + 2)) & 1) != 0) {
                at[plane + 2] = value;
            }
            break;
        }
    }
}

// `count` consecutive planar stores from `address` (wrapping at the window's end): `first` at
// the first, third, ... position and `second` at the second, fourth, ... one.
void fill_planar(uint16_t address, uint32_t count, uint8_t first, uint8_t second)
{
    const uint32_t mask = m.plane_bytes;
    if (first == second && mask == 0xFFFF'FFFFu) {
        // All planes, one byte: a plain word fill, in runs up to the end of the window.
        const uint32_t pattern = repeat4(first);
        uint32_t at = address;
        while (count != 0) {
            const uint32_t run = std::min(count, positions - at);
            std::fill_n(m.planes + at, run, pattern);
            count -= run;
            at = (at + run) & (positions - 1);
        }
        return;
    }
    const uint32_t keep = ~mask;
    const uint32_t p0 = repeat4(first) & mask;
    const uint32_t p1 = repeat4(second) & mask;
    uint16_t at = address;
    for (uint32_t i = 0; i + 1 < count; i += 2) {
        m.planes[at] = (m.planes[at] & keep) | p0;
        at = static_cast<uint16_t>(at + 1);
        m.planes[at] = (m.planes[at] & keep) | p1;
        at = static_cast<uint16_t>(at + 1);
    }
    if ((count & 1) != 0) {
        m.planes[at] = (m.planes[at] & keep) | p0;
    }
}

// ---- Display ----------------------------------------------------------------------------------

// Whether the display fetches the 64,000 indices from `start` as one straight run of video
// memory (byte addressing, 80 fetches a row, no wrap at the window's end).
bool straight_run(uint16_t start)
{
    return (m.gc[gc_misc] & gc_misc_graphics) != 0 &&
           (m.crtc[crtc_underline] & underline_double_word) == 0 &&
           (m.crtc[crtc_mode_control] & mode_control_byte) != 0 &&
           2u * m.crtc[crtc_offset] == fetches_per_row &&
           start + static_cast<uint32_t>(fetches_per_row * screen_height) <= positions;
}

// The 64,000 indices the CRT controller fetches for a frame starting at `start`.
void render(uint16_t start, uint8_t* out)
{
    if ((m.gc[gc_misc] & gc_misc_graphics) == 0) {
        // Alphanumeric modes: the character generator is not modelled; the picture is blank.
        std::memset(out, 0, frame_pixels);
        return;
    }
    // The memory address is the character counter shifted by the addressing mode.
    unsigned shift = 1;  // word mode
    if ((m.crtc[crtc_underline] & underline_double_word) != 0) {
        shift = 2;
    } else if ((m.crtc[crtc_mode_control] & mode_control_byte) != 0) {
        shift = 0;
    }
    const uint32_t pitch = 2u * m.crtc[crtc_offset];  // counter units per row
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

// ---- Timing -----------------------------------------------------------------------------------

uint64_t retraces_by(uint64_t t)
{
    return t < retrace_start_dot ? 0 : (t - retrace_start_dot) / dots_per_frame + 1;
}

bool in_retrace(uint64_t t)
{
    const uint64_t phase = t % dots_per_frame;
    return phase >= retrace_start_dot && phase < retrace_start_dot + retrace_dots;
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
    const Frame frame{n - 1, (n - 1) * dots_per_frame + retrace_start_dot, m.dac,
                      m.latched_start};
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
    return retrace ? status_retrace : 0x00;
}

// ---- Ports ------------------------------------------------------------------------------------

void write_dac(uint8_t value)
{
    value &= 0x3F;
    if (m.dac_write_step < 2) {
        m.dac_latch[m.dac_write_step++] = value;
        return;
    }
    m.dac[m.dac_write_index] = DacEntry{m.dac_latch[0], m.dac_latch[1], value};
    m.dac_write_step = 0;
    ++m.dac_write_index;
}

uint8_t read_dac()
{
    const DacEntry& e = m.dac[m.dac_read_index];
    const uint8_t value = m.dac_read_step == 0 ? e.r : m.dac_read_step == 1 ? e.g : e.b;
    if (++m.dac_read_step == 3) {
        m.dac_read_step = 0;
        ++m.dac_read_index;
    }
    return value;
}

void out(uint16_t port, uint8_t value)
{
    switch (port) {
        case 0x3C0:
            if (m.attr_data_next) {
                m.attr[m.attr_index & 0x1F] = value;
            } else {
                m.attr_index = value & 0x3F;
            }
            m.attr_data_next = !m.attr_data_next;
            break;
        case 0x3C2:
            m.misc_output = value;
            break;
        case 0x3C4:
            m.seq_index = value;
            break;
        case 0x3C5:
            m.seq[m.seq_index] = value;
            decode_sequencer();
            break;
        case 0x3C6:
            m.dac_pixel_mask = value;
            break;
        case 0x3C7:
            m.dac_read_index = value;
            m.dac_read_step = 0;
            m.dac_state = 0x03;
            break;
        case 0x3C8:
            m.dac_write_index = value;
            m.dac_write_step = 0;
            m.dac_state = 0x00;
            break;
        case 0x3C9:
            write_dac(value);
            break;
        case 0x3CE:
            m.gc_index = value;
            break;
        case 0x3CF:
            m.gc[m.gc_index] = value;
            break;
        case 0x3D4:
            m.crtc_index = value;
            break;
        case 0x3D5:
            if (m.crtc_index == crtc_start_high || m.crtc_index == crtc_start_low) {
                // A retrace that has already begun latched the old address.
                observe_now();
            }
            m.crtc[m.crtc_index] = value;
            break;
        default:
            break;  // nothing else is attached
    }
}

uint8_t in(uint16_t port)
{
    switch (port) {
        case 0x3C0:
            return m.attr_index;
        case 0x3C1:
            return m.attr[m.attr_index & 0x1F];
        case 0x3C4:
            return m.seq_index;
        case 0x3C5:
            return m.seq[m.seq_index];
        case 0x3C6:
            return m.dac_pixel_mask;
        case 0x3C7:
            return m.dac_state;
        case 0x3C8:
            return m.dac_write_index;
        case 0x3C9:
            return read_dac();
        case 0x3CC:
            return m.misc_output;
        case 0x3CE:
            return m.gc_index;
        case 0x3CF:
            return m.gc[m.gc_index];
        case 0x3D4:
            return m.crtc_index;
        case 0x3D5:
            return m.crtc[m.crtc_index];
        case 0x3DA:
            return read_input_status();
        default:
            return 0xFF;  // an open bus
    }
}

// ---- BIOS video service -----------------------------------------------------------------------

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

void clear_text()
{
    std::memset(m.text, ' ', sizeof m.text);
    move_cursor(0, 0);
}

// Bit 7 of the mode number keeps video memory as it is.
void set_mode(uint8_t number)
{
    const uint8_t mode = number & 0x7F;
    const bool clear = (number & 0x80) == 0;
    m.mode = mode;
    if (mode == 0x13) {
        load_registers(mode_13_regs);
        load_graphics_palette();
        if (clear) {
            // The BIOS clears the 64 KiB window as chain-4 maps it: every plane of every fourth
            // position. The other positions keep what they held.
            for (uint32_t p = 0; p < positions; p += 4) {
                m.planes[p] = 0;
            }
        }
    } else if (mode == 0x03) {
        load_registers(mode_03_regs);
        load_text_palette();
    }
    if (clear) {
        std::memset(m.text, ' ', sizeof m.text);
    }
    move_cursor(0, 0);
}

// ---- Console ----------------------------------------------------------------------------------

void scroll_if_below()
{
    if (m.cursor_row < text_rows) {
        return;
    }
    std::memmove(m.text[0], m.text[1], sizeof m.text - sizeof m.text[0]);
    std::memset(m.text[text_rows - 1], ' ', sizeof m.text[0]);
    m.cursor_row = text_rows - 1;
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

}  // namespace

// ---- Host-facing interface ----------------------------------------------------------------------

void reset(Host* host)
{
    Trace* const trace = m.trace;
    std::memset(&m, 0, sizeof m);
    m.trace = trace;
    null_host.time = 0;
    set_host(host);
    load_registers(mode_03_regs);
    load_text_palette();
    m.mode = 0x03;
    clear_text();
}

void set_host(Host* host)
{
    if (host == nullptr) {
        null_host.time = m.last_time;
        m.host = &null_host;
        m.host_is_null = true;
    } else {
        m.host = host;
        m.host_is_null = false;
    }
}

void press_key(uint16_t code)
{
    if (m.key_count == key_buffer_size) {
        return;
    }
    m.keys[(m.key_head + m.key_count) % key_buffer_size] = code;
    ++m.key_count;
}

bool key_buffered()
{
    return m.key_count != 0;
}
uint16_t peek_key()
{
    return m.key_count != 0 ? m.keys[m.key_head] : 0;
}

uint16_t take_key()
{
    if (m.key_count == 0) {
        return 0;
    }
    const uint16_t code = m.keys[m.key_head];
    m.key_head = (m.key_head + 1) % key_buffer_size;
    --m.key_count;
    return code;
}

void clear_keys()
{
    m.key_head = 0;
    m.key_count = 0;
}

const uint8_t* vram()
{
    return bytes();
}
uint8_t seq_reg(uint8_t index)
{
    return m.seq[index];
}
uint8_t crtc_reg(uint8_t index)
{
    return m.crtc[index];
}
uint8_t gc_reg(uint8_t index)
{
    return m.gc[index];
}
uint8_t attr_reg(uint8_t index)
{
    return m.attr[index & 0x1F];
}
uint8_t video_mode()
{
    return m.mode;
}
const DacEntry* dac()
{
    return m.dac;
}
uint8_t dac_write_index()
{
    return m.dac_write_index;
}
uint16_t latched_start()
{
    return m.latched_start;
}
uint64_t frames_shown()
{
    return m.retraces;
}
void render_shown(uint8_t* out)
{
    render(m.latched_start, out);
}

std::string text_row(int row)
{
    return std::string(m.text[row], text_cols);
}
int cursor_col()
{
    return m.cursor_col;
}
int cursor_row()
{
    return m.cursor_row;
}

void set_trace(Trace* trace)
{
    m.trace = trace;
}

const uint8_t* Frame::pixels() const
{
    return given != nullptr ? given : latched_pixels();
}

}  // namespace model

// ---- machine/machine.hpp ------------------------------------------------------------------------

using model::Event;
using model::m;

void bios_set_mode(uint8_t mode)
{
    MODEL_TRACE(Event::mode_set, 0, mode);
    model::set_mode(mode);
    m.host->on_mode_set(m.mode);
}

void port_out8(uint16_t port, uint8_t value)
{
    MODEL_TRACE(Event::out8, port, value);
    model::out(port, value);
}

void port_out16(uint16_t port, uint16_t value)
{
    MODEL_TRACE(Event::out16, port, value);
    if (port == 0x3C4 && static_cast<uint8_t>(value) == model::seq_map_mask) {
        // The Map Mask, set before nearly every store: only the enabled planes change.
        model::m.seq_index = model::seq_map_mask;
        model::m.seq[model::seq_map_mask] = static_cast<uint8_t>(value >> 8);
        model::m.map_mask = static_cast<uint8_t>((value >> 8) & 0x0F);
        model::m.plane_bytes = model::plane_lanes[model::m.map_mask];
        return;
    }
    model::out(port, static_cast<uint8_t>(value));
    model::out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t port_in8(uint16_t port)
{
    const uint8_t value = model::in(port);
    MODEL_TRACE(Event::in8, port, value);
    return value;
}

void vram_store8(uint16_t offset, uint8_t value)
{
    MODEL_TRACE(Event::store8, offset, value);
    model::put_byte(offset, value);
}

void vram_store16(uint16_t offset, uint16_t value)
{
    MODEL_TRACE(Event::store16, offset, value);
    model::put_byte(offset, static_cast<uint8_t>(value));
    model::put_byte(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void vram_fill8(uint16_t offset, uint8_t value, uint16_t count)
{
    MODEL_TRACE(Event::fill8, offset, value, count);
    if (m.store_mode == model::StoreMode::planar) {
        model::fill_planar(offset, count, value, value);
        return;
    }
    for (uint16_t i = 0; i < count; ++i) {
        model::put_byte(static_cast<uint16_t>(offset + i), value);
    }
}

void vram_fill16(uint16_t offset, uint16_t value, uint16_t count)
{
    MODEL_TRACE(Event::fill16, offset, value, count);
    const auto low = static_cast<uint8_t>(value);
    const auto high = static_cast<uint8_t>(value >> 8);
    if (m.store_mode == model::StoreMode::planar) {
        model::fill_planar(offset, 2u * count, low, high);
        return;
    }
    uint16_t at = offset;
    for (uint32_t i = 0; i < count; ++i) {
        model::put_byte(at, low);
        model::put_byte(static_cast<uint16_t>(at + 1), high);
        at = static_cast<uint16_t>(at + 2);
    }
}

bool key_waiting()
{
    const bool waiting = m.key_count != 0;
    MODEL_TRACE(Event::key_test, 0, waiting ? 1 : 0);
    return waiting;
}

int console_print(const char* format)
{
    std::string text;
    std::size_t length = 0;
    for (const char* p = format; *p != '\0'; ++p, ++length) {
        if (p[0] == '%' && p[1] == '%') {
            ++p;
            ++length;
        }
        text.push_back(*p);
    }
    for (const char c : text) {
        model::teletype(c);
    }
    MODEL_TRACE(Event::console, 0, static_cast<uint16_t>(text.size()),
                static_cast<uint16_t>(length));
    m.host->on_console(text.data(), text.size());
    return static_cast<int>(text.size());
}
