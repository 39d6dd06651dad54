// Video memory: the host's stores, decoded by the sequencer's Memory Mode and gated by its Map
// Mask. Inline, so that each store of interface.cpp compiles to a few instructions.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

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
        t[mask] = __builtin_bit_cast(uint32_t, lanes);
    }
    return t;
}();
inline constexpr uint32_t all_planes = plane_lanes[map_mask_planes];

// A planar store: the byte repeated into the enabled lanes, one read-modify-write.
inline void put_planar(uint16_t address, uint8_t value)
{
    uint32_t& word = m.planes[address];
    word = (word & ~m.plane_bytes) | (repeat4(value) & m.plane_bytes);
}

// One byte store at a window address: planar as the fast path does, any other mode where
// store_reach says.
inline void put_byte(uint16_t address, uint8_t value)
{
    if (m.store_mode == StoreMode::planar) {
        put_planar(address, value);
        return;
    }
    store_byte_at(bytes(), store_reach(m.store_mode, m.map_mask, address), value);
}

// 4 to 64 bytes (a multiple of 4) of `value` from `at`, as three overlapping 4-byte stores below
// 16 bytes and four overlapping 16-byte stores from there: a span's middle is a few dozen bytes,
// less than a call to memset costs, and its length, which varies from row to row, picks between
// only two ways. Every byte of the pattern is the value, so a store may start at any byte.
inline void set_short(uint8_t* at, uint8_t value, uint32_t length)
{
    if (length < 16) {
        const uint32_t word = repeat4(value);
        const uint32_t last = length - 4;
        std::memcpy(at, &word, 4);
        std::memcpy(at + last / 2, &word, 4);
        std::memcpy(at + last, &word, 4);
        return;
    }
    using Pattern = uint8_t __attribute__((vector_size(16)));
    const Pattern p = Pattern{} + value;
    // Starts 0, a third of the way (rounded up), two thirds, the end: no gap passes 16 bytes.
    const uint32_t last = length - 16;
    const uint32_t third = ((last + 2) * 0x5556u) >> 16;
    std::memcpy(at, &p, 16);
    std::memcpy(at + third, &p, 16);
    std::memcpy(at + last - third, &p, 16);
    std::memcpy(at + last, &p, 16);
}

inline constexpr uint32_t short_fill = 16;  // positions

// `count` planar stores of one byte from `address`. With all planes enabled every byte of each
// position is the value: a short run is a few plain stores, anything else a memset.
inline void fill_planar_byte(uint16_t address, uint32_t count, uint8_t value)
{
    if (m.plane_bytes == all_planes) {
        if (count - 1 < short_fill && address + count <= positions) {
            set_short(bytes() + 4u * address, value, 4 * count);
        } else {
            fill_all_planes(address, count, value);
        }
    } else {
        fill_planar(address, count, value, value);
    }
}

}  // namespace model
