// The adapter's registers that make the mode, read from the model and said in words.
#pragma once

#include <string>
#include <vector>

namespace inspector {

// One register as the panel lists it.
struct Register {
    std::string name;     // "Map Mask"
    std::string where;    // "3C4h index 02h"
    unsigned value;       // 8 bits, or 16 for the start address
    int digits;           // hexadecimal digits to show it with
    std::string bits;     // the bits that matter, named: "chain-4 0, odd/even off 1"
    std::string meaning;  // one sentence
    bool decoded;         // the model acts on it (else it holds the value only)
};
// Miscellaneous Output; the sequencer's Clocking Mode, Map Mask and Memory Mode; the CRT
// controller's Maximum Scan Line, Offset, Underline Location, Mode Control and Start Address
// (as written, and as latched at the last retrace); the graphics controller's Mode,
// Miscellaneous and Bit Mask; the attribute controller's Mode Control: read from the model now,
// named and split into bit fields as machine/vga_registers.hpp lists them.
std::vector<Register> registers();

}  // namespace inspector
