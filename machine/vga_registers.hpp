// The VGA registers by name: each controller's ports, and each register's index and named bit
// fields, for whatever explains the adapter (the inspector's register table and its counts of
// port writes). The numbers come from vga_ports.hpp; this adds the names.
#pragma once

#include "machine/vga_ports.hpp"

// A controller reached through an index port and the data port after it; the Miscellaneous
// Output register has a port of its own.
enum class VgaController : uint8_t { own_port, sequencer, crtc, graphics, attribute };

// A bit field of a register: its name and its bits (a field of one bit reads 0 or 1, a wider one
// its value shifted down).
struct VgaField {
    const char* name;
    uint8_t mask;
};

struct VgaRegister {
    VgaController controller;
    uint8_t index;  // at the controller's index port (own_port: none)
    const char* name;
    VgaField fields[5];  // the fields that matter, in the order they are named; the rest empty
};

struct VgaControllerPorts {
    const char* name;  // as a port write is named: "Sequencer Map Mask", "CRTC Offset"
    uint16_t index_port;
    uint16_t data_port;
};

constexpr VgaControllerPorts vga_ports_of(VgaController c)
{
    switch (c) {
        case VgaController::sequencer:
            return {"Sequencer", seq_index, seq_data};
        case VgaController::crtc:
            return {"CRTC", crtc_index, crtc_data};
        case VgaController::graphics:
            return {"Graphics", gc_index, gc_data};
        case VgaController::attribute:
            return {"Attribute controller", attr_index, attr_index};
        case VgaController::own_port:
        default:
            return {"", misc_output_write, misc_output_read};
    }
}

inline constexpr VgaRegister vga_registers[] = {
    {VgaController::own_port,
     0,
     "Miscellaneous Output",
     {{"colour ports", misc_output_colour},
      {"memory on", misc_output_ram},
      {"clock", misc_output_clock},
      {"sync", misc_output_sync}}},
    {VgaController::sequencer,
     seq_clocking_mode,
     "Clocking Mode",
     {{"8-dot", clocking_dot8},
      {"half clock", clocking_half_dot_clock},
      {"screen off", clocking_screen_off}}},
    {VgaController::sequencer,
     seq_map_mask,
     "Map Mask",
     {{"plane 0", 0x01}, {"1", 0x02}, {"2", 0x04}, {"3", 0x08}}},
    {VgaController::sequencer,
     seq_memory_mode,
     "Memory Mode",
     {{"chain-4", memory_mode_chain4},
      {"odd/even off", memory_mode_odd_even_off},
      {"256 KiB", memory_mode_extended}}},
    {VgaController::crtc, crtc_overflow, "Overflow", {}},
    {VgaController::crtc,
     crtc_max_scan_line,
     "Maximum Scan Line",
     {{"lines a row - 1 =", max_scan_lines}, {"doubling", max_scan_double}}},
    {VgaController::crtc, crtc_start_high, "Start Address High", {}},
    {VgaController::crtc, crtc_start_low, "Start Address Low", {}},
    {VgaController::crtc, crtc_vertical_display_end, "Vertical Display End", {}},
    {VgaController::crtc, crtc_offset, "Offset", {}},
    {VgaController::crtc,
     crtc_underline,
     "Underline Location",
     {{"double-word", underline_double_word}, {"count by 4", underline_count_by_4}}},
    {VgaController::crtc,
     crtc_mode_control,
     "Mode Control",
     {{"byte mode", mode_control_byte},
      {"sync on", mode_control_timing},
      {"wrap", mode_control_wrap},
      {"count by 2", mode_control_count_by_2}}},
    {VgaController::graphics,
     gc_mode,
     "Graphics Mode",
     {{"write mode", gc_mode_write},
      {"read mode 1", gc_mode_read},
      {"odd/even", gc_mode_odd_even},
      {"256-colour", gc_mode_shift256}}},
    {VgaController::graphics,
     gc_misc,
     "Graphics Miscellaneous",
     {{"graphics", gc_misc_graphics},
      {"chain odd/even", gc_misc_chain_odd_even},
      {"window", gc_misc_memory_map}}},
    {VgaController::graphics, gc_bit_mask, "Bit Mask", {}},
    {VgaController::attribute,
     attr_mode_control,
     "Attribute Mode Control",
     {{"graphics", attr_mode_graphics},
      {"8-bit colour", attr_mode_8bit},
      {"blink", attr_mode_blink}}},
};

// The register at `index` of controller `c`, or nullptr when the table names none there.
constexpr const VgaRegister* vga_register(VgaController c, unsigned index)
{
    for (const VgaRegister& r : vga_registers) {
        if (r.controller == c && r.index == index) {
            return &r;
        }
    }
    return nullptr;
}
