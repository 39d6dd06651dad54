// The software PC's state, shared by the files of the model and by nothing else: the adapter's
// registers and memory, the DAC, the display's latch and clock, the text screen, the keyboard
// buffer, the host and the trace. Each file holds one block of the adapter:
//   memory.hpp, memory.cpp  video memory and the host's stores into it
//   ports.cpp      sequencer, CRT controller, graphics and attribute controllers, DAC ports
//   display.cpp    what the CRT controller fetches, retrace timing, frames handed to the host
//   bios.cpp       the BIOS mode set and the text console
//   interface.cpp  the host-facing interface (pc.hpp) and the machine.hpp entry points
//
// Video memory is one 32-bit word per byte position with plane k in byte k of the word's memory
// (index 4p + k of the byte view). A store that reaches all four planes is one word store of the
// byte repeated, and a page in byte addressing is a straight run of bytes in screen order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/model/pc.hpp"
#include "machine/model/virtual_clock.hpp"
#include "machine/vga_ports.hpp"

namespace model {

inline constexpr uint32_t positions = byte_positions;
inline constexpr int fetches_per_row = 80;  // four pixels per fetch, 320 per row

struct Machine {
    alignas(4096) uint32_t planes[positions];  // byte position p: plane k in byte k of memory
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
    bool plain_stores;     // planar stores and no trace: the stores' one-branch fast path

    DacEntry dac[256];
    uint8_t dac_write_index;
    uint8_t dac_write_step;  // 0, 1, 2: red, green, blue of the entry being written
    uint8_t dac_latch[2];
    uint8_t dac_read_index;
    uint8_t dac_read_step;
    uint8_t dac_state;  // as the DAC read index port reads it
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

    bool frame_decoded;         // frame_view is the picture latched at the last retrace
    const uint8_t* frame_view;  // into video memory, or into frame
    // Page aligned, as video memory is: a copy between the two never runs at a small offset
    // from a multiple of 4 KiB, where the C library's copy is several times slower.
    alignas(4096) uint8_t frame[frame_pixels];
};

extern Machine m;
extern VirtualClock null_host;  // the clock of a machine without a host

inline uint8_t* bytes()
{
    return reinterpret_cast<uint8_t*>(m.planes);
}

// After a change of the Memory Mode or the trace.
inline void choose_store_path()
{
    m.plain_stores = m.store_mode == StoreMode::planar && m.trace == nullptr;
}

// ---- Trace (interface.cpp)
void emit(Event::Kind kind, uint16_t where, uint16_t value, uint16_t count = 0);

// With no trace set, recording costs one predictable branch.
#define MODEL_TRACE(...)                              \
    do {                                              \
        if (model::m.trace != nullptr) [[unlikely]] { \
            model::emit(__VA_ARGS__);                 \
        }                                             \
    } while (0)

// ---- Memory (memory.hpp, memory.cpp)
void fill_planar(uint16_t address, uint32_t count, uint8_t first, uint8_t second);
void fill_all_planes(uint16_t address, uint32_t count, uint8_t value);
void clear_chained_window();

// ---- Ports (ports.cpp)
void decode_sequencer();
void out(uint16_t port, uint8_t value);
uint8_t in(uint16_t port);

// ---- Display and timing (display.cpp)
void render(uint16_t start, uint8_t* out);
uint64_t observe_now();
uint8_t read_input_status();

// ---- BIOS and console (bios.cpp)
void set_mode(uint8_t number);
void teletype(char c);

}  // namespace model
