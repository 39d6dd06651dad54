// A trace that keeps every machine operation in order, for tests that check what the demo's code
// did at register level.
#pragma once

#include <vector>

#include "machine/model/pc.hpp"

namespace testing_support {

class Recorder final : public model::Trace {
public:
    std::vector<model::Event> events;
    void on_event(const model::Event& event) override { events.push_back(event); }
};

}  // namespace testing_support
