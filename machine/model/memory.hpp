// Video memory: the host's stores, decoded by the sequencer's Memory Mode and gated by its Map
// Mask. Inline, so that each store of interface.cpp compiles to a few instructions.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "machine/model/state.hpp"

namespace model {

constexpr uint32_t repeat4(uint8_t v)
{
    return v * 0x0101'0101u;
}

// The byte lanes of a planes word that each Map Mask enables, in memory order.
inline constexpr std::array<uint32_t, 16> plane_lanes = [] {
    std::array<uint32_t, 16> t{};
    for (unsigned mask = 0; mask < 16; ++mask) {
        std::array<uint8_t, 4> lanes{};
        for (unsigned k = 0; k < 4; ++k) {
            lanes[k] = ((mask >> k) & 1) != 0 ? 0xFF : 0x00;
        }
        t[mask] = std::bit_cast<uint32_t>(lanes);
    }
    return t;
}();

// One byte store at a window address.
inline void put_byte(uint16_t address, uint8_t value)
{
    switch (m.store_mode) {
        case StoreMode::planar: {
            uint32_t& word = m.planes[address];
            word = (word & ~m.plane_bytes) | (repeat4(value) & m.plane_bytes);
            break;
        }
        case StoreMode::chain4: {
            // Plane by the low two address bits, at the position with them cleared.
            const unsigned plane = address & 3u;
            if (((m.map_mask >> plane) & 1) != 0) {
                bytes()[4u * (address & ~3u) + plane] = value;
            }
            break;
        }
        case StoreMode::odd_even: {
            // Even addresses reach planes 0 and 2, odd ones planes 1 and 3, at the even position.
            const unsigned plane = address & 1u;
            uint8_t* at = bytes() + 4u * (address & ~1u);
            if (((m.map_mask >> plane) & 1) != 0) {
                at[plane] = value;
            }
            if (((m.map_mask >> (plane + 2)) & 1) != 0) {
                at[plane + 2] = value;
            }
            break;
        }
    }
}

}  // namespace model
