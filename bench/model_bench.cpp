// The software PC's hot paths: the demo's per-frame background fill through the store interface,
// the decode of the shown page, and a frame's conversion to RGBA for display.
#include <benchmark/benchmark.h>

#include <vector>

#include "machine/model/pc.hpp"
#include "media/rgba.hpp"
#include "vga/vga.hpp"

namespace {

// One page of 50 bands, 160 word stores each, all planes enabled: 8,000 stores per call.
void BM_FillBackgroundPage(benchmark::State& state)
{
    model::reset(nullptr);
    set_unchained_mode();
    uint16_t page = 0x0000;
    for (auto _ : state) {
        fill_background(page, 128);
        page ^= 0x4000;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(model::vram());
    state.SetItemsProcessed(state.iterations() * 8000);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(model::frame_pixels));
}
BENCHMARK(BM_FillBackgroundPage);

// One displayed frame's 64,000 indices to RGBA through the 256-entry table.
void BM_ConvertFrameToRgba(benchmark::State& state)
{
    std::vector<uint8_t> pixels(model::frame_pixels);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    }
    model::reset(nullptr);
    set_unchained_mode();
    init_palette();
    const rgba::Table table = rgba::table(model::dac());
    std::vector<uint32_t> out(model::frame_pixels);
    for (auto _ : state) {
        rgba::convert(pixels.data(), table, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(model::frame_pixels));
}
BENCHMARK(BM_ConvertFrameToRgba);

// The frame hand-over itself: decoding the shown page at a retrace (byte-mode fast path).
void BM_RenderShownPage(benchmark::State& state)
{
    model::reset(nullptr);
    set_unchained_mode();
    std::vector<uint8_t> out(model::frame_pixels);
    for (auto _ : state) {
        model::render_shown(out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderShownPage);

}  // namespace
