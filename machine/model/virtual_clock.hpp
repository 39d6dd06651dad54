// A host on a virtual clock: now() is a counter, and a wait moves it straight to the wait's end,
// so a run takes no longer than its work. The model runs on one when no host is attached; the
// headless host, the tests and the fuzzers derive from it and override the frame, mode set and
// console hooks they need.
#pragma once

#include <cstdint>

#include "machine/model/pc.hpp"

namespace model {

class VirtualClock : public Host {
public:
    uint64_t time = 0;       // dot clocks; whoever owns the host may also set it
    uint64_t overshoot = 0;  // every wait ends this many dots late, as a real-time sleep can
    uint64_t waits = 0;      // waits asked for

    uint64_t now() override { return time; }
    void wait_until(uint64_t t) override
    {
        ++waits;
        if (t > time) {
            time = t + overshoot;
        }
    }
    void on_frame(const Frame& /*frame*/) override {}
};

}  // namespace model
