// The software PC's hot paths: the per-frame background fill through the store interface, and a
// frame's conversion to RGBA for display.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/rgba.hpp"
#include "machine/machine.hpp"
#include "machine/model/pc.hpp"
#include "machine/vga_ports.hpp"

namespace {

// The unchained 320x200 set-up: mode 0x13, chain-4 and odd/even off, byte addressing.
void unchained_mode()
{
    model::reset(nullptr);
    bios_set_mode(video_mode_320x200);
    port_out16(seq_index, 0x0600 | seq_memory_mode);
    port_out16(crtc_index, crtc_underline);
    port_out16(crtc_index, 0xE300 | crtc_mode_control);
}

// One page of 50 bands, 160 word stores each, all planes enabled: 8,000 stores per call.
void BM_FillBackgroundPage(benchmark::State& state)
{
    unchained_mode();
    uint16_t page = 0x0000;
    for (auto _ : state) {
        port_out16(seq_index, map_mask_all);
        uint16_t offset = page;
        for (uint16_t n = 50; n >= 1; --n) {
            const auto colour = static_cast<uint16_t>((128 + n) & 0xFF);
            vram_fill16(offset, static_cast<uint16_t>(colour * 0x0101), 160);
            offset = static_cast<uint16_t>(offset + 320);
        }
        page ^= 0x4000;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(model::vram());
    state.SetItemsProcessed(state.iterations() * 8000);
    state.SetBytesProcessed(state.iterations() * 64000);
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
    bios_set_mode(video_mode_320x200);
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
    unchained_mode();
    std::vector<uint8_t> out(model::frame_pixels);
    for (auto _ : state) {
        model::render_shown(out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderShownPage);

}  // namespace
