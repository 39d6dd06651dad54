// A pass from its recording: counts by register, spans, the program, and the replay's store.
#include "inspector/pass.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "inspector/format.hpp"
#include "inspector/pictures.hpp"
#include "machine/vga_ports.hpp"
#include "machine/vga_registers.hpp"

namespace inspector {
namespace {

// A data port's register by the index selected: its name in the register table, else its
// index ("CRTC 11h"). The graphics controller's are named by index.
std::string data_port_name(VgaController c, int index)
{
    const char* const controller = vga_ports_of(c).name;
    // Negative means that no write to this controller's index port has been seen yet, so the
    // register cannot be named.
    if (index < 0) {
        return std::string(controller) + " data (index unknown)";
    }
    const VgaRegister* r =
        c == VgaController::graphics ? nullptr : vga_register(c, static_cast<unsigned>(index));
    return std::string(controller) + " " +
           (r != nullptr ? std::string(r->name) : hex_h(static_cast<unsigned>(index), 2));
}

// Name of the register an 8-bit write to `port` reaches, with the selections in force.
std::string port_name(uint16_t port, const Selected& selected)
{
    // Only the three data ports depend on the selections; the other ports have a fixed name, or
    // their number if they are not listed.
    switch (port) {
        case seq_index:
            return "Sequencer index";
        case seq_data:
            return data_port_name(VgaController::sequencer, selected.seq);
        case crtc_index:
            return "CRTC index";
        case crtc_data:
            return data_port_name(VgaController::crtc, selected.crtc);
        case gc_index:
            return "Graphics index";
        case gc_data:
            return data_port_name(VgaController::graphics, selected.gc);
        case dac_write_index:
            return "DAC write index";
        case dac_data:
            return "DAC data";
        case misc_output_write:
            return "Miscellaneous Output";
        case attr_index:
            return "Attribute controller";
        default:
            return "port " + hex_h(port, 3);
    }
}

void add_write(std::vector<PortCount>& counts, std::string name)
{
    // Counts are matched by name, so two writes to one data port under different indices become
    // separate entries. A new name goes to the end, which keeps the order of first writing.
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
    // A write to any other port leaves the selections as they are, so a data write keeps its index
    // in force for the next one.
    if (port == seq_index) {
        selected.seq = value;
    } else if (port == crtc_index) {
        selected.crtc = value;
    } else if (port == gc_index) {
        selected.gc = value;
    }
}

bool is_index_port(uint16_t port)
{
    // For these three ports the matching data port is the next one up; count(), program() and
    // out_comment() rely on that when they use port + 1.
    return port == seq_index || port == crtc_index || port == gc_index;
}

// The byte value stored at byte i of a store event.
uint8_t store_byte(const model::Event& e, uint32_t i)
{
    // Words are stored low byte first: 1234h gives 34h at even i and 12h at odd i, and a word fill
    // repeats that pair. Byte events give the low byte at each i.
    const bool word = e.kind == model::Event::store16 || e.kind == model::Event::fill16;
    return static_cast<uint8_t>(word && (i & 1u) != 0 ? e.value >> 8 : e.value);
}

// Where a window offset lies in the pages: "page 4000h, row 24, byte 23".
std::string page_place(uint16_t offset)
{
    const int page = page_of(offset);
    if (page < 0) {
        return "outside both pages";
    }
    // The offset is taken from the start of its page before it is split. With rows of 80 bytes,
    // 1943 bytes into a page is row 24, byte 23.
    const unsigned rel = offset - page_offsets[page];
    return page_name(page) + ", row " + decimal(rel / row_bytes) + ", byte " +
           decimal(rel % row_bytes);
}

std::string rows_of(uint16_t first, uint32_t bytes)
{
    const int page = page_of(first);
    const auto last = static_cast<uint16_t>(first + bytes - 1);
    // Rows are given only when the first and last byte lie on the same page; otherwise the text
    // names just the starting place. With rows of 80 bytes, 320 bytes from a page's start end at
    // byte 319, so the rows are 0 to 3.
    if (page < 0 || page_of(last) != page) {
        return "from " + page_place(first);
    }
    const unsigned a = (first - page_offsets[page]) / row_bytes;
    const unsigned b = (last - page_offsets[page]) / row_bytes;
    return page_name(page) +
           (a == b ? ", row " + decimal(a) : ", rows " + decimal(a) + " to " + decimal(b));
}

// Planar gives no words: program() tests for the empty text and then writes the planes alone,
// without a trailing comma.
std::string mode_words(model::StoreMode mode)
{
    switch (mode) {
        case model::StoreMode::chain4:
            return "chain-4";
        case model::StoreMode::odd_even:
            return "odd/even";
        case model::StoreMode::planar:
        default:
            return "";
    }
}

std::string out_comment(uint16_t port, uint8_t value, const Selected& selected)
{
    if (is_index_port(port)) {
        // The new index is tried on a copy, because the caller still has to follow the event
        // itself. Writing 02h to the sequencer index thus names the data port as it will be after
        // the write.
        Selected after = selected;
        select(port, value, after);
        return port_name(static_cast<uint16_t>(port + 1), after).append(" selected");
    }
    std::string name = port_name(port, selected);
    // The Map Mask is spelled out as planes, since it decides where the following stores go: 0Fh
    // reads "stores reach planes 0 to 3".
    if (port == seq_data && selected.seq == seq_map_mask) {
        return "Map Mask = " + hex_h(value, 2) + ": stores reach " + planes_text(value);
    }
    return name + " = " + hex_h(value, 2);
}

}  // namespace

// For fills, count is in units of the fill, so 160 words are 320 bytes. The 0 for other events
// lets apply() take any event and do nothing for those that do not store.
uint32_t store_bytes(const model::Event& e)
{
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

// The event must be an out8 or out16, which is not tested here: a store's offset shares the field
// with the port, so one at offset 3C4h would pass for an index write. In an out16 to an index port
// the low byte is the index, so 0F02h selects 2.
void follow(const model::Event& e, Selected& selected)
{
    select(e.port_or_offset, static_cast<uint8_t>(e.value), selected);
}

bool is_store(model::Event::Kind kind)
{
    return kind == model::Event::store8 || kind == model::Event::store16 ||
           kind == model::Event::fill8 || kind == model::Event::fill16;
}

// A 16-bit write to the index port brings its own index in the low byte, so seq_selected matters
// only for an 8-bit write to the data port. Callers follow the event first and pass the selection
// as it then stands.
bool is_map_mask_write(const model::Event& e, int seq_selected)
{
    if (e.kind == model::Event::out16) {
        return e.port_or_offset == seq_index && (e.value & 0xFF) == seq_map_mask;
    }
    return e.kind == model::Event::out8 && e.port_or_offset == seq_data &&
           seq_selected == seq_map_mask;
}

PassStats count(const std::vector<model::Event>& events, Selected& selected)
{
    PassStats s;
    bool in_span = false;
    for (const model::Event& e : events) {
        switch (e.kind) {
            case model::Event::out8:
                // Named before following; an index write is counted under the index port itself,
                // not under the register it selects.
                add_write(s.port_writes, port_name(e.port_or_offset, selected));
                follow(e, selected);
                break;
            case model::Event::out16: {
                // An index port takes index and data at once: one write of that register.
                const uint16_t port = e.port_or_offset;
                // Followed first, because the data half goes to the register that the low half has
                // just selected.
                follow(e, selected);
                if (is_index_port(port)) {
                    add_write(s.port_writes, port_name(static_cast<uint16_t>(port + 1), selected));
                } else {
                    // On any other port a 16-bit write is two 8-bit writes, to the port and to the
                    // one above it, and counts as two.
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
            // A window byte lands once in each enabled plane: a word stored with mask 0Fh adds 2
            // to bytes_written and 8 here.
            s.plane_bytes_written += bytes * static_cast<uint32_t>(std::popcount(e.map_mask));
            if (!in_span) {
                ++s.spans;
                in_span = true;
            }
        } else if (is_map_mask_write(e, selected.seq)) {
            in_span = false;  // the selection is already updated
        }
    }
    return s;
}

// The selections come by value, so the caller's stay at the start of the pass. Each store extends
// the open span or opens one; a Map Mask write only closes the open span and remembers its own
// place. With a mask write at 0, stores at 1 and 3 and a port read at 2, the span is begin 0, end
// 4.
std::vector<Span> find_spans(const std::vector<model::Event>& events, Selected selected)
{
    std::vector<Span> spans;
    std::array<bool, 256> seen{};
    bool in_span = false;
    // Kept as index + 1, so that 0 can mean that there was none yet and a write at index 0 is
    // still told apart.
    uint32_t opened = 0;  // the last Map Mask write
    for (uint32_t i = 0; i < events.size(); ++i) {
        const model::Event& e = events[i];
        if (e.kind == model::Event::out8 || e.kind == model::Event::out16) {
            follow(e, selected);
        }
        if (is_store(e.kind)) {
            const uint32_t bytes = store_bytes(e);
            // A fill of no bytes must not open a span, and its last byte would come out one before
            // its first.
            if (bytes == 0) {
                continue;
            }
            if (!in_span) {
                // Of several mask writes in a row only the latest opens the span; the earlier ones
                // belong to none. Without a mask write the span begins at its first store.
                const uint32_t begin = opened != 0 ? opened - 1 : i;
                // The low and high limits start crossed (FFh and 00h), so the first byte stored
                // sets both.
                spans.push_back(Span{begin, i + 1, e.map_mask, e.port_or_offset, e.port_or_offset,
                                     0, 0, 0xFF, 0x00});
                // Colours are counted for each span on its own, so the marks of the span before
                // are wiped.
                seen.fill(false);
                in_span = true;
            }
            Span& span = spans.back();
            span.end = i + 1;
            span.bytes += bytes;
            // The end of the latest store, not the highest address reached. 16,000 bytes from
            // 4000h end at 7E7Fh; the cast wraps past FFFFh as a window offset does.
            span.last = static_cast<uint16_t>(e.port_or_offset + bytes - 1);
            // A word's two bytes, or the one byte of a byte store.
            const bool word = e.kind == model::Event::store16 || e.kind == model::Event::fill16;
            const uint32_t kinds = word ? 2 : 1;
            // However long a fill is, it repeats one byte or one pair, so looking at two bytes at
            // most finds its colours. A word fill of 8081h gives two: low 80h, high 81h.
            for (uint32_t b = 0; b < kinds; ++b) {
                const uint8_t v = store_byte(e, b);
                if (!seen[v]) {
                    seen[v] = true;
                    ++span.colours;
                }
                span.low = std::min(span.low, v);
                span.high = std::max(span.high, v);
            }
        } else if (is_map_mask_write(e, selected.seq)) {
            // Even a write of the same mask value ends the span.
            in_span = false;
            opened = i + 1;
        }
    }
    return spans;
}

std::string describe(const Span& span)
{
    std::string text = "Map Mask " + hex_h(span.map_mask, 2) + " (" + planes_text(span.map_mask) +
                       "): " + grouped(span.bytes) +
                       (span.bytes == 1 ? " byte at " : " bytes from ") + far_address(span.first) +
                       " (" + hex(span.first, 4) + ")";
    if (span.bytes > 1) {
        text += " to " + far_address(span.last);
    }
    // With one colour, low and high are equal, so a single number says it all.
    if (span.colours == 1) {
        text += ", colour " + decimal(span.low);
    } else {
        text += ", " + decimal(span.colours) + " colours from " + decimal(span.low) + " to " +
                decimal(span.high);
    }
    return text;
}

// The selections must be those at the start of the pass, and pass.spans must already be worked
// out. The walk begins at operation 0 whatever `from` is, since the register names and the span
// number at `from` depend on what came before.
std::vector<Line> program(const Pass& pass, Selected selected, uint32_t from, uint32_t count)
{
    const auto total = static_cast<uint32_t>(pass.events.size());
    from = std::min(from, total);
    // The count is limited before it is added, so the default of UINT32_MAX cannot overflow: from
    // 10 of 100 operations it becomes 90, and `to` is 100.
    const uint32_t to = from + std::min(count, total - from);
    std::vector<Line> lines;
    lines.reserve(to - from);
    uint32_t next = 0;  // the first span not yet begun
    const auto spans = static_cast<uint32_t>(pass.spans.size());
    for (uint32_t i = 0; i < to; ++i) {
        const model::Event& e = pass.events[i];
        // Afterwards `next` is the number of spans begun by operation i, which is also the 1-based
        // number of the latest one.
        while (next < spans && pass.spans[next].begin <= i) {
            ++next;
        }
        if (i < from) {
            // Before the lines asked for, only the selections matter.
            if (e.kind == model::Event::out8 || e.kind == model::Event::out16) {
                follow(e, selected);
            }
            continue;
        }
        // Inside span `next` (1-based) while before its end; after the last one past it.
        uint32_t group = next;
        // Operations between two spans stay with the earlier one. With spans 0 to 4 and 6 to 9
        // (ends excluded), operations 4 and 5 get group 1, and operation 9 gets 3, one more than
        // the number of spans.
        if (next > 0 && i >= pass.spans[next - 1].end) {
            group = next == spans ? spans + 1 : next;
        }
        Line line{"", "", group};
        const auto low = static_cast<uint8_t>(e.value);
        const auto high = static_cast<uint8_t>(e.value >> 8);
        const uint16_t at = e.port_or_offset;
        const std::string mode = mode_words(e.store_mode);
        const std::string planes =
            mode.empty() ? planes_text(e.map_mask) : planes_text(e.map_mask) + ", " + mode;
        switch (e.kind) {
            case model::Event::out8:
                line.code = "out " + hex_h(at, 3) + ", " + hex_h(low, 2);
                line.comment = out_comment(at, low, selected);
                follow(e, selected);
                break;
            case model::Event::out16:
                line.code = "out " + hex_h(at, 3) + ", " + hex_h(e.value, 4);
                if (is_index_port(at)) {
                    // The index must be in force before the data half is described: for "out 3C4h,
                    // 0F02h" this selects the Map Mask, and the comment is then that of writing
                    // 0Fh to the data port.
                    follow(e, selected);
                    line.comment = out_comment(static_cast<uint16_t>(at + 1), high, selected);
                } else {
                    line.comment = out_comment(at, low, selected) + "; " +
                                   out_comment(static_cast<uint16_t>(at + 1), high, selected);
                    follow(e, selected);
                }
                break;
            case model::Event::in8:
                line.code = "in " + hex_h(at, 3);
                line.comment = "= " + hex_h(low, 2);
                if (at == input_status_1) {
                    line.comment += (low & retrace_bit) != 0 ? ": in the vertical retrace"
                                                             : ": not in the retrace";
                }
                break;
            case model::Event::store8:
                line.code = "mov byte [" + far_address(at) + "], " + hex_h(low, 2);
                line.comment = page_place(at) + ", " + planes;
                break;
            case model::Event::store16:
                line.code = "mov word [" + far_address(at) + "], " + hex_h(e.value, 4);
                line.comment = page_place(at) + ", " + planes;
                break;
            case model::Event::fill8:
                line.code = "fill " + far_address(at) + ", " + grouped(e.count) + " bytes of " +
                            hex_h(low, 2) + ", planes " + hex_h(e.map_mask, 2);
                line.comment = rows_of(at, e.count) + ", " + planes;
                break;
            case model::Event::fill16:
                line.code = "fill " + far_address(at) + ", " + grouped(e.count) + " words of " +
                            hex_h(e.value, 4) + ", planes " + hex_h(e.map_mask, 2);
                line.comment =
                    grouped(2u * e.count) + " bytes: " + rows_of(at, 2u * e.count) + ", " + planes;
                break;
            case model::Event::mode_set:
                // Only the low byte is used, written with four digits, so ah reads as 0, the BIOS
                // function that sets the mode.
                line.code = "int 10h, ax = " + hex_h(low, 4);
                line.comment = "BIOS: set video mode " + hex_h(low, 2);
                break;
            case model::Event::key_test:
                line.code = "int 21h, ah = 0Bh";
                line.comment = e.value != 0 ? "DOS: a key is waiting" : "DOS: no key waiting";
                break;
            case model::Event::console:
                line.code = "int 21h, ah = 40h";
                line.comment = "DOS: write " + decimal(e.value) + " characters";
                break;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The recorded store mode and Map Mask travel with each event, so a replay needs no port writes
// carried out. `vram` must be as large as the model's video memory.
void apply(const model::Event& e, uint8_t* vram)
{
    const uint32_t bytes = store_bytes(e);
    for (uint32_t i = 0; i < bytes; ++i) {
        // The cast wraps the address within the 64K window: the second byte of a word stored at
        // FFFFh goes to 0000h.
        const auto address = static_cast<uint16_t>(e.port_or_offset + i);
        model::store_byte_at(vram, model::store_reach(e.store_mode, e.map_mask, address),
                             store_byte(e, i));
    }
}

}  // namespace inspector
