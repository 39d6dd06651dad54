// The window host's per-frame steps, one by one, on a real frame of the demo: the conversion
// through the palette, the upload into the streaming texture, and the presentation (pre-scale,
// fit, present). Needs a display (Xvfb will do); without one each benchmark reports why.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "host/headless/headless.hpp"
#include "host/window/window_host.hpp"

namespace {

struct Kept {
    std::vector<uint8_t> pixels;
    std::vector<model::DacEntry> dac;
    model::Frame frame() const { return model::Frame{100, 0, dac.data(), 0, pixels.data()}; }
};

// Frame 100 of the demo, as the headless run displays it.
const Kept& demo_frame()
{
    static const Kept kept = [] {
        Kept k;
        headless::Script script = headless::stop_after(101);
        script.on_frame = [&](const model::Frame& frame) {
            if (frame.number == 100) {
                k.pixels.assign(frame.pixels(), frame.pixels() + model::frame_pixels);
                k.dac.assign(frame.dac, frame.dac + 256);
            }
        };
        headless::run(script);
        return k;
    }();
    return kept;
}

// One window for all benchmarks, made at the first use; null without a display.
window::WindowHost* shared_host(std::string& error)
{
    static std::string reason;
    static std::unique_ptr<window::WindowHost> host = [] {
        std::unique_ptr<window::WindowHost> h;
        if (window::open_video(reason)) {
            h = std::make_unique<window::WindowHost>();
            h->on_mode_set(0x13);
            h->convert(demo_frame().frame());
            h->upload();
        }
        return h;
    }();
    error = reason;
    return host.get();
}

void BM_convert(benchmark::State& state)
{
    std::string error;
    window::WindowHost* host = shared_host(error);
    if (host == nullptr) {
        state.SkipWithError(("no display: " + error).c_str());
        return;
    }
    const model::Frame frame = demo_frame().frame();
    for (auto _ : state) {
        host->convert(frame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(model::frame_pixels));
}
BENCHMARK(BM_convert);

void BM_upload(benchmark::State& state)
{
    std::string error;
    window::WindowHost* host = shared_host(error);
    if (host == nullptr) {
        state.SkipWithError(("no display: " + error).c_str());
        return;
    }
    state.SetLabel(host->renderer_name());
    for (auto _ : state) {
        host->upload();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(model::frame_pixels * 4));
}
BENCHMARK(BM_upload);

void BM_present(benchmark::State& state)
{
    std::string error;
    window::WindowHost* host = shared_host(error);
    if (host == nullptr) {
        state.SkipWithError(("no display: " + error).c_str());
        return;
    }
    const window::Layout layout = host->layout();
    state.SetLabel(std::string(host->renderer_name()) + " " + std::to_string(layout.target.w) +
                   "x" + std::to_string(layout.target.h));
    for (auto _ : state) {
        host->present();
        host->pump_events();
    }
}
BENCHMARK(BM_present)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
