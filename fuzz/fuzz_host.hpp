// What the fuzz targets share: a model host on the model's virtual clock whose frames
// AddressSanitizer checks whole for size; a guard that makes any access to video memory outside a
// range of it an AddressSanitizer error; and reading the input's fields.
#pragma once

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "machine/model/pc.hpp"
#include "machine/model/virtual_clock.hpp"

namespace fuzzing {

// A signed 16-bit field of the input, low byte first.
inline int16_t read16(const uint8_t* p)
{
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

class Host : public model::VirtualClock {
public:
    uint64_t frames = 0;
    uint32_t checksum = 0;

    void on_frame(const model::Frame& frame) override
    {
        const uint8_t* const pixels = frame.pixels();
        if (pixels == nullptr || frame.dac == nullptr) {
            std::fprintf(stderr, "frame without pixels or palette\n");
            std::abort();
        }
        // Every index and palette entry must lie in live memory, so a frame shorter than 64,000
        // indices fails as if each were read; AddressSanitizer's shadow says so at an eighth of
        // the cost. Reading both ends as well faults on a pointer into unmapped memory.
        require_live(pixels, model::frame_pixels, "frame pixels");
        require_live(frame.dac, 256 * sizeof(model::DacEntry), "frame palette");
        checksum += pixels[0] + pixels[model::frame_pixels - 1];
        ++frames;
    }

private:
    static void require_live(const void* p, std::size_t size, const char* what)
    {
        void* const bad = __asan_region_is_poisoned(const_cast<void*>(p), size);
        if (bad != nullptr) {
            std::fprintf(stderr, "%s: %zu bytes at %p reach %p, which is not live\n", what, size, p,
                         bad);
            __asan_describe_address(bad);
            std::abort();
        }
    }
};

// Leaves only byte positions [low, low + size) of video memory (position p holds the planes at
// vram()[4p] to vram()[4p + 3]) open to access: every other byte is poisoned, so a store the model
// makes there stops the run with the stack that made it. Both bounds must be even (AddressSanitizer
// poisons in eight-byte granules). Open the whole memory before anything touches all of it, such
// as model::reset.
class VramGuard {
public:
    void allow(uint32_t low, uint32_t size)
    {
        if (low == low_ && size == size_) {
            return;
        }
        const uint32_t end = low + size;
        if (low % 2 != 0 || size % 2 != 0 || end > positions) {
            std::fprintf(stderr, "guard [0x%X, 0x%X) is not an even range of positions\n", low,
                         end);
            std::abort();
        }
        uint8_t* const vram = const_cast<uint8_t*>(model::vram());
        __asan_unpoison_memory_region(vram, model::vram_bytes);
        __asan_poison_memory_region(vram, 4u * low);
        __asan_poison_memory_region(vram + 4u * end, 4u * (positions - end));
        // The guard is the check: without AddressSanitizer there would be none.
        const uint8_t* const outside = end < positions ? vram + 4u * end : vram + 4u * low - 1;
        if ((end < positions || low > 0) && __asan_address_is_poisoned(outside) == 0) {
            std::fprintf(stderr, "video memory outside the guard is not poisoned\n");
            std::abort();
        }
        low_ = low;
        size_ = size;
    }
    void allow_all() { allow(0, positions); }

private:
    static constexpr uint32_t positions = model::byte_positions;
    uint32_t low_ = 0;
    uint32_t size_ = positions;
};

}  // namespace fuzzing
