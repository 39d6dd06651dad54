// Whole headless runs of the demo: start, N displayed frames, exit; no hashing, no files.
#include <benchmark/benchmark.h>

#include "host/headless/headless.hpp"

namespace {

void BM_HeadlessRun(benchmark::State& state)
{
    const auto frames = static_cast<uint64_t>(state.range(0));
    for (auto _ : state) {
        const headless::Result result = headless::run(headless::stop_after(frames));
        benchmark::DoNotOptimize(result.frames);
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessRun)->Arg(10'000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
