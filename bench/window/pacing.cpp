// window-pacing: runs the demo in the window host for a while and reports how the retraces kept
// time and what each frame cost the host.
//   window-pacing [--seconds S] [--present gpu|cpu]
// (default 60 s, the first second left out as warm-up; the way chosen as the demo chooses it)
// Per retrace it records when the host was handed the frame against the frame's own time, and
// times the host's handling of it (keeping it and presenting it). Then it presses a key, so the
// demo ends as it always does, and prints:
//   - the renderer SDL picked and the output size,
//   - the mean retrace period against 800 x 449 dots at 25.175 MHz (14.268123 ms),
//   - retraces more than 2 ms late (a retrace the host never saw at all counts as late),
//   - lateness percentiles, the host's cost per frame, and the CPU the process used: in all,
//     and on the main thread inside and outside the host's frame (outside: the machine, the
//     demo and the event pump).
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench_window.hpp"
#include "cli/args.hpp"
#include "cpu_time.hpp"
#include "demo/demo.hpp"
#include "host/window/display.hpp"
#include "host/window/keys.hpp"
#include "host/window/options.hpp"
#include "host/window/timing.hpp"
#include "host/window/window_host.hpp"

namespace {

constexpr const char* usage =
    "usage: window-pacing [--seconds S] [--present gpu|cpu]\n"
    "Runs the demo in the window for S seconds (default 60) after a warm-up second, presenting\n"
    "the way it chooses by itself or the one given, and prints how the retraces kept time and\n"
    "what each frame cost.\n";
constexpr uint64_t max_seconds = 86'400;

struct Sample {
    uint64_t number;
    uint64_t arrived;  // ns since the machine's time 0
    int64_t late;      // ns after the retrace's own time
    uint64_t cost;     // ns in the host's on_frame
};

// The window host, each frame timed around its own handling.
class TimedHost : public window::WindowHost {
public:
    using WindowHost::WindowHost;
    uint64_t warm_frames = 0;
    uint64_t last_frame = 0;
    uint64_t cpu_at_warm = 0;
    uint64_t cpu_at_end = 0;
    uint64_t thread_at_warm = 0;
    uint64_t thread_at_end = 0;
    uint64_t thread_in_frames = 0;  // of the main thread, between warm-up and end
    std::vector<Sample> samples;

    void on_frame(const model::Frame& frame) override
    {
        const uint64_t arrived = window::monotonic_ns() - origin_ns();
        const uint64_t c0 = thread_cpu_ns();
        const uint64_t t0 = window::monotonic_ns();
        WindowHost::on_frame(frame);
        const uint64_t t1 = window::monotonic_ns();
        const uint64_t c1 = thread_cpu_ns();
        if (!has_window()) {
            return;
        }
        if (cpu_at_warm == 0 && frame.number >= warm_frames) {
            cpu_at_warm = cpu_ns();
            thread_at_warm = c1;
        } else if (cpu_at_warm != 0 && cpu_at_end == 0) {
            thread_in_frames += c1 - c0;
        }
        if (frame.number >= warm_frames && frame.number <= last_frame) {
            const int64_t due = static_cast<int64_t>(window::ns_until_dots(frame.time));
            samples.push_back(
                Sample{frame.number, arrived, static_cast<int64_t>(arrived) - due, t1 - t0});
        }
        if (frame.number >= last_frame && cpu_at_end == 0) {
            cpu_at_end = cpu_ns();
            thread_at_end = c1;
            model::press_key(bios_keys::stop);
        }
    }
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at =
        static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

double mean(const std::vector<double>& values)
{
    double sum = 0;
    for (const double v : values) {
        sum += v;
    }
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

}  // namespace

int main(int argc, char** argv)
{
    descriptors::Closed closed;
    if (!bench_window::open_standard("window-pacing", closed)) {
        return 1;
    }
    uint64_t seconds = 60;
    window::Options options;
    args::Parser parser("window-pacing");
    parser.option("--seconds",
                  [&seconds](args::Values& v) { return v.number(1, max_seconds, seconds); });
    parser.option("--present",
                  [&options](args::Values& v) { return window::read_way(v, options.way, false); });
    if (const std::optional<int> status = parser.answer(argc, argv, usage)) {
        return *status == 0 ? bench_window::written("window-pacing", closed) : *status;
    }
    window::install_stop_signals();
    const window::Choice choice = window::choose_way(options.way);
    std::string error;
    if (!window::open_video(error)) {
        std::fprintf(stderr, "window-pacing: %s\n", error.c_str());
        return 1;
    }
    const double frame_ns =
        1e9 * static_cast<double>(model::dots_per_frame) / static_cast<double>(model::dot_clock_hz);
    std::string renderer;
    int out_w = 0;
    int out_h = 0;
    TimedHost host(options, choice);
    host.warm_frames = 70;
    host.last_frame = host.warm_frames +
                      static_cast<uint64_t>(static_cast<double>(seconds) * 1e9 / frame_ns + 0.5);
    model::reset(&host);
    demo_main();
    model::reset(nullptr);
    if (host.presenter() != nullptr) {
        renderer = host.presenter()->name();
        host.presenter()->output_size(out_w, out_h);
    }
    if (!host.error().empty()) {
        std::fprintf(stderr, "window-pacing: %s\n", host.error().c_str());
        return 1;
    }
    const std::vector<Sample>& s = host.samples;
    if (s.size() < 2) {
        std::fprintf(stderr, "window-pacing: the demo ended before the measurement\n");
        return 1;
    }

    const uint64_t retraces = s.back().number - s.front().number + 1;
    const double period = static_cast<double>(s.back().arrived - s.front().arrived) /
                          static_cast<double>(s.back().number - s.front().number);
    std::vector<double> late_ms;
    std::vector<double> cost_us;
    uint64_t late = retraces - s.size();  // retraces never seen
    for (const Sample& x : s) {
        late_ms.push_back(static_cast<double>(x.late) / 1e6);
        cost_us.push_back(static_cast<double>(x.cost) / 1e3);
        late += x.late > 2'000'000 ? 1 : 0;
    }
    const double measured_s = static_cast<double>(s.back().arrived - s.front().arrived) / 1e9;
    std::printf("renderer %s, output %dx%d\n", renderer.c_str(), out_w, out_h);
    std::printf("retraces %llu over %.1f s, %llu never seen\n",
                static_cast<unsigned long long>(retraces), measured_s,
                static_cast<unsigned long long>(retraces - s.size()));
    std::printf("mean retrace period %.6f ms (nominal %.6f ms, %+.4f%%)\n", period / 1e6,
                frame_ns / 1e6, 100.0 * (period - frame_ns) / frame_ns);
    std::printf("late by more than 2 ms: %llu of %llu (%.3f%%)\n",
                static_cast<unsigned long long>(late), static_cast<unsigned long long>(retraces),
                100.0 * static_cast<double>(late) / static_cast<double>(retraces));
    std::printf("lateness ms: median %.3f, p99 %.3f, max %.3f\n", percentile(late_ms, 50),
                percentile(late_ms, 99), percentile(late_ms, 100));
    std::printf("host per frame us: %.1f (p99 %.1f)\n", mean(cost_us), percentile(cost_us, 99));
    const double share = 1e9 * measured_s / 100.0;  // ns of CPU in 1% of a core
    std::printf("CPU %.1f%% of a core, all threads\n",
                static_cast<double>(host.cpu_at_end - host.cpu_at_warm) / share);
    const uint64_t thread = host.thread_at_end - host.thread_at_warm;
    std::printf(
        "main thread %.2f%% of a core: the host's frames %.2f%%, the rest (machine, demo, "
        "events) %.2f%%\n",
        static_cast<double>(thread) / share, static_cast<double>(host.thread_in_frames) / share,
        static_cast<double>(thread - host.thread_in_frames) / share);
    return bench_window::written("window-pacing", closed);
}
