// The inspector's core: pictures of video memory, the registers in words, the recording of the
// last pass, its statistics, spans, program and times, and its replay.
#include "inspector/inspector.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <utility>

#include "machine/vga_ports.hpp"

namespace inspector {
namespace {

constexpr uint32_t positions = model::byte_positions;

// CRT controller registers that give the number of lines shown.
constexpr uint8_t crtc_overflow = 0x07;
constexpr uint8_t crtc_vertical_display_end = 0x12;

std::string planes_text(unsigned mask)
{
    mask &= map_mask_planes;
    if (mask == map_mask_planes) {
        return "planes 0 to 3";
    }
    std::string text;
    int n = 0;
    for (int k = 0; k < model::plane_count; ++k) {
        if (((mask >> k) & 1u) != 0) {
            text += n++ == 0 ? "" : ", ";
            text += decimal(static_cast<uint64_t>(k));
        }
    }
    return n == 0 ? "no plane" : (n == 1 ? "plane " : "planes ") + text;
}

std::string bit(const char* name, unsigned value, unsigned mask)
{
    return std::string(name) + " " + ((value & mask) != 0 ? "1" : "0");
}

std::string hex_h(unsigned value, int digits)
{
    // A leading letter gets a 0, as an assembler wants it.
    std::string text = hex(value, digits);
    if (text[0] >= 'A') {
        text.insert(0, "0");
    }
    return text + "h";
}

std::string page_words(uint16_t start)
{
    const int page = page_of(start);
    if (page < 0 || start != page_offsets[page]) {
        return "offset " + hex_h(start, 4) + " (" + far_address(start) +
               "), not the start of a page";
    }
    return "page " + hex_h(start, 4) + " (" + far_address(start) + ", the " +
           (page == 0 ? "first" : "second") + ")";
}

// Name of the register an 8-bit write to `port` reaches, with the selections in force.
std::string port_name(uint16_t port, const Selected& selected)
{
    switch (port) {
        case seq_index:
            return "Sequencer index";
        case seq_data:
            switch (selected.seq) {
                case -1:
                    return "Sequencer data (index unknown)";
                case seq_map_mask:
                    return "Sequencer Map Mask";
                case seq_memory_mode:
                    return "Sequencer Memory Mode";
                case seq_clocking_mode:
                    return "Sequencer Clocking Mode";
                default:
                    return "Sequencer " + hex_h(static_cast<unsigned>(selected.seq), 2);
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
                case crtc_max_scan_line:
                    return "CRTC Maximum Scan Line";
                default:
                    return "CRTC " + hex_h(static_cast<unsigned>(selected.crtc), 2);
            }
        case gc_index:
            return "Graphics index";
        case gc_data:
            return selected.gc < 0 ? "Graphics data (index unknown)"
                                   : "Graphics " + hex_h(static_cast<unsigned>(selected.gc), 2);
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
    return port == seq_index || port == crtc_index || port == gc_index;
}

// Follows an out8 or out16 event's selections.
void follow(const model::Event& e, Selected& selected)
{
    select(e.port_or_offset, static_cast<uint8_t>(e.value), selected);
}

bool is_store(model::Event::Kind kind)
{
    return kind == model::Event::store8 || kind == model::Event::store16 ||
           kind == model::Event::fill8 || kind == model::Event::fill16;
}

bool is_map_mask_write(const model::Event& e, int seq_selected)
{
    if (e.kind == model::Event::out16) {
        return e.port_or_offset == seq_index && (e.value & 0xFF) == seq_map_mask;
    }
    return e.kind == model::Event::out8 && e.port_or_offset == seq_data &&
           seq_selected == seq_map_mask;
}

// Window bytes an event stores, counting repeats.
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

// The byte value stored at byte i of a store event.
uint8_t store_byte(const model::Event& e, uint32_t i)
{
    const bool word = e.kind == model::Event::store16 || e.kind == model::Event::fill16;
    return static_cast<uint8_t>(word && (i & 1u) != 0 ? e.value >> 8 : e.value);
}

void put(uint8_t* vram, model::StoreReach reach, uint8_t value)
{
    uint8_t* const at = vram + 4u * reach.position;
    for (int k = 0; k < model::plane_count; ++k) {
        if (((reach.planes >> k) & 1u) != 0) {
            at[k] = value;
        }
    }
}

// Milliseconds of `dots` dot clocks with `decimals` decimals, rounded.
std::string milliseconds(uint64_t dots, int decimals)
{
    uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) {
        scale *= 10;
    }
    const uint64_t units = (dots * 1000 * scale + model::dot_clock_hz / 2) / model::dot_clock_hz;
    std::string text = decimal(units / scale);
    if (decimals > 0) {
        std::string fraction = decimal(units % scale);
        fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
        text += "." + fraction;
    }
    return text;
}

std::string microseconds(uint64_t dots)
{
    return decimal((dots * 1'000'000 + model::dot_clock_hz / 2) / model::dot_clock_hz);
}

// `part` of `whole` in percent with one decimal.
std::string percent(uint64_t part, uint64_t whole)
{
    const uint64_t tenths = whole == 0 ? 0 : (part * 1000 + whole / 2) / whole;
    return decimal(tenths / 10) + "." + decimal(tenths % 10) + " %";
}

// Where a window offset lies in the pages: "page 4000h, row 24, byte 23".
std::string page_place(uint16_t offset)
{
    const int page = page_of(offset);
    if (page < 0) {
        return "outside both pages";
    }
    const unsigned rel = offset - page_offsets[page];
    return "page " + hex_h(page_offsets[page], 4) + ", row " + decimal(rel / row_bytes) +
           ", byte " + decimal(rel % row_bytes);
}

std::string rows_of(uint16_t first, uint32_t bytes)
{
    const int page = page_of(first);
    const auto last = static_cast<uint16_t>(first + bytes - 1);
    if (page < 0 || page_of(last) != page) {
        return "from " + page_place(first);
    }
    const unsigned a = (first - page_offsets[page]) / row_bytes;
    const unsigned b = (last - page_offsets[page]) / row_bytes;
    return "page " + hex_h(page_offsets[page], 4) +
           (a == b ? ", row " + decimal(a) : ", rows " + decimal(a) + " to " + decimal(b));
}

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
        Selected after = selected;
        select(port, value, after);
        return port_name(static_cast<uint16_t>(port + 1), after).append(" selected");
    }
    std::string name = port_name(port, selected);
    if (port == seq_data && selected.seq == seq_map_mask) {
        return "Map Mask = " + hex_h(value, 2) + ": stores reach " + planes_text(value);
    }
    return name + " = " + hex_h(value, 2);
}

}  // namespace

std::string decimal(uint64_t value)
{
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return std::string(std::make_reverse_iterator(digits + n), std::make_reverse_iterator(digits));
}

std::string grouped(uint64_t value)
{
    std::string digits = decimal(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

std::string hex(unsigned value, int digits)
{
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) {
        text[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[value & 0xFu];
    }
    return text;
}

std::string far_address(uint16_t offset)
{
    return hex(video_segment, 4) + ":" + hex(offset, 4);
}

PixelPlace place(uint16_t page, int x, int y)
{
    const auto position = static_cast<uint16_t>(page + y * row_bytes + x / model::plane_count);
    return PixelPlace{position, x % model::plane_count};
}

void page_picture(const uint8_t* vram, uint16_t page, uint8_t* out)
{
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
    return -1;
}

bool in_graphics_mode()
{
    return model::shows_graphics(model::gc_reg(gc_misc));
}

std::vector<Register> registers()
{
    std::vector<Register> out;
    const bool graphics = in_graphics_mode();
    const char* const held = " The model holds this value but does not act on it.";

    const uint8_t misc = model::misc_output();
    {
        const unsigned clock = (misc & misc_output_clock) >> 2;
        const unsigned sync = (misc & misc_output_sync) >> 6;
        const char* const lines[4] = {"an unused setting", "400 lines", "350 lines", "480 lines"};
        out.push_back({"Miscellaneous Output", "3C2h (read 3CCh)", misc, 2,
                       bit("colour ports", misc, misc_output_colour) + ", " +
                           bit("memory on", misc, misc_output_ram) + ", clock " + decimal(clock) +
                           ", sync " + decimal(sync),
                       std::string("The CRT controller answers at ") +
                           ((misc & misc_output_colour) != 0 ? "3D4h and Input Status 1 at 3DAh"
                                                             : "3B4h and Input Status 1 at 3BAh") +
                           ", the dot clock is " +
                           (clock == 0   ? "25.175 MHz"
                            : clock == 1 ? "28.322 MHz"
                                         : "external") +
                           ", and the sync polarities ask the monitor for " + lines[sync] + "." +
                           held,
                       false});
    }

    const uint8_t clocking = model::seq_reg(seq_clocking_mode);
    out.push_back({"Clocking Mode", "3C4h index 01h", clocking, 2,
                   bit("8-dot", clocking, clocking_dot8) + ", " +
                       bit("half clock", clocking, clocking_half_dot_clock) + ", " +
                       bit("screen off", clocking, clocking_screen_off),
                   std::string("Character clocks of ") +
                       ((clocking & clocking_dot8) != 0 ? "8" : "9") + " dots at the " +
                       ((clocking & clocking_half_dot_clock) != 0 ? "halved" : "full") +
                       " dot clock, screen " +
                       ((clocking & clocking_screen_off) != 0 ? "blanked." : "on.") + held,
                   false});

    const uint8_t map_mask = model::seq_reg(seq_map_mask);
    std::string planes_bits;
    for (int k = 0; k < model::plane_count; ++k) {
        planes_bits += (k == 0 ? "plane " : ", ") + decimal(static_cast<uint64_t>(k)) + " " +
                       (((map_mask >> k) & 1) != 0 ? "1" : "0");
    }
    out.push_back({"Map Mask", "3C4h index 02h", map_mask, 2, planes_bits,
                   (map_mask & map_mask_planes) == 0
                       ? "No plane enabled: a store changes nothing."
                       : "A store writes its byte into " + planes_text(map_mask) +
                             " at the byte position it addresses.",
                   true});

    const uint8_t memory_mode = model::seq_reg(seq_memory_mode);
    std::string mm;
    switch (model::store_mode(memory_mode)) {
        case model::StoreMode::planar:
            mm = "Unchained: a store to offset p writes byte position p of every plane the Map "
                 "Mask enables, so one byte store can set four pixels side by side.";
            break;
        case model::StoreMode::chain4:
            mm = "Chained: the low two offset bits pick the plane, so the offsets run through "
                 "the pixels one by one and only 64 KiB of the 256 are reached.";
            break;
        case model::StoreMode::odd_even:
            mm = "Odd/even: even offsets reach planes 0 and 2, odd ones planes 1 and 3, as text "
                 "mode keeps characters and their attributes.";
            break;
    }
    out.push_back({"Memory Mode", "3C4h index 04h", memory_mode, 2,
                   bit("chain-4", memory_mode, memory_mode_chain4) + ", " +
                       bit("odd/even off", memory_mode, memory_mode_odd_even_off) + ", " +
                       bit("256 KiB", memory_mode, memory_mode_extended),
                   mm, true});

    const uint8_t max_scan = model::crtc_reg(crtc_max_scan_line);
    const uint8_t overflow = model::crtc_reg(crtc_overflow);
    const unsigned shown_lines = (model::crtc_reg(crtc_vertical_display_end) |
                                  ((overflow >> 1) & 1u) << 8 | ((overflow >> 6) & 1u) << 9) +
                                 1;
    const unsigned per_row =
        ((max_scan & max_scan_lines) + 1u) * ((max_scan & max_scan_double) != 0 ? 2u : 1u);
    out.push_back({"Maximum Scan Line", "3D4h index 09h", max_scan, 2,
                   "lines a row - 1 = " + decimal(max_scan & max_scan_lines) + ", " +
                       bit("doubling", max_scan, max_scan_double),
                   graphics ? "Each row of pixels is scanned " + decimal(per_row) + " times, so " +
                                  decimal(shown_lines / per_row) + " rows fill the " +
                                  decimal(shown_lines) + " lines the display shows." + held
                            : "Character rows are " + decimal(per_row) + " scan lines tall, so " +
                                  decimal(shown_lines / per_row) + " of them fill the " +
                                  decimal(shown_lines) + " lines the display shows." + held,
                   false});

    const uint8_t offset = model::crtc_reg(crtc_offset);
    const uint8_t underline = model::crtc_reg(crtc_underline);
    const uint8_t mode_control = model::crtc_reg(crtc_mode_control);
    const unsigned shift = model::address_shift(underline, mode_control);
    const unsigned pitch = model::row_positions(offset, shift);
    out.push_back({"Offset", "3D4h index 13h", offset, 2,
                   decimal(offset) + " x 2 = " + decimal(2u * offset) + " counts a row",
                   graphics && shift == 0
                       ? "Rows start " + decimal(pitch) +
                             " byte positions apart: " + decimal(pitch * model::plane_count) +
                             " pixels, four to a position, one in each plane."
                       : "Rows start " + decimal(pitch) + " byte positions apart.",
                   true});

    out.push_back({"Underline Location", "3D4h index 14h", underline, 2,
                   bit("double-word", underline, underline_double_word) + ", " +
                       bit("count by 4", underline, underline_count_by_4),
                   (underline & underline_double_word) != 0
                       ? "Double-word addressing on: the display reads every fourth byte "
                         "position."
                       : "Double-word addressing off: Mode Control decides how the display "
                         "steps through memory.",
                   true});

    std::string mc;
    switch (shift) {
        case 0:
            mc = "Byte mode: the display reads byte positions one after another, four pixels "
                 "(one from each plane) at each.";
            break;
        case 1:
            mc = "Word mode: the display reads every second byte position.";
            break;
        default:
            mc = "Double-word addressing overrides it: the display reads every fourth byte "
                 "position.";
            break;
    }
    out.push_back({"Mode Control", "3D4h index 17h", mode_control, 2,
                   bit("byte mode", mode_control, mode_control_byte) + ", " +
                       bit("sync on", mode_control, mode_control_timing) + ", " +
                       bit("wrap", mode_control, mode_control_wrap) + ", " +
                       bit("count by 2", mode_control, mode_control_count_by_2),
                   mc, true});

    const auto start = static_cast<uint16_t>((model::crtc_reg(crtc_start_high) << 8) |
                                             model::crtc_reg(crtc_start_low));
    out.push_back(
        {"Start Address", "3D4h index 0Ch, 0Dh", start, 4,
         "high " + hex_h(start >> 8, 2) + ", low " + hex_h(start & 0xFFu, 2),
         graphics
             ? "From the next retrace on the display shows " + page_words(start) + "."
             : "From the next retrace on the display starts at offset " + hex_h(start, 4) + ".",
         true});
    const uint16_t latched = model::latched_start();
    out.push_back({"Start Address, latched", "at the last retrace", latched, 4,
                   "high " + hex_h(latched >> 8, 2) + ", low " + hex_h(latched & 0xFFu, 2),
                   graphics ? "The display shows " + page_words(latched) +
                                  " now: the last retrace latched it."
                            : "The display starts at offset " + hex_h(latched, 4) + " now.",
                   true});

    const uint8_t gc_mode_value = model::gc_reg(gc_mode);
    out.push_back({"Graphics Mode", "3CEh index 05h", gc_mode_value, 2,
                   "write mode " + decimal(gc_mode_value & gc_mode_write) + ", " +
                       bit("read mode 1", gc_mode_value, gc_mode_read) + ", " +
                       bit("odd/even", gc_mode_value, gc_mode_odd_even) + ", " +
                       bit("256-colour", gc_mode_value, gc_mode_shift256),
                   "Write mode " + decimal(gc_mode_value & gc_mode_write) +
                       ((gc_mode_value & gc_mode_write) == 0
                            ? ": a stored byte goes to the enabled planes as it is"
                            : "") +
                       ((gc_mode_value & gc_mode_shift256) != 0
                            ? "; the 256-colour shift makes each pixel one byte."
                            : ".") +
                       " The model holds this value and always stores as write mode 0 does.",
                   false});

    const uint8_t misc_gc = model::gc_reg(gc_misc);
    const unsigned map = (misc_gc & gc_misc_memory_map) >> 2;
    const char* const windows[4] = {"A000:0000, 128 KiB", "A000:0000, 64 KiB", "B000:0000, 32 KiB",
                                    "B800:0000, 32 KiB"};
    out.push_back(
        {"Graphics Miscellaneous", "3CEh index 06h", misc_gc, 2,
         bit("graphics", misc_gc, gc_misc_graphics) + ", " +
             bit("chain odd/even", misc_gc, gc_misc_chain_odd_even) + ", window " + decimal(map),
         std::string((misc_gc & gc_misc_graphics) != 0 ? "Graphics" : "Text") +
             ": the display shows " +
             ((misc_gc & gc_misc_graphics) != 0 ? "bytes as pixels" : "characters from the font") +
             "; the memory window is at " + windows[map] + ".",
         true});

    const uint8_t bit_mask = model::gc_reg(gc_bit_mask);
    out.push_back({"Bit Mask", "3CEh index 08h", bit_mask, 2,
                   decimal(static_cast<uint64_t>(std::popcount(bit_mask))) + " of 8 bits",
                   (bit_mask == 0xFF ? std::string("All eight bits of a stored byte are written.")
                                     : std::string("Only the set bits of a stored byte would be "
                                                   "written.")) +
                       " The model holds this value and always writes all eight.",
                   false});

    const uint8_t attr_mode = model::attr_reg(attr_mode_control);
    out.push_back({"Attribute Mode Control", "3C0h index 10h", attr_mode, 2,
                   bit("graphics", attr_mode, attr_mode_graphics) + ", " +
                       bit("8-bit colour", attr_mode, attr_mode_8bit) + ", " +
                       bit("blink", attr_mode, attr_mode_blink),
                   (attr_mode & attr_mode_8bit) != 0
                       ? std::string("8-bit colour: each pixel's byte goes to the DAC as it is, "
                                     "an index into its 256 entries.") +
                             held
                       : std::string("Each pixel passes the 16-entry attribute palette before "
                                     "the DAC.") +
                             held,
                   false});
    return out;
}

PassStats count(const std::vector<model::Event>& events, Selected& selected)
{
    PassStats s;
    bool in_span = false;
    for (const model::Event& e : events) {
        switch (e.kind) {
            case model::Event::out8:
                add_write(s.port_writes, port_name(e.port_or_offset, selected));
                follow(e, selected);
                break;
            case model::Event::out16: {
                // An index port takes index and data at once: one write of that register.
                const uint16_t port = e.port_or_offset;
                follow(e, selected);
                if (is_index_port(port)) {
                    add_write(s.port_writes, port_name(static_cast<uint16_t>(port + 1), selected));
                } else {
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

std::vector<Span> find_spans(const std::vector<model::Event>& events, Selected selected)
{
    std::vector<Span> spans;
    std::array<bool, 256> seen{};
    bool in_span = false;
    uint32_t opened = 0;  // the last Map Mask write
    for (uint32_t i = 0; i < events.size(); ++i) {
        const model::Event& e = events[i];
        if (e.kind == model::Event::out8 || e.kind == model::Event::out16) {
            follow(e, selected);
        }
        if (is_store(e.kind)) {
            const uint32_t bytes = store_bytes(e);
            if (bytes == 0) {
                continue;
            }
            if (!in_span) {
                const uint32_t begin = opened != 0 ? opened - 1 : i;
                spans.push_back(Span{begin, i + 1, e.map_mask, e.port_or_offset, e.port_or_offset,
                                     0, 0, 0xFF, 0x00});
                seen.fill(false);
                in_span = true;
            }
            Span& span = spans.back();
            span.end = i + 1;
            span.bytes += bytes;
            span.last = static_cast<uint16_t>(e.port_or_offset + bytes - 1);
            // A word's two bytes, or the one byte of a byte store.
            const bool word = e.kind == model::Event::store16 || e.kind == model::Event::fill16;
            const uint32_t kinds = word ? 2 : 1;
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
    if (span.colours == 1) {
        text += ", colour " + decimal(span.low);
    } else {
        text += ", " + decimal(span.colours) + " colours from " + decimal(span.low) + " to " +
                decimal(span.high);
    }
    return text;
}

std::vector<Line> program(const Pass& pass, Selected selected, uint32_t from, uint32_t count)
{
    const auto total = static_cast<uint32_t>(pass.events.size());
    from = std::min(from, total);
    const uint32_t to = from + std::min(count, total - from);
    std::vector<Line> lines;
    lines.reserve(to - from);
    uint32_t next = 0;  // the first span not yet begun
    const auto spans = static_cast<uint32_t>(pass.spans.size());
    for (uint32_t i = 0; i < to; ++i) {
        const model::Event& e = pass.events[i];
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

void apply(const model::Event& e, uint8_t* vram)
{
    const uint32_t bytes = store_bytes(e);
    for (uint32_t i = 0; i < bytes; ++i) {
        const auto address = static_cast<uint16_t>(e.port_or_offset + i);
        put(vram, model::store_reach(e.store_mode, e.map_mask, address), store_byte(e, i));
    }
}

TimeFigure host_time(const Pass& pass)
{
    TimeFigure f;
    if (!pass.complete) {
        return f;
    }
    if (!pass.drew) {
        f.words = "The last pass drew nothing.";
        return f;
    }
    if (pass.clock_step == 0) {
        f.words =
            "This pass ran on the virtual clock of a step or a run to a frame, which stands "
            "still while the machine draws, so it has no time to show: run at full or slow "
            "speed to time a pass in this browser.";
        return f;
    }
    if (pass.clock_step > finest_step_needed) {
        f.words = "This browser's clock moves in steps of " + microseconds(pass.clock_step) +
                  " \xC2\xB5s here, too coarse to time a pass (that needs 20 \xC2\xB5s or "
                  "finer), so no figure is shown. A page served cross-origin isolated, as "
                  "scripts/web.sh serve does, gets a fine clock.";
        return f;
    }
    f.shown = true;
    f.begin = pass.draw_begin % model::dots_per_frame;
    f.length = pass.draw_end - pass.draw_begin;
    f.words = "In this browser, on the model's clock: the pass drew for " +
              milliseconds(f.length, 2) + " ms of the " + milliseconds(model::dots_per_frame, 2) +
              " ms frame (" + percent(f.length, model::dots_per_frame) + "), from line " +
              decimal(f.begin / model::dots_per_line) + ".";
    return f;
}

TimeFigure dos_time(uint64_t pass)
{
    const DosPasses& table = dos_passes();
    TimeFigure f;
    if (table.count == 0) {
        return f;
    }
    const DosPass& p = table.passes[pass % table.count];
    const uint64_t ns = uint64_t{p.cycles} * 1'000'000 / table.cycles_per_ms +
                        uint64_t{p.port_writes} * table.port_write_ns;
    f.shown = true;
    // A pass starts when the retrace it waited for ends.
    f.begin = (model::retrace_start_dot + model::retrace_dots) % model::dots_per_frame;
    f.length = (ns * model::dot_clock_hz + 500'000'000) / 1'000'000'000;
    f.words = "On a PC at DOSBox's default " + grouped(table.cycles_per_ms) +
              " cycles: " + milliseconds(f.length, 1) + " ms of the " +
              milliseconds(model::dots_per_frame, 2) + " ms frame (pass " +
              decimal(pass % table.count) + " of the " + decimal(table.count) +
              "-pass cycle: " + grouped(p.cycles) + " cycles, " + grouped(p.port_writes) +
              " port writes). " +
              (f.length <= model::dots_per_frame
                   ? "It fits in one frame."
                   : "It does not fit in one frame: its page is shown a frame late.");
    return f;
}

Inspector::Inspector(Clock clock) : clock_(std::move(clock)) {}

Inspector::~Inspector()
{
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
    live_ = Selected{};
    model::set_trace(this);
}

void Inspector::restart()
{
    current_ = Pass{};
    last_ = Pass{};
    recording_ = false;
    in_drawing_ = false;
    live_ = Selected{};
    end_replay();
}

void Inspector::close()
{
    if (!open_) {
        return;
    }
    model::set_trace(nullptr);
    open_ = false;
    recording_ = false;
    // What was recorded stays; nothing more is kept up to date.
}

void Inspector::begin_pass(const model::Frame& frame, uint64_t displayed)
{
    current_.complete = false;
    current_.begin_frame = displayed;
    current_.begin_time = frame.time;
    current_.drew = false;
    current_.draw_begin = 0;
    current_.draw_end = 0;
    current_.clock_step = 1;
    current_.events.clear();
    current_.vram_before.assign(model::vram(), model::vram() + model::vram_bytes);
    selected_ = live_;
    in_drawing_ = false;
    recording_ = true;
}

void Inspector::note_clock()
{
    const uint64_t step = clock_.step();
    if (step == 0 || current_.clock_step == 0) {
        current_.clock_step = 0;
    } else {
        current_.clock_step = std::max(current_.clock_step, step);
    }
}

void Inspector::finish_pass(const model::Frame& frame, uint64_t displayed)
{
    if (in_drawing_) {
        current_.draw_end = clock_.now();
        note_clock();
        in_drawing_ = false;
    }
    current_.complete = true;
    current_.end_frame = displayed;
    current_.end_time = frame.time;
    current_.spans = find_spans(current_.events, selected_);
    Selected selected = selected_;
    current_.stats = count(current_.events, selected);
    current_.page = current_.spans.empty() ? -1 : page_of(current_.spans.front().first);
    current_.replayable =
        std::none_of(current_.events.begin(), current_.events.end(),
                     [](const model::Event& e) { return e.kind == model::Event::mode_set; });
    std::swap(current_, last_);
    last_selected_ = selected_;
    end_replay();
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

void Inspector::on_event(const model::Event& e)
{
    if (e.kind == model::Event::out8 || e.kind == model::Event::out16) {
        follow(e, live_);
    }
    if (!recording_) {
        return;
    }
    const bool drawing = is_store(e.kind) || is_map_mask_write(e, live_.seq);
    if (drawing && !in_drawing_) {
        if (!current_.drew) {
            current_.draw_begin = clock_.now();
            current_.drew = true;
        }
        note_clock();
        in_drawing_ = true;
    } else if (!drawing && in_drawing_) {
        current_.draw_end = clock_.now();
        note_clock();
        in_drawing_ = false;
    }
    current_.events.push_back(e);
}

const std::vector<uint8_t>& Inspector::replay(uint32_t spans)
{
    if (!last_.complete || !last_.replayable) {
        end_replay();
        return replay_vram_;
    }
    spans = std::min<uint32_t>(spans, static_cast<uint32_t>(last_.spans.size()));
    if (!replay_valid_ || spans < replayed_) {
        replay_vram_ = last_.vram_before;
        replayed_ = 0;
        replay_valid_ = true;
    }
    const uint32_t from = replayed_ == 0 ? 0 : last_.spans[replayed_ - 1].end;
    const uint32_t to = spans == 0 ? 0 : last_.spans[spans - 1].end;
    for (uint32_t i = from; i < to; ++i) {
        apply(last_.events[i], replay_vram_.data());
    }
    replayed_ = spans;
    return replay_vram_;
}

void Inspector::end_replay()
{
    replay_vram_.clear();
    replay_valid_ = false;
    replayed_ = 0;
}

int Inspector::drawn_page() const
{
    if (!last_.complete || last_.spans.empty()) {
        return -1;
    }
    if (replay_valid_) {
        const Span& span = last_.spans[replayed_ == 0 ? 0 : replayed_ - 1];
        const int page = page_of(span.first);
        return page >= 0 ? page : last_.page;
    }
    return last_.page;
}

}  // namespace inspector
