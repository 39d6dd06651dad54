// The model host of the tests: the model's virtual clock, which the test can set, with what the
// machine handed it kept (frames, mode sets, console output), and every machine operation
// recorded while recording is on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/model/pc.hpp"
#include "machine/model/virtual_clock.hpp"
#include "support/recorder.hpp"

namespace testing_support {

class VirtualHost : public model::VirtualClock {
public:
    std::vector<std::vector<uint8_t>> frames;  // pixels of every frame handed over
    std::vector<uint64_t> frame_numbers;
    std::vector<uint64_t> frame_times;
    std::vector<uint16_t> frame_starts;  // the start address each frame shows
    std::vector<uint8_t> mode_sets;
    std::string console;
    std::function<void(uint8_t)> after_mode_set;  // runs inside on_mode_set

    void on_frame(const model::Frame& frame) override
    {
        frames.emplace_back(frame.pixels(), frame.pixels() + model::frame_pixels);
        frame_numbers.push_back(frame.number);
        frame_times.push_back(frame.time);
        frame_starts.push_back(frame.start_address);
    }
    void on_mode_set(uint8_t mode) override
    {
        mode_sets.push_back(mode);
        if (after_mode_set) {
            after_mode_set(mode);
        }
    }
    void on_console(const char* text, std::size_t length) override { console.append(text, length); }
};

// Resets the model onto a fresh host and records while it lives.
struct ModelFixture {
    VirtualHost host;
    Recorder recorder;
    ModelFixture() { model::reset(&host); }
    ~ModelFixture()
    {
        model::set_trace(nullptr);
        model::reset(nullptr);
    }
    void record() { model::set_trace(&recorder); }
    void stop_recording() { model::set_trace(nullptr); }
};

}  // namespace testing_support
