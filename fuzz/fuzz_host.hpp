// A model host for fuzzing: the model's virtual clock, frames checked for size and read whole
// (so the sanitizers see any short frame), and a trace that checks where stores land.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstdio>

#include "machine/model/pc.hpp"
#include "machine/model/virtual_clock.hpp"

namespace fuzzing {

class Host : public model::VirtualClock {
public:
    uint64_t frames = 0;
    uint32_t checksum = 0;

    void on_frame(const model::Frame& frame) override
    {
        if (frame.pixels() == nullptr || frame.dac == nullptr) {
            std::fprintf(stderr, "frame without pixels or palette\n");
            std::abort();
        }
        // Touch every byte so a frame shorter than 64,000 indices is an out-of-bounds read.
        uint32_t sum = 0;
        for (std::size_t i = 0; i < model::frame_pixels; ++i) {
            sum += frame.pixels()[i];
        }
        for (int i = 0; i < 256; ++i) {
            sum += frame.dac[i].r + frame.dac[i].g + frame.dac[i].b;
        }
        checksum += sum;
        ++frames;
    }
};

// Aborts on any store or fill outside [low, low + size) byte positions.
class PageGuard : public model::Trace {
public:
    uint32_t low = 0;
    uint32_t size = 16000;
    uint64_t stores = 0;

    void on_event(const model::Event& e) override
    {
        uint32_t first = e.port_or_offset;
        uint32_t count = 0;
        switch (e.kind) {
        case model::Event::store8: count = 1; break;
        case model::Event::store16: count = 2; break;
        case model::Event::fill8: count = e.count; break;
        case model::Event::fill16: count = 2u * e.count; break;
        default: return;
        }
        ++stores;
        if (count == 0) {
            return;
        }
        if (first < low || first + count > low + size) {
            std::fprintf(stderr, "store of %u positions at 0x%04X outside [0x%04X, 0x%04X)\n",
                         count, first, low, low + size);
            std::abort();
        }
    }
};

}  // namespace fuzzing
