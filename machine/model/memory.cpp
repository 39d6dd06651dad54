// Video memory: block fills and the BIOS's clear of the chained window.
#include <algorithm>
#include <cstdint>

#include "machine/model/memory.hpp"
#include "machine/model/state.hpp"

namespace model {

// `count` consecutive planar stores from `address` (wrapping at the window's end): `first` at
// the first, third, ... position and `second` at the second, fourth, ... one.
void fill_planar(uint16_t address, uint32_t count, uint8_t first, uint8_t second)
{
    const uint32_t mask = m.plane_bytes;
    if (first == second && mask == 0xFFFF'FFFFu) {
        // All planes, one byte: a plain word fill, in runs up to the end of the window.
        const uint32_t pattern = repeat4(first);
        uint32_t at = address;
        while (count != 0) {
            const uint32_t run = std::min(count, positions - at);
            std::fill_n(m.planes + at, run, pattern);
            count -= run;
            at = (at + run) & (positions - 1);
        }
        return;
    }
    const uint32_t keep = ~mask;
    const uint32_t p0 = repeat4(first) & mask;
    const uint32_t p1 = repeat4(second) & mask;
    uint16_t at = address;
    for (uint32_t i = 0; i + 1 < count; i += 2) {
        m.planes[at] = (m.planes[at] & keep) | p0;
        at = static_cast<uint16_t>(at + 1);
        m.planes[at] = (m.planes[at] & keep) | p1;
        at = static_cast<uint16_t>(at + 1);
    }
    if ((count & 1) != 0) {
        m.planes[at] = (m.planes[at] & keep) | p0;
    }
}

// The 64 KiB window as chain-4 maps it: every plane of every fourth position. The other
// positions keep what they held.
void clear_chained_window()
{
    for (uint32_t p = 0; p < positions; p += 4) {
        m.planes[p] = 0;
    }
}

}  // namespace model
