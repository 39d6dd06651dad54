// Video memory: block fills and the BIOS's clear of the chained window.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "machine/model/memory.hpp"
#include "machine/model/state.hpp"

namespace model {

// GCC's constant propagation would clone the fill for a caller's constant count and expand its
// memset inline as `rep stos`, slower for a background band than the library's memset.
#if defined(__GNUC__) && !defined(__clang__)
#define MODEL_KEEP_MEMSET [[gnu::noipa]]
#else
#define MODEL_KEEP_MEMSET
#endif

// `count` consecutive planar stores from `address` (wrapping at the window's end): `first` at
// the first, third, ... position and `second` at the second, fourth, ... one.
void fill_planar(uint16_t address, uint32_t count, uint8_t first, uint8_t second)
{
    const uint32_t mask = m.plane_bytes;
    if (first == second && mask == all_planes) {
        fill_all_planes(address, count, first);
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

// All planes, one byte: every byte of each position is the value, so the stores are one memset
// up to the window's end and one from its start. A fill of the whole window or more leaves it
// all the value, whatever its start.
MODEL_KEEP_MEMSET void fill_all_planes(uint16_t address, uint32_t count, uint8_t value)
{
    if (count >= positions) {
        std::memset(m.planes, value, sizeof m.planes);
        return;
    }
    const uint32_t run = std::min(count, positions - address);
    std::memset(m.planes + address, value, 4 * run);
    if (run != count) [[unlikely]] {
        std::memset(m.planes, value, 4 * (count - run));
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
