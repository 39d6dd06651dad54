// A headless displayed frame beside its floor, measured in the same run: the demo on the software
// PC with nothing hashed or written, against erasing and copying out one 64,000-byte page.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>

#include "host/headless/headless.hpp"
#include "machine/model/pc.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t frames_per_sample = 2'000;

// A 64,000-byte page and its copy, page aligned like the model's frame buffers.
struct alignas(4096) Page {
    uint8_t bytes[model::frame_pixels];
};

// The floor of one frame: memset of the page, then memcpy of it out.
double floor_seconds(Page& page, Page& copy, uint64_t frames)
{
    const Clock::time_point begin = Clock::now();
    for (uint64_t i = 0; i < frames; ++i) {
        std::memset(page.bytes, static_cast<int>(i), sizeof page.bytes);
        benchmark::ClobberMemory();
        std::memcpy(copy.bytes, page.bytes, sizeof copy.bytes);
        benchmark::DoNotOptimize(copy.bytes);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Whole demo passes, from start-up to the ending key, divided by the frames displayed.
double headless_seconds(uint64_t frames)
{
    const Clock::time_point begin = Clock::now();
    const headless::Result result = headless::run(headless::stop_after(frames));
    benchmark::DoNotOptimize(result.frames);
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Each sample times both, one after the other, so the machine's load falls on both alike. The
// reported time is the headless frame; `floor_us` and `ratio` stand beside it.
void BM_HeadlessFrameVsFloor(benchmark::State& state)
{
    const auto page = std::make_unique<Page>();
    const auto copy = std::make_unique<Page>();
    double headless_total = 0;
    double floor_total = 0;
    for (auto _ : state) {
        const double headless = headless_seconds(frames_per_sample);
        const double floor = floor_seconds(*page, *copy, frames_per_sample);
        headless_total += headless;
        floor_total += floor;
        state.SetIterationTime(headless / static_cast<double>(frames_per_sample));
    }
    const double samples = static_cast<double>(state.iterations());
    const double per_frame = 1e6 / (samples * static_cast<double>(frames_per_sample));
    state.counters["headless_us"] = headless_total * per_frame;
    state.counters["floor_us"] = floor_total * per_frame;
    state.counters["ratio"] = headless_total / floor_total;
}
BENCHMARK(BM_HeadlessFrameVsFloor)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
