// The window host's per-frame steps on a real frame of the demo, for each way of presenting:
//   gpu: the conversion through the palette, the upload into the streaming texture, and the
//        presentation (pre-scale, fit, present);
//   cpu: the conversion, which is the palette, the decode and the scaling into the window's
//        framebuffer in one pass, and the presentation (the update of the picture's rectangle).
// frame/WAY is the whole of on_frame: what the host does a frame besides running the demo. The
// frame's pixels are given, as the model gives them in the demo's mode: a view of video memory.
// Needs a display (Xvfb will do); without one each benchmark reports why.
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

// One window for each way, made at its first use; null without a display.
window::WindowHost* shared_host(window::Way way, std::string& error)
{
    static std::string reason;
    static bool video = window::open_video(reason);
    static std::unique_ptr<window::WindowHost> hosts[2];
    std::unique_ptr<window::WindowHost>& host = hosts[way == window::Way::cpu ? 1 : 0];
    if (video && host == nullptr) {
        window::Options options;
        options.way = way;
        host = std::make_unique<window::WindowHost>(options);
        host->on_mode_set(0x13);
        host->convert(demo_frame().frame());
        host->upload();
        host->present();
        host->pump_events();
    }
    error = reason;
    return host.get();
}

window::Way way_of(const benchmark::State& state)
{
    return state.range(0) == 0 ? window::Way::gpu : window::Way::cpu;
}

// The host of the benchmark's way, its label set; null (and the benchmark skipped) without one.
window::WindowHost* host_for(benchmark::State& state)
{
    std::string error;
    window::WindowHost* host = shared_host(way_of(state), error);
    if (host == nullptr) {
        state.SkipWithError(("no display: " + error).c_str());
        return nullptr;
    }
    const window::Layout layout = host->layout();
    state.SetLabel(std::string(host->renderer_name()) + " " + std::to_string(layout.target.w) +
                   "x" + std::to_string(layout.target.h));
    return host;
}

void BM_convert(benchmark::State& state)
{
    window::WindowHost* host = host_for(state);
    if (host == nullptr) {
        return;
    }
    const model::Frame frame = demo_frame().frame();
    for (auto _ : state) {
        host->convert(frame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(model::frame_pixels));
}
BENCHMARK(BM_convert)->ArgName("cpu")->Arg(0)->Arg(1);

void BM_upload(benchmark::State& state)
{
    window::WindowHost* host = host_for(state);
    if (host == nullptr) {
        return;
    }
    for (auto _ : state) {
        host->upload();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(model::frame_pixels * 4));
}
BENCHMARK(BM_upload)->ArgName("cpu")->Arg(0);

void BM_present(benchmark::State& state)
{
    window::WindowHost* host = host_for(state);
    if (host == nullptr) {
        return;
    }
    for (auto _ : state) {
        host->present();
        host->pump_events();
    }
}
BENCHMARK(BM_present)->ArgName("cpu")->Arg(0)->Arg(1)->UseRealTime();

// All of on_frame, and the event pump that follows each frame's wait.
void BM_frame(benchmark::State& state)
{
    window::WindowHost* host = host_for(state);
    if (host == nullptr) {
        return;
    }
    const model::Frame frame = demo_frame().frame();
    for (auto _ : state) {
        host->on_frame(frame);
        host->pump_events();
    }
}
BENCHMARK(BM_frame)->ArgName("cpu")->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
