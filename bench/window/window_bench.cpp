// The window host's per-frame steps on a real frame of the demo, for each way of presenting:
//   gpu: the conversion through the palette, the upload into the streaming texture, and the
//        presentation (pre-scale, fit, present);
//   cpu: the conversion, which is the palette, the decode and the scaling into the window's
//        framebuffer in one pass, and the presentation (the update of the picture's rectangle).
// frame/WAY is the whole of on_frame: what the host does a frame besides running the demo. The
// frames are two that follow each other in the demo (the CPU way draws only the rows that
// changed, so showing one frame again and again would cost next to nothing), taken in turns;
// their pixels are given, as the model gives them in the demo's mode: a view of video memory.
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
    uint64_t number = 0;
    model::Frame frame() const { return model::Frame{number, 0, dac.data(), 0, pixels.data()}; }
};

// Frames 100 and 101 of the demo, as the headless run displays them.
const Kept& demo_frame(std::size_t which = 0)
{
    static const std::vector<Kept> kept = [] {
        std::vector<Kept> k(2);
        headless::Script script = headless::stop_after(102);
        script.on_frame = [&](const model::Frame& frame) {
            if (frame.number == 100 || frame.number == 101) {
                Kept& one = k[frame.number - 100];
                one.pixels.assign(frame.pixels(), frame.pixels() + model::frame_pixels);
                one.dac.assign(frame.dac, frame.dac + 256);
                one.number = frame.number;
            }
        };
        headless::run(script);
        return k;
    }();
    return kept[which % 2];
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
    // Events that came in since (the window exposed: the next frame redraws all of it) are
    // taken in and dealt with before the measurement, and the last frame shown is frame 101
    // after frame 100, so that a presentation alone updates what one frame changes.
    host->pump_events();
    host->on_frame(demo_frame(0).frame());
    host->on_frame(demo_frame(1).frame());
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
    const model::Frame frames[2] = {demo_frame(0).frame(), demo_frame(1).frame()};
    std::size_t n = 0;
    for (auto _ : state) {
        host->convert(frames[++n % 2]);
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
    const model::Frame frames[2] = {demo_frame(0).frame(), demo_frame(1).frame()};
    std::size_t n = 0;
    for (auto _ : state) {
        host->on_frame(frames[++n % 2]);
        host->pump_events();
    }
}
BENCHMARK(BM_frame)->ArgName("cpu")->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
