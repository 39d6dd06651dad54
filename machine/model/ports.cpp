// The adapter's ports: the sequencer, CRT controller and graphics controller behind their index
// and data ports, the attribute controller's index/data flip-flop, the miscellaneous output, and
// the DAC with its write and read indices stepping after every third data byte.
#include <cstdint>

#include "machine/model/memory.hpp"
#include "machine/model/state.hpp"
#include "machine/vga_ports.hpp"

namespace model {

// Port writes land in the shared machine state `m`, and port reads answer from it. For the
// sequencer, CRT and graphics controllers, a write to the index port picks the register that later
// data port accesses reach, so the index must come first. A sequencer data write also refreshes
// the decoded store settings, and a write to either half of the start address first brings the
// display up to date.
StoreMode store_mode(uint8_t memory_mode)
{
    // Chain-4 is tested first and so wins whatever the odd/even bit says: 0x0E gives chain4, 0x06
    // planar, 0x02 odd_even.
    if ((memory_mode & memory_mode_chain4) != 0) {
        return StoreMode::chain4;
    }
    return (memory_mode & memory_mode_odd_even_off) == 0 ? StoreMode::odd_even : StoreMode::planar;
}

// Must run after every change to `m.seq`, because stores use these derived fields. The store path
// is chosen last since it depends on the new `m.store_mode`.
void decode_sequencer()
{
    m.store_mode = store_mode(m.seq[seq_memory_mode]);
    m.map_mask = m.seq[seq_map_mask] & map_mask_planes;
    m.plane_bytes = plane_lanes[m.map_mask];
    choose_store_path();
}

namespace {

// Red and green wait in the latch, and the entry changes as a whole when blue arrives, so a
// half-written colour never reaches the palette.
void write_dac(uint8_t value)
{
    value &= dac_component_bits;
    if (m.dac_write_step < 2) {
        m.dac_latch[m.dac_write_step++] = value;
        return;
    }
    m.dac[m.dac_write_index] = DacEntry{m.dac_latch[0], m.dac_latch[1], value};
    m.dac_write_step = 0;
    // The 8-bit index wraps from 255 to 0, staying inside the 256 entries.
    ++m.dac_write_index;
}

// Steps through its own index and step, so reading leaves a colour half written through
// `write_dac` undisturbed.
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

}  // namespace

void out(uint16_t port, uint8_t value)
{
    switch (port) {
        case ::attr_index:
            // One port takes both index and data, told apart by the flip-flop: 0x30 then 0x41
            // stores 0x41 in register 0x10, as the mask drops the palette source bit and keeps the
            // index within 32 registers.
            if (m.attr_data_next) {
                m.attr[m.attr_index & attr_register_bits] = value;
            } else {
                m.attr_index = value & (attr_register_bits | attr_palette_source);
            }
            m.attr_data_next = !m.attr_data_next;
            break;
        case misc_output_write:
            m.misc_output = value;
            break;
        case ::seq_index:
            m.seq_index = value;
            break;
        case seq_data:
            m.seq[m.seq_index] = value;
            decode_sequencer();
            break;
        case ::dac_pixel_mask:
            m.dac_pixel_mask = value;
            break;
        case ::dac_read_index:
            m.dac_read_index = value;
            // Restarts at red, even if the previous entry was only partly read.
            m.dac_read_step = 0;
            m.dac_state = dac_state_reading;
            break;
        case ::dac_write_index:
            m.dac_write_index = value;
            m.dac_write_step = 0;
            m.dac_state = dac_state_writing;
            break;
        case dac_data:
            write_dac(value);
            break;
        case ::gc_index:
            m.gc_index = value;
            break;
        case gc_data:
            m.gc[m.gc_index] = value;
            break;
        case ::crtc_index:
            m.crtc_index = value;
            break;
        case crtc_data:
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
        case ::attr_index:
            return m.attr_index;
        case attr_data_read:
            return m.attr[m.attr_index & attr_register_bits];
        case ::seq_index:
            return m.seq_index;
        case seq_data:
            return m.seq[m.seq_index];
        case ::dac_pixel_mask:
            return m.dac_pixel_mask;
        // Returns the DAC state, not the index: 0x03 after a read index was set, 0x00 after a
        // write index.
        case ::dac_read_index:
            return m.dac_state;
        case ::dac_write_index:
            return m.dac_write_index;
        case dac_data:
            // This read has a side effect: it moves on to the next component.
            return read_dac();
        case misc_output_read:
            return m.misc_output;
        case ::gc_index:
            return m.gc_index;
        case gc_data:
            return m.gc[m.gc_index];
        case ::crtc_index:
            return m.crtc_index;
        case crtc_data:
            return m.crtc[m.crtc_index];
        case input_status_1:
            return read_input_status();
        default:
            return 0xFF;  // an open bus
    }
}

}  // namespace model
