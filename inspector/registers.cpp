// The register table: each row's name, place and bit fields from machine/vga_registers.hpp, its
// value from the model, and a sentence of what the value does.
#include "inspector/registers.hpp"

#include <bit>
#include <cstdint>

#include "inspector/format.hpp"
#include "inspector/pictures.hpp"
#include "machine/model/pc.hpp"
#include "machine/vga_registers.hpp"

namespace inspector {
namespace {

// Builds the list of display registers that the panel shows, each with its value, its named bits
// and a sentence on their effect. registers() reads the model afresh on each call and passes the
// raw values to the *_words functions, which choose the sentence; row() then looks up the table
// entry and adds name, place and fields. Rows that span two registers or need another bit summary
// are built or patched in registers() itself. Nothing is cached and nothing is written to the
// model.
const char* const held = " The model holds this value but does not act on it.";

// The pair must be one the table lists, because the pointer from the lookup is dereferenced as it
// comes.
const VgaRegister& entry(VgaController c, unsigned index)
{
    return *vga_register(c, index);
}

uint8_t read(const VgaRegister& r)
{
    // Each controller has its own index space, so the same index means another register under
    // another controller. The port of its own has no index and falls to Miscellaneous Output.
    switch (r.controller) {
        case VgaController::sequencer:
            return model::seq_reg(r.index);
        case VgaController::crtc:
            return model::crtc_reg(r.index);
        case VgaController::graphics:
            return model::gc_reg(r.index);
        case VgaController::attribute:
            return model::attr_reg(r.index);
        case VgaController::own_port:
        default:
            return model::misc_output();
    }
}

// "3C4h index 02h", or a port of its own with where it reads back: "3C2h (read 3CCh)".
std::string where(const VgaRegister& r)
{
    const VgaControllerPorts ports = vga_ports_of(r.controller);
    // For a port of its own the two port numbers mean something else: the first is where it is
    // written, the second where it reads back. Elsewhere the first is the index port and the
    // register's index completes the place.
    if (r.controller == VgaController::own_port) {
        return hex_h(ports.index_port, 3) + " (read " + hex_h(ports.data_port, 3) + ")";
    }
    return hex_h(ports.index_port, 3) + " index " + hex_h(r.index, 2);
}

// The fields of `value` as the table names them: "chain-4 0, odd/even off 1, 256 KiB 1".
std::string fields(const VgaRegister& r, unsigned value)
{
    std::string text;
    for (const VgaField& f : r.fields) {
        // A null name ends the list early, so a register with fewer fields than the array holds
        // leaves the rest unnamed.
        if (f.name == nullptr) {
            break;
        }
        // Shifting by the mask's trailing zeros brings the field down to bit 0: value 63h under
        // mask C0h is 40h, shifted by 6 gives 1. A mask must have a bit set for this to mean
        // anything.
        const unsigned v = (value & f.mask) >> std::countr_zero(f.mask);
        if (!text.empty()) {
            text += ", ";
        }
        text.append(f.name).append(" ").append(decimal(v));
    }
    return text;
}

// A row of the table, named and placed as machine/vga_registers.hpp has it, read from the model.
Register row(VgaController c, unsigned index, std::string meaning, bool decoded)
{
    // The value is read here again, apart from the caller's read for the meaning, so the two agree
    // only while the machine does not change between them. Two digits suit the 8-bit registers
    // this serves.
    const VgaRegister& r = entry(c, index);
    const uint8_t value = read(r);
    return {r.name, where(r), value, 2, fields(r, value), std::move(meaning), decoded};
}

std::string page_words(uint16_t start)
{
    const int page = page_of(start);
    // The test for -1 must come first, since it keeps page from being used as an index. A start
    // inside a page but not at its first byte is also reported as an offset, because the picture
    // shown would then be shifted.
    if (page < 0 || start != page_offsets[page]) {
        return "offset " + hex_h(start, 4) + " (" + far_address(start) +
               "), not the start of a page";
    }
    return page_name(page) + " (" + far_address(start) + ", the " +
           (page == 0 ? "first" : "second") + ")";
}

std::string start_bits(uint16_t start)
{
    return "high " + hex_h(start >> 8, 2) + ", low " + hex_h(start & 0xFFu, 2);
}

std::string misc_output_words(uint8_t misc)
{
    // Both fields are brought down to 0 to 3. For 63h the clock is 0 and the sync 1, which reads
    // as 3D4h, 25.175 MHz and 400 lines; clocks 2 and 3 both read as external.
    const unsigned clock = (misc & misc_output_clock) >> 2;
    const unsigned sync = (misc & misc_output_sync) >> 6;
    const char* const lines[4] = {"an unused setting", "400 lines", "350 lines", "480 lines"};
    return std::string("The CRT controller answers at ") +
           ((misc & misc_output_colour) != 0 ? "3D4h and Input Status 1 at 3DAh"
                                             : "3B4h and Input Status 1 at 3BAh") +
           ", the dot clock is " +
           (clock == 0   ? "25.175 MHz"
            : clock == 1 ? "28.322 MHz"
                         : "external") +
           ", and the sync polarities ask the monitor for " + lines[sync] + "." + held;
}

std::string clocking_words(uint8_t clocking)
{
    // Each branch of the last choice ends its sentence with a full stop, because the text in held
    // starts with a space and a new sentence.
    return std::string("Character clocks of ") + ((clocking & clocking_dot8) != 0 ? "8" : "9") +
           " dots at the " + ((clocking & clocking_half_dot_clock) != 0 ? "halved" : "full") +
           " dot clock, screen " + ((clocking & clocking_screen_off) != 0 ? "blanked." : "on.") +
           held;
}

std::string map_mask_words(uint8_t map_mask)
{
    // Only the plane bits count, so a value with just higher bits set still reads as no plane
    // enabled.
    return (map_mask & map_mask_planes) == 0
               ? "No plane enabled: a store changes nothing."
               : "A store writes its byte into " + planes_text(map_mask) +
                     " at the byte position it addresses.";
}

std::string memory_mode_words(uint8_t memory_mode)
{
    // The model's own decoding picks the case, so the sentence follows how the model stores
    // instead of a second reading of the bits.
    switch (model::store_mode(memory_mode)) {
        case model::StoreMode::chain4:
            return "Chained: the low two offset bits pick the plane, so the offsets run through "
                   "the pixels one by one and only 64 KiB of the 256 are reached.";
        case model::StoreMode::odd_even:
            return "Odd/even: even offsets reach planes 0 and 2, odd ones planes 1 and 3, as text "
                   "mode keeps characters and their attributes.";
        case model::StoreMode::planar:
        default:
            return "Unchained: a store to offset p writes byte position p of every plane the Map "
                   "Mask enables, so one byte store can set four pixels side by side.";
    }
}

std::string max_scan_words(uint8_t max_scan, bool graphics)
{
    const uint8_t overflow = model::crtc_reg(crtc_overflow);
    // The last displayed line has ten bits: eight in its own register, bit 8 in Overflow bit 1 and
    // bit 9 in Overflow bit 6. With 8Fh and Overflow 1Fh that is 143 + 256 = 399, and the added 1
    // makes it a count of 400 lines.
    const unsigned shown_lines = (model::crtc_reg(crtc_vertical_display_end) |
                                  ((overflow >> 1) & 1u) << 8 | ((overflow >> 6) & 1u) << 9) +
                                 1;
    // The field holds one less than the number of scans, so the result is at least 1 and can
    // divide below. 41h gives 2 scans with doubling off, and 400 / 2 = 200 rows; a remainder is
    // dropped.
    const unsigned per_row =
        ((max_scan & max_scan_lines) + 1u) * ((max_scan & max_scan_double) != 0 ? 2u : 1u);
    return graphics ? "Each row of pixels is scanned " + decimal(per_row) + " times, so " +
                          decimal(shown_lines / per_row) + " rows fill the " +
                          decimal(shown_lines) + " lines the display shows." + held
                    : "Character rows are " + decimal(per_row) + " scan lines tall, so " +
                          decimal(shown_lines / per_row) + " of them fill the " +
                          decimal(shown_lines) + " lines the display shows." + held;
}

std::string offset_words(unsigned pitch, unsigned shift, bool graphics)
{
    // The pixel count holds only in byte mode, where every position is displayed: a pitch of 80 is
    // 320 pixels. With a larger shift positions are skipped, so the sentence stops at the pitch.
    return graphics && shift == 0
               ? "Rows start " + decimal(pitch) +
                     " byte positions apart: " + decimal(pitch * model::plane_count) +
                     " pixels, four to a position, one in each plane."
               : "Rows start " + decimal(pitch) + " byte positions apart.";
}

std::string underline_words(uint8_t underline)
{
    return (underline & underline_double_word) != 0
               ? "Double-word addressing on: the display reads every fourth byte position."
               : "Double-word addressing off: Mode Control decides how the display steps "
                 "through memory.";
}

std::string mode_control_words(unsigned shift)
{
    // The shift already combines Underline Location and Mode Control, so this row can report
    // double-word addressing that its own register did not ask for.
    switch (shift) {
        case 0:
            return "Byte mode: the display reads byte positions one after another, four pixels "
                   "(one from each plane) at each.";
        case 1:
            return "Word mode: the display reads every second byte position.";
        default:
            return "Double-word addressing overrides it: the display reads every fourth byte "
                   "position.";
    }
}

std::string gc_mode_words(uint8_t mode)
{
    // The mode number is printed whatever it is, but the explanation follows only for mode 0. 40h
    // reads as write mode 0 with the 256-colour shift.
    return "Write mode " + decimal(mode & gc_mode_write) +
           ((mode & gc_mode_write) == 0 ? ": a stored byte goes to the enabled planes as it is"
                                        : "") +
           ((mode & gc_mode_shift256) != 0 ? "; the 256-colour shift makes each pixel one byte."
                                           : ".") +
           " The model holds this value and always stores as write mode 0 does.";
}

std::string gc_misc_words(uint8_t misc)
{
    const char* const windows[4] = {"A000:0000, 128 KiB", "A000:0000, 64 KiB", "B000:0000, 32 KiB",
                                    "B800:0000, 32 KiB"};
    const bool graphics = (misc & gc_misc_graphics) != 0;
    // The two-bit memory map field, shifted down, indexes the four windows. 05h is graphics with
    // field 1: A000:0000, 64 KiB.
    return std::string(graphics ? "Graphics" : "Text") + ": the display shows " +
           (graphics ? "bytes as pixels" : "characters from the font") +
           "; the memory window is at " + windows[(misc & gc_misc_memory_map) >> 2] + ".";
}

std::string bit_mask_words(uint8_t bit_mask)
{
    // Any value but FFh gets the conditional wording, since the model's stores ignore the mask.
    return std::string(bit_mask == 0xFF ? "All eight bits of a stored byte are written."
                                        : "Only the set bits of a stored byte would be written.") +
           " The model holds this value and always writes all eight.";
}

std::string attr_mode_words(uint8_t mode)
{
    return std::string((mode & attr_mode_8bit) != 0
                           ? "8-bit colour: each pixel's byte goes to the DAC as it is, an index "
                             "into its 256 entries."
                           : "Each pixel passes the 16-entry attribute palette before the DAC.") +
           held;
}

}  // namespace

// The order of the pushes is the order of the list. Each row passed false for decoded has a
// meaning that says the model only holds the value; keep the flag and the sentence in step when
// changing either.
std::vector<Register> registers()
{
    using C = VgaController;
    // Taken once, so that the rows whose wording depends on the mode agree with each other.
    const bool graphics = in_graphics_mode();
    std::vector<Register> out;
    out.push_back(row(C::own_port, 0, misc_output_words(model::misc_output()), false));
    out.push_back(row(C::sequencer, seq_clocking_mode,
                      clocking_words(model::seq_reg(seq_clocking_mode)), false));
    out.push_back(
        row(C::sequencer, seq_map_mask, map_mask_words(model::seq_reg(seq_map_mask)), true));
    out.push_back(row(C::sequencer, seq_memory_mode,
                      memory_mode_words(model::seq_reg(seq_memory_mode)), true));
    out.push_back(row(C::crtc, crtc_max_scan_line,
                      max_scan_words(model::crtc_reg(crtc_max_scan_line), graphics), false));

    const uint8_t offset = model::crtc_reg(crtc_offset);
    // Shared by the Offset and Mode Control rows, so both describe the same addressing.
    const unsigned shift =
        model::address_shift(model::crtc_reg(crtc_underline), model::crtc_reg(crtc_mode_control));
    Register offset_row =
        row(C::crtc, crtc_offset,
            offset_words(model::row_positions(offset, shift), shift, graphics), true);
    // Replaces the field list with the arithmetic: the register counts in twos, so 40 reads as "40
    // x 2 = 80 counts a row". The pitch in the meaning also takes in the shift.
    offset_row.bits = decimal(offset) + " x 2 = " + decimal(2u * offset) + " counts a row";
    out.push_back(std::move(offset_row));
    out.push_back(
        row(C::crtc, crtc_underline, underline_words(model::crtc_reg(crtc_underline)), true));
    out.push_back(row(C::crtc, crtc_mode_control, mode_control_words(shift), true));

    // The start address: its two registers as one row, and the value the last retrace latched.
    const auto start = static_cast<uint16_t>((model::crtc_reg(crtc_start_high) << 8) |
                                             model::crtc_reg(crtc_start_low));
    const VgaRegister& high = entry(C::crtc, crtc_start_high);
    // Built by hand because row() handles a single 8-bit register. The place names the high
    // register in full and adds the low one's index; the value needs four digits.
    out.push_back(
        {"Start Address", where(high) + ", " + hex_h(crtc_start_low, 2), start, 4,
         start_bits(start),
         graphics
             ? "From the next retrace on the display shows " + page_words(start) + "."
             : "From the next retrace on the display starts at offset " + hex_h(start, 4) + ".",
         true});
    // Differs from the registers above after a new start is written and before the next retrace
    // takes it over, which is why both rows exist.
    const uint16_t latched = model::latched_start();
    out.push_back({"Start Address, latched", "at the last retrace", latched, 4, start_bits(latched),
                   graphics ? "The display shows " + page_words(latched) +
                                  " now: the last retrace latched it."
                            : "The display starts at offset " + hex_h(latched, 4) + " now.",
                   true});

    out.push_back(row(C::graphics, gc_mode, gc_mode_words(model::gc_reg(gc_mode)), false));
    out.push_back(row(C::graphics, gc_misc, gc_misc_words(model::gc_reg(gc_misc)), true));
    const uint8_t bit_mask = model::gc_reg(gc_bit_mask);
    Register bit_mask_row = row(C::graphics, gc_bit_mask, bit_mask_words(bit_mask), false);
    // The count of set bits replaces the field list: F0h reads as "4 of 8 bits".
    bit_mask_row.bits = decimal(static_cast<uint64_t>(std::popcount(bit_mask))) + " of 8 bits";
    out.push_back(std::move(bit_mask_row));
    out.push_back(row(C::attribute, attr_mode_control,
                      attr_mode_words(model::attr_reg(attr_mode_control)), false));
    return out;
}

}  // namespace inspector
