// The demo on a virtual clock with an inspector open from the start, for the inspector's tests.
#pragma once

#include <cstdint>
#include <functional>

#include "demo/demo.hpp"
#include "host/bios_keys.hpp"
#include "inspector/inspector.hpp"
#include "machine/model/pc.hpp"
#include "support/virtual_host.hpp"

namespace testing_support {

// Runs the demo on a virtual clock with an inspector open from the start, calling `look` at
// every displayed frame until `frames` were shown; then a key ends the demo.
class InspectedRun : public testing_support::VirtualHost {
public:
    inspector::Inspector inspect{inspector::Clock{[this] { return time; }}};
    std::function<void(const model::Frame&)> look;
    uint64_t frames = 0;

    void on_frame(const model::Frame& frame) override
    {
        inspect.on_frame(frame, frame.number);
        if (look) {
            look(frame);
        }
        if (frame.number + 1 == frames) {
            model::press_key(bios_keys::escape);
        }
    }

    void run(uint64_t frame_count)
    {
        frames = frame_count;
        model::reset(this);
        inspect.open();
        demo_main();
        inspect.close();
        model::reset(nullptr);
    }
};

}  // namespace testing_support
