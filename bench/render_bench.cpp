// The demo's drawing per pass on the software PC: the frame pipeline with its rasterization, and
// a whole pass from the background to the RGBA picture a host shows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "demo/angle.hpp"
#include "geom/fixed.hpp"
#include "geom/pipeline.hpp"
#include "geom/solid.hpp"
#include "machine/model/pc.hpp"
#include "media/rgba.hpp"
#include "vga/vga.hpp"

namespace {

// The driver's angles: x and z step by 2, y by 1, wrapped as the driver wraps them; 360 passes a
// cycle.
struct Angles {
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    void step()
    {
        x = wrap_angle(add16(x, 2));
        y = wrap_angle(add16(y, 1));
        z = wrap_angle(add16(z, 2));
    }
};

void start_machine(Solid& solid)
{
    model::reset(nullptr);
    set_unchained_mode();
    init_palette();
    build_solid(solid, 80);
    draw_page = 0x0000;
}

// render_solid: 36 rotations, 20 faces with normals and shades, 9 to 11 triangles rasterized
// into the page being drawn. The angles walk the driver's cycle.
void BM_RenderSolid(benchmark::State& state)
{
    Solid solid;
    start_machine(solid);
    Angles a;
    for (auto _ : state) {
        render_solid(solid, a.x, a.y, a.z, 160, 100, 0);
        a.step();
        draw_page ^= 0x4000;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(model::vram());
    state.counters["passes_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderSolid);

// A whole pass as a host sees it: the background bands, the solid, the page shown, and the
// shown frame's 64,000 indices converted to RGBA through the palette.
void BM_WholePass(benchmark::State& state)
{
    Solid solid;
    start_machine(solid);
    const rgba::Table table = rgba::table(model::dac());
    std::vector<uint8_t> indices(model::frame_pixels);
    std::vector<uint32_t> picture(model::frame_pixels);
    Angles a;
    for (auto _ : state) {
        fill_background(draw_page, 128);
        render_solid(solid, a.x, a.y, a.z, 160, 100, 0);
        show_page(draw_page);
        model::render_shown(indices.data());
        rgba::convert(indices.data(), table, picture.data());
        a.step();
        draw_page ^= 0x4000;
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
    state.counters["passes_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholePass);

}  // namespace
