// The inspector's core: pictures of video memory, the registers in words, the recording of the
// last pass, its statistics and its replay.
#include "host/web/inspector.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <utility>

#include "machine/vga_ports.hpp"

namespace inspector {
namespace {

// A power of two, so `& (positions - 1)` wraps a position into the window: 65,536 becomes 0.
constexpr uint32_t positions = 65'536;  // byte positions of the 64 KiB window

// Ports and indices beyond those the demo writes.
constexpr uint16_t seq_data = seq_index + 1;
constexpr uint16_t crtc_data = crtc_index + 1;
constexpr uint16_t gc_index = 0x3CE;
constexpr uint8_t crtc_offset = 0x13;

// Bits of the registers the panel explains.
constexpr uint8_t memory_mode_extended = 0x02;
constexpr uint8_t memory_mode_odd_even_off = 0x04;
constexpr uint8_t memory_mode_chain4 = 0x08;
constexpr uint8_t underline_double_word = 0x40;
constexpr uint8_t underline_count_by_4 = 0x20;
constexpr uint8_t mode_control_timing = 0x80;
constexpr uint8_t mode_control_byte = 0x40;
constexpr uint8_t mode_control_wrap = 0x20;
constexpr uint8_t mode_control_count_by_2 = 0x08;

// Fills the text from its last digit backwards, four bits at a time, so it is padded with zeros to
// `digits` and anything above that width is dropped: hex(0x3C4, 3) gives "3C4", hex(2, 2) gives
// "02".
std::string hex(unsigned value, int digits)
{
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) {
        text[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[value & 0xFu];
    }
    return text;
}

// Lists the planes whose bits are set, lowest first: mask 0x06 gives "1, 2". An empty mask gives
// an empty text, which registers() words separately.
std::string planes_text(unsigned mask)
{
    std::string text;
    for (int k = 0; k < plane_count; ++k) {
        if (((mask >> k) & 1u) != 0) {
            text += text.empty() ? "" : ", ";
            text += decimal(k);
        }
    }
    return text;
}

// True when a store reaches exactly the planes in the Map Mask at its own byte position, the one
// decoding that apply() models. Both bits matter: 0x06 passes, 0x0E fails because chain-4 is on,
// 0x02 fails because odd/even addressing is on.
bool decodes_planar(uint8_t memory_mode)
{
    return (memory_mode & memory_mode_chain4) == 0 && (memory_mode & memory_mode_odd_even_off) != 0;
}

std::string page_text(uint16_t start)
{
    const int page = page_of(start);
    // The negative test must come first: page_of() returns -1 for a position in neither page,
    // which must not index page_offsets. A position inside a page but not at its start, such as
    // 0x0050, is also given as a plain offset.
    if (page < 0 || start != page_offsets[page]) {
        return "offset " + hex(start, 4) + ", not the start of a page";
    }
    return "page " + hex(start, 4) + (page == 0 ? " (the first)" : " (the second)");
}

std::string memory_mode_text(uint8_t v)
{
    std::string text = (v & memory_mode_chain4) != 0 ? "chain-4 on" : "chain-4 off";
    text += (v & memory_mode_odd_even_off) != 0 ? ", odd/even off" : ", odd/even on";
    text += (v & memory_mode_extended) != 0 ? ", 256 KiB" : ", 64 KiB";
    if (decodes_planar(v)) {
        text +=
            ": unchained, a store at offset p writes byte position p of every plane the Map "
            "Mask enables";
    } else if ((v & memory_mode_chain4) != 0) {
        text += ": chained, the low two offset bits pick the plane";
    } else {
        text += ": even offsets reach planes 0 and 2, odd ones 1 and 3";
    }
    return text;
}

// Byte positions between the starts of two rows, and the addressing that sets it.
unsigned address_shift(uint8_t underline, uint8_t mode_control)
{
    // The result is a shift count, not a distance: 2 for double-word, 0 for byte and 1 for word
    // addressing. Double-word is tested first because it wins over the byte/word bit.
    if ((underline & underline_double_word) != 0) {
        return 2;
    }
    return (mode_control & mode_control_byte) != 0 ? 0 : 1;
}

// Name of the register an 8-bit write to `port` reaches, with the selections in force.
std::string port_name(uint16_t port, const Selected& selected)
{
    switch (port) {
        case seq_index:
            return "Sequencer index";
        case seq_data:
            switch (selected.seq) {
                // The selection stays -1 until the trace sees a write to the index port, so a data
                // write before that can only be named by its port.
                case -1:
                    return "Sequencer data (index unknown)";
                case seq_map_mask:
                    return "Sequencer Map Mask";
                case seq_memory_mode:
                    return "Sequencer Memory Mode";
                default:
                    return "Sequencer " + hex(static_cast<unsigned>(selected.seq), 2);
            }
        case crtc_index:
            return "CRTC index";
        case crtc_data:
            switch (selected.crtc) {
                case -1:
                    return "CRTC data (index unknown)";
                case crtc_start_high:
                    return "CRTC Start Address High";
                case crtc_start_low:
                    return "CRTC Start Address Low";
                case crtc_offset:
                    return "CRTC Offset";
                case crtc_underline:
                    return "CRTC Underline Location";
                case crtc_mode_control:
                    return "CRTC Mode Control";
                default:
                    return "CRTC " + hex(static_cast<unsigned>(selected.crtc), 2);
            }
        case dac_write_index:
            return "DAC write index";
        case dac_data:
            return "DAC data";
        default:
            return "port " + hex(port, 3);
    }
}

// A linear search keeps the entries in the order first written, which PassStats promises; a map
// sorted by name would lose it.
void add_write(std::vector<PortCount>& counts, std::string name)
{
    for (PortCount& c : counts) {
        if (c.name == name) {
            ++c.count;
            return;
        }
    }
    counts.push_back(PortCount{std::move(name), 1});
}

// One 8-bit write as the trace's reader follows the index ports.
void select(uint16_t port, uint8_t value, Selected& selected)
{
    // Only the two index ports change a selection; a write to any other port passes through
    // without effect, so callers can hand over every write unfiltered.
    if (port == seq_index) {
        selected.seq = value;
    } else if (port == crtc_index) {
        selected.crtc = value;
    }
}

bool is_store(model::Event::Kind kind)
{
    return kind == model::Event::store8 || kind == model::Event::store16 ||
           kind == model::Event::fill8 || kind == model::Event::fill16;
}

bool is_map_mask_write(const model::Event& e, int seq_selected)
{
    // A word write carries its own index in the low byte, so it is recognised whatever was
    // selected before: 0x0402 to the sequencer index port sets the Map Mask to 0x04. A byte write
    // to the data port depends on `seq_selected`, so the caller must have followed the index
    // writes up to this event.
    if (e.kind == model::Event::out16) {
        return e.port_or_offset == seq_index && (e.value & 0xFF) == seq_map_mask;
    }
    return e.kind == model::Event::out8 && e.port_or_offset == seq_data &&
           seq_selected == seq_map_mask;
}

// Window bytes an event stores, counting repeats.
uint32_t store_bytes(const model::Event& e)
{
    // For fills `count` is in units of the store's width: a word fill with count 40 covers 80
    // bytes, one row of byte positions.
    switch (e.kind) {
        case model::Event::store8:
            return 1;
        case model::Event::store16:
            return 2;
        case model::Event::fill8:
            return e.count;
        case model::Event::fill16:
            return 2u * e.count;
        default:
            return 0;
    }
}

// Writes one byte to each plane enabled in `mask`. The four planes of a position lie side by side
// in `vram`, and the position is wrapped first, so a word store or fill that runs past 0xFFFF
// continues at 0 instead of leaving the buffer.
inline void put(uint8_t* vram, uint32_t position, uint8_t mask, uint8_t value)
{
    uint8_t* at = vram + 4u * (position & (positions - 1));
    for (int k = 0; k < plane_count; ++k) {
        if (((mask >> k) & 1u) != 0) {
            at[k] = value;
        }
    }
}

}  // namespace

std::string decimal(uint64_t value)
{
    // The largest 64-bit value, 18446744073709551615, has exactly 20 digits. No terminator is
    // stored, since the string is built from a range.
    char digits[20];
    int n = 0;
    // Digits come out lowest first and are reversed on return. The test stands at the end so that
    // 0 still yields one digit.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return std::string(std::make_reverse_iterator(digits + n), std::make_reverse_iterator(digits));
}

PixelPlace place(uint16_t page, int x, int y)
{
    // For page 0x4000, x = 5, y = 1 this is 16384 + 80 + 1 = 16465, and the plane is 1. The cast
    // to 16 bits does the wrapping.
    const auto position = static_cast<uint16_t>(page + y * plane_width + x / plane_count);
    return PixelPlace{position, x % plane_count};
}

void page_picture(const uint8_t* vram, uint16_t page, uint8_t* out)
{
    // With the planes interleaved by position, memory order is already pixel order, so a page that
    // fits in the window is one copy: 16,000 positions of 4 bytes are the 64,000 pixels. A page
    // starting above 49,536 runs over the end and is copied position by position, wrapping.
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

// The pages do not touch: positions 16,000 to 16,383 lie between them and give -1, as does
// everything from 32,384 up.
int page_of(uint16_t position)
{
    for (int i = 0; i < 2; ++i) {
        if (position >= page_offsets[i] &&
            static_cast<uint32_t>(position - page_offsets[i]) < page_positions) {
            return i;
        }
    }
    return -1;
}

std::vector<Register> registers()
{
    std::vector<Register> out;
    const uint8_t map_mask = model::seq_reg(seq_map_mask);
    // Only the low four bits select planes, so the upper ones are left out of the wording, though
    // `value` shows the register as read.
    out.push_back({"Map Mask", "3C4 index 02", map_mask,
                   (map_mask & 0x0F) == 0
                       ? "no plane enabled: stores change nothing"
                       : (std::popcount(map_mask & 0x0Fu) == 1 ? "plane " : "planes ") +
                             planes_text(map_mask & 0x0Fu) + " enabled: a store reaches " +
                             (std::popcount(map_mask & 0x0Fu) == 1 ? "it" : "these")});

    const uint8_t memory_mode = model::seq_reg(seq_memory_mode);
    out.push_back({"Memory Mode", "3C4 index 04", memory_mode, memory_mode_text(memory_mode)});

    const uint8_t underline = model::crtc_reg(crtc_underline);
    const uint8_t mode_control = model::crtc_reg(crtc_mode_control);
    std::string u = (underline & underline_double_word) != 0 ? "double-word addressing on"
                                                             : "double-word addressing off";
    if ((underline & underline_count_by_4) != 0) {
        u += ", count by 4";
    }
    out.push_back({"Underline Location", "3D4 index 14", underline, u});

    const unsigned shift = address_shift(underline, mode_control);
    std::string mc = (mode_control & mode_control_byte) != 0 ? "byte mode" : "word mode";
    mc += shift == 0   ? ": the display reads byte positions one after another"
          : shift == 1 ? ": the display reads every second byte position"
                       : ": double-word addressing overrides it";
    mc += (mode_control & mode_control_timing) != 0 ? ", timing on" : ", timing off";
    if ((mode_control & mode_control_count_by_2) != 0) {
        mc += ", count by 2";
    }
    if ((mode_control & mode_control_wrap) == 0) {
        mc += ", address wrap at 16 KiB";
    }
    out.push_back({"Mode Control", "3D4 index 17", mode_control, mc});

    const uint8_t offset = model::crtc_reg(crtc_offset);
    // The register counts in units of two positions, scaled further by the addressing: an offset
    // of 40 in byte mode gives 80 positions, or 320 pixels over four planes.
    const unsigned pitch = (2u * offset) << shift;
    out.push_back({"Offset", "3D4 index 13", offset,
                   "rows start " + decimal(pitch) + " byte positions apart (" +
                       decimal(pitch * plane_count) + " pixels)"});

    const auto start = static_cast<uint16_t>((model::crtc_reg(crtc_start_high) << 8) |
                                             model::crtc_reg(crtc_start_low));
    out.push_back({"Start Address", "3D4 index 0C, 0D", start,
                   page_text(start) + ": latched at the next retrace"});
    const uint16_t latched = model::latched_start();
    out.push_back({"Start Address, latched", "at the last retrace", latched,
                   page_text(latched) + ": shown now"});

    const uint8_t dac_index = model::dac_write_index();
    out.push_back({"DAC write index", "3C8", dac_index,
                   "the next three writes to 3C9 set entry " + decimal(dac_index) +
                       "'s red, green and blue"});
    return out;
}

// Walks the events once, naming each port write by the selection in force at that moment, and
// counts spans by the same rule as find_spans(). `selected` must hold the selections as they were
// before the first event, or early data writes get the wrong name.
PassStats count(const std::vector<model::Event>& events, Selected& selected)
{
    PassStats s;
    bool in_span = false;
    for (const model::Event& e : events) {
        switch (e.kind) {
            case model::Event::out8:
                // Named before the selection is updated: a data write belongs to the index chosen
                // earlier, and an index write has the same name either way.
                add_write(s.port_writes, port_name(e.port_or_offset, selected));
                select(e.port_or_offset, static_cast<uint8_t>(e.value), selected);
                break;
            case model::Event::out16: {
                // An index port takes index and data at once: one write of that register.
                const uint16_t port = e.port_or_offset;
                const auto low = static_cast<uint8_t>(e.value);
                // Here the selection comes first, since the low byte is the index that names the
                // data half of the same write. The value 0x0402 on the sequencer index port counts
                // once, as "Sequencer Map Mask".
                select(port, low, selected);
                if (port == seq_index || port == crtc_index || port == gc_index) {
                    add_write(s.port_writes, port_name(static_cast<uint16_t>(port + 1), selected));
                } else {
                    // On any other port a word write is two byte writes to neighbouring ports, so
                    // each is counted under its own name.
                    add_write(s.port_writes, port_name(port, selected));
                    add_write(s.port_writes, port_name(static_cast<uint16_t>(port + 1), selected));
                }
                break;
            }
            case model::Event::in8:
                ++s.port_reads;
                break;
            case model::Event::store8:
                ++s.byte_stores;
                break;
            case model::Event::store16:
                ++s.word_stores;
                break;
            case model::Event::fill8:
            case model::Event::fill16:
                ++s.block_fills;
                break;
            default:
                break;
        }
        if (is_store(e.kind)) {
            const uint32_t bytes = store_bytes(e);
            s.bytes_written += bytes;
            // A word store with all four planes enabled adds 2 to bytes_written and 8 here.
            s.plane_bytes_written += bytes * static_cast<uint32_t>(std::popcount(e.map_mask));
            if (!in_span) {
                ++s.spans;
                in_span = true;
            }
        } else if (e.kind == model::Event::out16 || e.kind == model::Event::out8) {
            // The selection is already updated: a Map Mask write ends the span.
            if (is_map_mask_write(e, selected.seq)) {
                in_span = false;
            }
        }
    }
    return s;
}

// Takes the selections by value, so the caller's copy still describes the start of the list and
// can be given to count() afterwards. Every store lands in some span, and spans are in event order
// with rising `end`, which replay() relies on.
std::vector<Span> find_spans(const std::vector<model::Event>& events, Selected selected)
{
    std::vector<Span> spans;
    bool in_span = false;
    for (uint32_t i = 0; i < events.size(); ++i) {
        const model::Event& e = events[i];
        if (e.kind == model::Event::out8 || e.kind == model::Event::out16) {
            select(e.port_or_offset, static_cast<uint8_t>(e.value), selected);
        }
        if (is_store(e.kind)) {
            if (!in_span) {
                // The mask of the first store holds for the whole span, because a Map Mask write
                // closes it. Stores may be separated by other operations, such as port reads,
                // without starting a new span.
                spans.push_back(
                    Span{i + 1, e.map_mask, e.port_or_offset, 0, static_cast<uint8_t>(e.value)});
                in_span = true;
            }
            Span& span = spans.back();
            span.end = i + 1;
            span.positions += store_bytes(e);
        } else if (is_map_mask_write(e, selected.seq)) {
            in_span = false;
        }
    }
    return spans;
}

// Uses the Map Mask recorded with the event, not the registers of the model, so a list can be
// replayed long after the machine has moved on. Words are stored low byte first.
void apply(const model::Event& e, uint8_t* vram)
{
    const uint8_t mask = e.map_mask & 0x0F;
    const uint32_t at = e.port_or_offset;
    const auto low = static_cast<uint8_t>(e.value);
    const auto high = static_cast<uint8_t>(e.value >> 8);
    switch (e.kind) {
        case model::Event::store8:
            put(vram, at, mask, low);
            break;
        case model::Event::store16:
            put(vram, at, mask, low);
            put(vram, at + 1, mask, high);
            break;
        case model::Event::fill8:
            for (uint32_t i = 0; i < e.count; ++i) {
                put(vram, at + i, mask, low);
            }
            break;
        case model::Event::fill16:
            for (uint32_t i = 0; i < e.count; ++i) {
                put(vram, at + 2 * i, mask, low);
                put(vram, at + 2 * i + 1, mask, high);
            }
            break;
        default:
            break;
    }
}

// The clock is called on the first drawing operation of a pass and whenever drawing stops, so it
// must be callable for as long as the inspector records.
Inspector::Inspector(std::function<uint64_t()> clock) : clock_(std::move(clock)) {}

Inspector::~Inspector()
{
    // The model holds a plain pointer to this object while it is open; it has to be taken back
    // before the object goes.
    close();
}

void Inspector::open()
{
    if (open_) {
        return;
    }
    open_ = true;
    recording_ = false;
    in_drawing_ = false;
    // Index writes made while no trace was set went unseen, so the selections start as unknown.
    // The Memory Mode can be read back from the model instead.
    live_ = Selected{};
    planar_ = decodes_planar(model::seq_reg(seq_memory_mode));
    // Set last, so the first event finds the state above already in place.
    model::set_trace(this);
}

// Leaves open_ and the trace alone, so an open inspector goes on at the next frame. Call it after
// the machine was reset: the Memory Mode is read from the model here.
void Inspector::restart()
{
    current_ = Pass{};
    last_ = Pass{};
    recording_ = false;
    in_drawing_ = false;
    live_ = Selected{};
    planar_ = decodes_planar(model::seq_reg(seq_memory_mode));
    replay_vram_.clear();
    replay_valid_ = false;
    replayed_ = 0;
}

void Inspector::close()
{
    if (!open_) {
        return;
    }
    model::set_trace(nullptr);
    open_ = false;
    recording_ = false;
    // What was recorded stays; nothing more is kept up to date (see inspector_open).
}

void Inspector::begin_pass(const model::Frame& frame, uint64_t displayed)
{
    // After a finished pass, current_ holds the buffers of the one before last, so clearing and
    // assigning reuse their memory. Its spans, statistics and page are still old at this point;
    // finish_pass() overwrites them.
    current_.complete = false;
    current_.begin_frame = displayed;
    current_.begin_time = frame.time;
    current_.drew = false;
    current_.draw_begin = 0;
    current_.draw_end = 0;
    current_.events.clear();
    current_.vram_before.assign(model::vram(), model::vram() + model::vram_bytes);
    // The state in force now is frozen for the pass: selected_ is where counting will start, while
    // live_ moves on with each event.
    pass_planar_ = planar_;
    selected_ = live_;
    in_drawing_ = false;
    recording_ = true;
}

void Inspector::finish_pass(const model::Frame& frame, uint64_t displayed)
{
    // Drawing that lasted right up to the retrace has had no later operation to end it, so it ends
    // here.
    if (in_drawing_) {
        current_.draw_end = clock_();
        in_drawing_ = false;
    }
    current_.complete = true;
    current_.end_frame = displayed;
    current_.end_time = frame.time;
    current_.spans = find_spans(current_.events, selected_);
    // count() changes the selections it is given, so it gets a copy.
    Selected selected = selected_;
    current_.stats = count(current_.events, selected);
    current_.page = -1;
    bool mode_set = false;
    for (const model::Event& e : current_.events) {
        if (e.kind == model::Event::mode_set) {
            mode_set = true;
        }
    }
    if (!current_.spans.empty()) {
        current_.page = page_of(current_.spans.front().first);
    }
    // apply() knows only planar stores and fills, so a pass that left the planar mode, even
    // briefly, or set a mode cannot be rebuilt from its events.
    current_.replayable = pass_planar_ && !mode_set;
    std::swap(current_, last_);
    // The replay buffer was built from the pass just replaced; without this, the next replay would
    // add new events to old memory.
    replay_valid_ = false;
    replayed_ = 0;
}

void Inspector::on_frame(const model::Frame& frame, uint64_t displayed)
{
    if (!open_) {
        return;
    }
    // The first frame after opening only begins a pass: what came before it was part of one.
    if (recording_) {
        finish_pass(frame, displayed);
    }
    begin_pass(frame, displayed);
}

void Inspector::note_sequencer(const model::Event& e)
{
    uint16_t port = e.port_or_offset;
    auto value = static_cast<uint8_t>(e.value);
    // A word write is handled as its two halves, index first, so that the data byte below is
    // judged against the register it really reaches.
    if (e.kind == model::Event::out16) {
        select(port, value, live_);
        port = static_cast<uint16_t>(port + 1);
        value = static_cast<uint8_t>(e.value >> 8);
    }
    select(port, value, live_);
    if (port != seq_data) {
        return;
    }
    if (live_.seq == seq_memory_mode) {
        planar_ = decodes_planar(value);
        // Once false it stays false until the next pass begins, even if the planar mode returns,
        // since stores made in between were decoded differently.
        pass_planar_ = pass_planar_ && planar_;
    } else if (live_.seq == -1) {
        // A write to a sequencer register the trace cannot name: assume the worst.
        planar_ = decodes_planar(model::seq_reg(seq_memory_mode));
        pass_planar_ = false;
    }
}

void Inspector::on_event(const model::Event& e)
{
    // Done before the recording test, so selections and mode are already followed between opening
    // and the first frame, and before the Map Mask test below, which needs the updated selection.
    if (e.kind == model::Event::out8 || e.kind == model::Event::out16) {
        note_sequencer(e);
    }
    if (!recording_) {
        return;
    }
    const bool drawing = is_store(e.kind) || is_map_mask_write(e, live_.seq);
    if (drawing && !in_drawing_) {
        // The beginning is taken once per pass, but the end below is taken each time drawing
        // stops, so the last one stands. Store, port read, store, port read leaves draw_end at the
        // second read.
        if (!current_.drew) {
            current_.draw_begin = clock_();
            current_.drew = true;
        }
        in_drawing_ = true;
    } else if (!drawing && in_drawing_) {
        current_.draw_end = clock_();
        in_drawing_ = false;
    }
    current_.events.push_back(e);
}

const std::vector<uint8_t>& Inspector::replay(uint32_t spans)
{
    if (!last_.complete || !last_.replayable) {
        replay_vram_.clear();
        replay_valid_ = false;
        replayed_ = 0;
        return replay_vram_;
    }
    spans = std::min<uint32_t>(spans, static_cast<uint32_t>(last_.spans.size()));
    // Moving forward applies only the spans not yet applied; moving back starts again from the
    // copy, because a store cannot be undone. From 5 spans, asking for 7 applies two, asking for 3
    // applies three from the start.
    if (!replay_valid_ || spans < replayed_) {
        replay_vram_ = last_.vram_before;
        replayed_ = 0;
        replay_valid_ = true;
    }
    // Ranges run from the end of one span to the end of another. Events after the last span are
    // not reached, and none of them is a store. The buffer returned is changed by the next call,
    // so a caller that wants to compare two states must copy the first.
    const uint32_t from = replayed_ == 0 ? 0 : last_.spans[replayed_ - 1].end;
    const uint32_t to = spans == 0 ? 0 : last_.spans[spans - 1].end;
    for (uint32_t i = from; i < to; ++i) {
        apply(last_.events[i], replay_vram_.data());
    }
    replayed_ = spans;
    return replay_vram_;
}

}  // namespace inspector
