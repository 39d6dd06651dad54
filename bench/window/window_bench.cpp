// What a frame costs each way of presenting, through the presenters' one interface: present/WAY
// is the whole of what the host does with a frame besides running the demo (for gpu: the
// conversion into the texture, the pre-scale, the fit and the present; for cpu: the palette,
// the decode and the scaling into the window's framebuffer in one pass, and the update of the
// rows that changed), with the event pump that follows each frame. The frames are two that
// follow each other in the demo (the CPU way draws only the rows that changed, so showing one
// frame again and again would cost next to nothing), taken in turns; their pixels are given, as
// the model gives them in the demo's mode: a view of video memory. Each way has a window of the
// default size of its own. Needs a display (Xvfb will do); without one each benchmark says why.
// cpu_scale/WIDTH is the CPU way's scaling alone, without a display, over four seconds of the
// demo's frames in order, into an image of the window's size, with what it hands the X server
// per frame: rectangles, and pixels inside them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_window.hpp"
#include "host/window/cpu_scale.hpp"
#include "host/window/display.hpp"
#include "host/window/presenter.hpp"
#include "host/window/window_host.hpp"

namespace {

// Frames 100 and 101 of the demo.
const media::Picture& demo_frame(std::size_t which)
{
    return bench_window::demo_run()[which % 2];
}

// What the host does with the events that come in: a new size or lost contents make the next
// frame draw everything.
void pump(window::Presenter& presenter)
{
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                              event.window.event == SDL_WINDOWEVENT_EXPOSED)) {
            presenter.invalidate();
        }
    }
}

struct Shown {
    SDL_Window* window = nullptr;
    std::unique_ptr<window::Presenter> presenter;
};

// One window and presenter for each way, made at its first use; null with the reason without a
// display or when the way does not open.
window::Presenter* shared_presenter(bool cpu, std::string& error)
{
    static std::string video_error;
    static const bool video = window::open_video(video_error);
    static Shown shown[2];
    static std::string errors[2];
    Shown& s = shown[cpu ? 1 : 0];
    if (!video) {
        error = "no display: " + video_error;
        return nullptr;
    }
    if (s.window == nullptr) {
        s.window = SDL_CreateWindow(window::title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    3 * window::unit_width, 3 * window::unit_height, 0);
        window::RendererName renderer;
        s.presenter = s.window == nullptr ? nullptr
                      : cpu               ? window::open_cpu_presenter(s.window, errors[1])
                            : window::open_gpu_presenter(s.window, renderer, errors[0]);
        if (s.window == nullptr) {
            errors[cpu ? 1 : 0] = SDL_GetError();
        }
    }
    error = errors[cpu ? 1 : 0];
    return s.presenter.get();
}

void BM_present(benchmark::State& state)
{
    std::string error;
    window::Presenter* presenter = shared_presenter(state.range(0) != 0, error);
    if (presenter == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Events that came in since (the window exposed: the next frame redraws all of it) are
    // taken in before the measurement, and the last frame shown is frame 101 after frame 100,
    // so that each measured frame changes what one frame of the demo changes.
    pump(*presenter);
    for (const std::size_t which : {0, 1}) {
        if (!presenter->present(demo_frame(which), error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    const window::Layout layout = presenter->layout();
    state.SetLabel(presenter->name() + " " + std::to_string(layout.target.w) + "x" +
                   std::to_string(layout.target.h));
    const media::PictureView frames[2] = {demo_frame(0), demo_frame(1)};
    std::size_t n = 0;
    for (auto _ : state) {
        if (!presenter->present(frames[n++ % 2], error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        pump(*presenter);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(model::frame_pixels));
}
BENCHMARK(BM_present)->ArgName("cpu")->Arg(0)->Arg(1)->UseRealTime();

void BM_cpu_scale(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = width == 1920 ? 1080 : width * 3 / 4;
    const std::vector<media::Picture>& frames = bench_window::demo_run();
    bench_window::Scaled scaled(width, height);
    scaled.draw(frames.back());
    int64_t rects = 0;
    int64_t pixels = 0;
    std::size_t n = 0;
    for (auto _ : state) {
        for (const window::Rect& r : scaled.draw(frames[n++ % frames.size()])) {
            ++rects;
            pixels += int64_t{r.w} * r.h;
        }
    }
    const auto per_frame = benchmark::Counter::kAvgIterations;
    state.counters["rects"] = benchmark::Counter(static_cast<double>(rects), per_frame);
    state.counters["pixels_put"] = benchmark::Counter(static_cast<double>(pixels), per_frame);
    const window::Rect& target = scaled.layout().target;
    state.SetLabel(std::to_string(target.w) + "x" + std::to_string(target.h));
}
BENCHMARK(BM_cpu_scale)->ArgName("width")->Arg(960)->Arg(1280)->Arg(1920);

}  // namespace

BENCHMARK_MAIN();
