// The model's two faces: the host-facing interface of pc.hpp (reset, host, keyboard buffer,
// read-only views, trace) and the machine.hpp operations the demo calls.
#include <cstring>
#include <memory>
#include <string>

#include "machine/machine.hpp"
#include "machine/model/memory.hpp"
#include "machine/model/pc.hpp"
#include "machine/model/state.hpp"
#include "machine/vga_ports.hpp"

namespace model {

// Keeps the one global machine and offers it from two sides. The functions in namespace model let
// a host set the machine up, queue keys and read its state, while the global functions further
// down carry out the demo's port, memory, key and console operations on the same m. The store
// operations first test m.plain_stores, which set_trace has to refresh. m.host is called without a
// null test, so set_host puts null_host there when it is given none.
Machine m;
VirtualClock null_host;

// Adds the Map Mask and store mode in force at the call, so an event sent before its operation
// carries the state from before it. m.trace must not be null here.
[[gnu::noinline, gnu::cold]] void emit(Event::Kind kind, uint16_t where, uint16_t value,
                                       uint16_t count)
{
    m.trace->on_event(Event{kind, where, value, count, m.map_mask, m.store_mode});
}

void reset(Host* host)
{
    Trace* const trace = m.trace;
    // This clears the trace and host pointers too: the trace is put back from the saved copy, and
    // set_host must follow before anything calls the host.
    std::memset(&m, 0, sizeof m);
    m.trace = trace;
    null_host.time = 0;
    set_host(host);
    set_mode(video_mode_text);
}

void set_host(Host* host)
{
    if (host == nullptr) {
        // The null host's clock goes on from the latest time observed, so model time does not jump
        // back when a host is taken away.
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
    // A full buffer drops the new key and keeps the queued ones.
    if (m.key_count == key_buffer_size) {
        return;
    }
    // The free slot follows the queued keys and wraps: with 16 slots, head 14 and count 3, it is
    // slot 1.
    m.keys[(m.key_head + m.key_count) % key_buffer_size] = code;
    ++m.key_count;
}

bool key_buffered()
{
    return m.key_count != 0;
}
// Returns 0 for an empty buffer; key_buffered tells that apart from a queued code of 0.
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
    return m.attr[index & attr_register_bits];
}
uint8_t misc_output()
{
    return m.misc_output;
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
// The address taken at the last observed retrace, which can differ from the one now in the CRTC
// start registers.
uint16_t latched_start()
{
    return m.latched_start;
}
uint64_t frames_shown()
{
    return m.retraces;
}
// Decodes video memory as it is now from the latched start, so stores made since the retrace show
// up. The caller's buffer must hold frame_pixels bytes.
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
    // The stores' fast path records no events, so the choice of path has to be made again whenever
    // the trace changes.
    choose_store_path();
}

// Runs work on the live machine under the null host and the given trace, then puts the earlier
// state back. There is a single saved copy, so work must not call run_aside itself: the inner call
// would overwrite the outer one's state.
void run_aside(void (*work)(void*), void* context, Trace* trace)
{
    // The machine is 320 KiB; its copy is made only for a program that asks for one.
    static const std::unique_ptr<Machine> kept = std::make_unique<Machine>();
    // null_host lies outside m, and set_host(nullptr) changes its time, so both its fields are
    // saved before that call.
    const uint64_t clock = null_host.time;
    const uint64_t waits = null_host.waits;
    *kept = m;
    set_host(nullptr);
    set_trace(trace);
    work(context);
    // This also restores the host, the trace and the chosen store path, as they are fields of m.
    m = *kept;
    null_host.time = clock;
    null_host.waits = waits;
}

}  // namespace model

// ---- machine/machine.hpp ------------------------------------------------------------------------

using model::Event;
using model::m;

void bios_set_mode(uint8_t mode)
{
    MODEL_TRACE(Event::mode_set, 0, mode);
    model::set_mode(mode);
    // The host gets the mode without the keep-memory bit, while the trace event above holds the
    // number as passed.
    m.host->on_mode_set(m.mode);
}

void port_out8(uint16_t port, uint8_t value)
{
    MODEL_TRACE(Event::out8, port, value);
    model::out(port, value);
}

namespace {

// The general ways of the operations below, out of line: under the demo's flattened span loops
// only the common case is inlined.
[[gnu::noinline]] void out16_general(uint16_t port, uint16_t value)
{
    // Low byte first, because it selects the register that the high byte then fills: 0x1234 sends
    // 0x34 to port and 0x12 to port + 1.
    model::out(port, static_cast<uint8_t>(value));
    model::out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

[[gnu::noinline]] void store8_general(uint16_t offset, uint8_t value)
{
    MODEL_TRACE(Event::store8, offset, value);
    model::put_byte(offset, value);
}

[[gnu::noinline]] void fill8_general(uint16_t offset, uint8_t value, uint16_t count)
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

}  // namespace

void port_out16(uint16_t port, uint16_t value)
{
    // Recorded before the write, so a Map Mask change is reported with the old mask beside it.
    MODEL_TRACE(Event::out16, port, value);
    if (port == seq_index && static_cast<uint8_t>(value) == seq_map_mask) [[likely]] {
        // The Map Mask, set before nearly every store: only the enabled planes change.
        m.seq_index = seq_map_mask;
        m.seq[seq_map_mask] = static_cast<uint8_t>(value >> 8);
        // The register keeps the whole high byte, but only its plane bits may index plane_lanes.
        // Later stores use m.plane_bytes, so it must change together with the mask.
        m.map_mask = static_cast<uint8_t>((value >> 8) & map_mask_planes);
        m.plane_bytes = model::plane_lanes[m.map_mask];
        return;
    }
    out16_general(port, value);
}

uint8_t port_in8(uint16_t port)
{
    const uint8_t value = model::in(port);
    // Recorded after the read, since the value is not known earlier.
    MODEL_TRACE(Event::in8, port, value);
    return value;
}

// Each store tests one flag for its common case (planar, no trace), then goes the general way.

void vram_store8(uint16_t offset, uint8_t value)
{
    if (m.plain_stores) [[likely]] {
        model::put_planar(offset, value);
        return;
    }
    store8_general(offset, value);
}

void vram_store16(uint16_t offset, uint16_t value)
{
    if (m.plain_stores) [[likely]] {
        model::put_planar(offset, static_cast<uint8_t>(value));
        model::put_planar(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
        return;
    }
    MODEL_TRACE(Event::store16, offset, value);
    model::put_byte(offset, static_cast<uint8_t>(value));
    model::put_byte(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void vram_fill8(uint16_t offset, uint8_t value, uint16_t count)
{
    if (m.plain_stores) [[likely]] {
        model::fill_planar_byte(offset, count, value);
        return;
    }
    fill8_general(offset, value, count);
}

void vram_fill16(uint16_t offset, uint16_t value, uint16_t count)
{
    const auto low = static_cast<uint8_t>(value);
    const auto high = static_cast<uint8_t>(value >> 8);
    // Equal halves make the run a plain byte fill of twice the count: 0x0707 qualifies, 0x0107
    // needs alternating bytes and goes on below.
    if (m.plain_stores && low == high) [[likely]] {
        model::fill_planar_byte(offset, 2u * count, low);
        return;
    }
    MODEL_TRACE(Event::fill16, offset, value, count);
    if (m.store_mode == model::StoreMode::planar) {
        model::fill_planar(offset, 2u * count, low, high);
        return;
    }
    // The 16-bit address wraps from the window's end to its start, also between the two bytes of a
    // word.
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
    // length counts the characters of the format and text those printed: "100%%" gives 5 and 4. A
    // single percent sign is copied as it is.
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
    // The host gets the whole text in one call, after the text screen and cursor have been
    // updated.
    m.host->on_console(text.data(), text.size());
    return static_cast<int>(text.size());
}
