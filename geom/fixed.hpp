// Integer helpers with the wrap-around of 16- and 32-bit two's-complement machines. Every
// computation of the demo that can leave its range goes through these, so nothing relies on
// signed overflow (undefined in C++). No floating point, no 64-bit division.
#pragma once

#include <stdint.h>

// Low 16 bits, read as signed.
constexpr int16_t wrap16(int32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}
// Low 32 bits, read as signed.
constexpr int32_t wrap32(uint32_t v)
{
    return static_cast<int32_t>(v);
}

constexpr int16_t add16(int32_t a, int32_t b)
{
    return wrap16(static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)));
}
constexpr int16_t sub16(int32_t a, int32_t b)
{
    return wrap16(static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)));
}

constexpr int32_t add32(int32_t a, int32_t b)
{
    return wrap32(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t sub32(int32_t a, int32_t b)
{
    return wrap32(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t neg32(int32_t a)
{
    return wrap32(0u - static_cast<uint32_t>(a));
}
// Low 32 bits of the signed product.
constexpr int32_t mul32(int32_t a, int32_t b)
{
    return wrap32(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// a << n in 32 bits, bits shifted out are lost.
constexpr int32_t shl32(int32_t a, unsigned n)
{
    return wrap32(static_cast<uint32_t>(a) << n);
}
// Arithmetic shift right: rounds toward minus infinity, as >> of a negative value does since
// C++20 (one instruction).
constexpr int32_t sar32(int32_t a, unsigned n)
{
    return a >> n;
}
// Signed division truncating toward zero. b must not be 0; INT32_MIN / -1 wraps to INT32_MIN.
constexpr int32_t div32(int32_t a, int32_t b)
{
    if (b == -1) {
        return neg32(a);
    }
    return a / b;
}
