// The software PC's host-facing side: what a host (window, headless) and the tests see of the
// model behind machine/machine.hpp. The demo never includes this.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace model {

// Timing of the 320x200 (400-line) 70 Hz mode, in dot clocks of 25.175 MHz.
inline constexpr uint64_t dot_clock_hz = 25'175'000;
inline constexpr uint64_t dots_per_line = 800;
inline constexpr uint64_t lines_per_frame = 449;
inline constexpr uint64_t dots_per_frame = dots_per_line * lines_per_frame;  // 14.268 ms
inline constexpr uint64_t retrace_start_line = 412;
inline constexpr uint64_t retrace_lines = 2;  // about 63.6 us
inline constexpr uint64_t retrace_start_dot = retrace_start_line * dots_per_line;
inline constexpr uint64_t retrace_dots = retrace_lines * dots_per_line;

// Whether dot clock t falls inside a vertical retrace.
constexpr bool in_retrace(uint64_t t)
{
    const uint64_t phase = t % dots_per_frame;
    return phase >= retrace_start_dot && phase < retrace_start_dot + retrace_dots;
}

inline constexpr int screen_width = 320;
inline constexpr int screen_height = 200;
inline constexpr std::size_t frame_pixels = std::size_t{screen_width} * screen_height;

// Video memory: the 64 KiB window's byte positions, each one byte in each of four planes.
inline constexpr uint32_t byte_positions = 65'536;
inline constexpr int plane_count = 4;
inline constexpr std::size_t vram_bytes = std::size_t{plane_count} * byte_positions;  // 256 KiB

// ---- Decodes: how the adapter's registers turn into where stores land and what the display
// fetches. The model decodes with these and nothing else, so a host that follows a recording
// with them (the inspector's replay) decodes as the model does.

// How a host store picks planes and position, from the sequencer's Memory Mode: planar
// (unchained), chain-4 (the low two address bits pick the plane) or odd/even.
enum class StoreMode : uint8_t { planar, chain4, odd_even };
StoreMode store_mode(uint8_t memory_mode);

// Where one byte stored at window address `address` lands: its byte position and the planes
// (bit k: plane k) it reaches, under `mode` and the Map Mask `map_mask`.
struct StoreReach {
    uint16_t position;
    uint8_t planes;
};
constexpr StoreReach store_reach(StoreMode mode, uint8_t map_mask, uint16_t address)
{
    switch (mode) {
        case StoreMode::chain4: {
            // Plane by the low two address bits, at the position with them cleared.
            const unsigned plane = address & 3u;
            return {static_cast<uint16_t>(address & ~3u),
                    static_cast<uint8_t>(map_mask & (1u << plane))};
        }
        case StoreMode::odd_even: {
            // Even addresses reach planes 0 and 2, odd ones planes 1 and 3, at the even position.
            const unsigned plane = address & 1u;
            return {static_cast<uint16_t>(address & ~1u),
                    static_cast<uint8_t>(map_mask & (0x05u << plane))};
        }
        case StoreMode::planar:
        default:
            return {address, static_cast<uint8_t>(map_mask & 0x0Fu)};
    }
}

// The store step: `value` into each plane `reach` names, at its byte position of `vram` (the
// model's layout, byte position p plane k at index 4p + k). The model stores every byte that is
// not planar with it, so a host that follows a recording with it (the inspector's replay)
// stores as the model does.
inline void store_byte_at(uint8_t* vram, StoreReach reach, uint8_t value)
{
    uint8_t* const at = vram + 4u * reach.position;
    for (int k = 0; k < plane_count; ++k) {
        if (((reach.planes >> k) & 1u) != 0) {
            at[k] = value;
        }
    }
}

// Whether the graphics controller's Miscellaneous register selects a graphics mode (else the
// display is alphanumeric: text).
bool shows_graphics(uint8_t gc_misc);
// The CRT controller's addressing: the memory address is its character counter shifted left
// by this, from Underline Location and Mode Control (0 byte, 1 word, 2 double-word mode).
unsigned address_shift(uint8_t underline, uint8_t mode_control);
// Byte positions between the starts of two display rows, from the Offset register and the shift.
unsigned row_positions(uint8_t offset, unsigned shift);

// 6-bit DAC levels of one palette entry.
struct DacEntry {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

// One displayed frame, handed to the host at the start of each vertical retrace. Valid only
// during Host::on_frame.
struct Frame {
    uint64_t number;         // 0 for the first retrace after the machine starts
    uint64_t time;           // dot clock count at the retrace start
    const DacEntry* dac;     // 256 entries
    uint16_t start_address;  // latched CRTC start address shown by this frame

    // 64,000 palette indices in screen order, as the display registers fetch them. Video memory
    // is decoded only when this is first called, so a host that looks at no pixel pays for no
    // decode.
    const uint8_t* pixels() const;
};

// What the host supplies. Called only from inside the machine operations.
class Host {
public:
    virtual ~Host() = default;
    // Dot clocks since the machine was reset.
    virtual uint64_t now() = 0;
    // Blocks until now() >= t (a virtual clock just jumps there). May deliver key presses.
    virtual void wait_until(uint64_t t) = 0;
    // A retrace began; the frame is valid only during the call.
    virtual void on_frame(const Frame& frame) = 0;
    // BIOS set video mode was called (after the model applied it).
    virtual void on_mode_set(uint8_t /*mode*/) {}
    // Console output bytes, as the demo printed them.
    virtual void on_console(const char* /*text*/, std::size_t /*length*/) {}
};

// Puts the machine in its power-on state (text mode 0x03 registers and palette, video memory and
// text screen cleared, empty keyboard, clock origin, no frames shown) and attaches the host.
// nullptr: a private virtual clock that starts at 0 and jumps to whatever a wait asks for, so
// wait loops still end; its frames are dropped. A trace set by set_trace stays set.
void reset(Host* host);

// Replaces the host and keeps the machine state (a host that is about to go away detaches with
// nullptr: the private virtual clock then continues from the last time the machine saw).
void set_host(Host* host);

// Keyboard buffer: the host pushes keys, the demo only peeks.
void press_key(uint16_t code);
bool key_buffered();
uint16_t peek_key();  // 0 when empty
uint16_t take_key();  // removes and returns the oldest key; 0 when empty
void clear_keys();
inline constexpr int key_buffer_size = 16;  // further presses are dropped while it is full

// Read-only views for hosts and tests.
const uint8_t* vram();  // 256 KiB, byte position p plane k at index 4p + k
uint8_t seq_reg(uint8_t index);
uint8_t crtc_reg(uint8_t index);
uint8_t gc_reg(uint8_t index);    // graphics controller, ports 0x3CE/0x3CF
uint8_t attr_reg(uint8_t index);  // attribute controller, port 0x3C0
uint8_t misc_output();            // Miscellaneous Output, written at 0x3C2
uint8_t video_mode();
const DacEntry* dac();            // 256 entries
uint8_t dac_write_index();        // entry the next three data bytes on port 0x3C9 go to
uint16_t latched_start();         // start address shown by the current frame
uint64_t frames_shown();          // retrace starts so far
void render_shown(uint8_t* out);  // 64,000 indices of what the display shows now, by the registers

// The 80x25 text screen: characters only (attributes are not modelled).
inline constexpr int text_cols = 80;
inline constexpr int text_rows = 25;
std::string text_row(int row);  // 80 characters, spaces where nothing was written
int cursor_col();
int cursor_row();

// Records what the demo does to the hardware, for tests. One event per operation; block fills
// record one event each, with their count.
//   mode_set: value = mode.  out8/out16: port, value written.  in8: port, value returned.
//   store8/16, fill8/16: offset, value (and count).  key_test: value = 1 when a key was waiting.
//   console: value = characters written, count = length of the format string.
struct Event {
    enum Kind : uint8_t {
        mode_set,
        out8,
        out16,
        in8,
        store8,
        store16,
        fill8,
        fill16,
        key_test,
        console
    } kind;
    uint16_t port_or_offset;
    uint16_t value;
    uint16_t count;        // fills (and console) only
    uint8_t map_mask;      // sequencer Map Mask in force when the operation began
    StoreMode store_mode;  // and how the Memory Mode then decoded stores
};
class Trace {
public:
    virtual ~Trace() = default;
    virtual void on_event(const Event& event) = 0;
};
void set_trace(Trace* trace);  // nullptr: no recording

// Runs `work(context)` on the machine and then puts the whole machine back as it was before
// (registers, memory, clock, keys, host and trace): what the work does through machine.hpp is
// seen by `trace` (nullptr: by nothing) and by no host. For working out what a piece of the
// demo's code would do to the machine, as the inspector does for a pass it shows.
void run_aside(void (*work)(void*), void* context, Trace* trace);

}  // namespace model
