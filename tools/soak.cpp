// demo-soak: runs the demo headless for many passes and checks that it neither changes nor grows:
// displayed frame k + 360 equals frame k throughout (the animation is periodic), and the resident
// size at the end is that of the start. Prints the figures; exit status 1 on any failure.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/headless/headless.hpp"

namespace {

constexpr uint64_t cycle = headless::cycle_passes;
constexpr unsigned long long min_frames = 2 * cycle + 1;

// Resident set size in KiB, from /proc.
long resident_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    uint64_t frames = 1'000'000;
    long allowed_growth_kib = 1024;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            frames = std::strtoull(argv[++i], &end, 10);
            if (*end != '\0' || frames < min_frames) {
                std::fprintf(stderr, "demo-soak: --frames needs a whole number of at least %llu\n",
                             min_frames);
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: demo-soak [--frames N]\n");
            return 2;
        }
    }

    // Frames 1 to 360, one whole cycle, kept to compare every later frame with.
    std::vector<uint8_t> reference(cycle * model::frame_pixels);
    uint64_t mismatches = 0;
    uint64_t first_mismatch = 0;
    long rss_start = 0;
    auto started = std::chrono::steady_clock::now();

    headless::Script script = headless::stop_after(frames);
    script.on_frame = [&](const model::Frame& f) {
        if (f.number == 0) {
            return;
        }
        uint8_t* slot = reference.data() + ((f.number - 1) % cycle) * model::frame_pixels;
        if (f.number <= cycle) {
            std::memcpy(slot, f.pixels(), model::frame_pixels);
            if (f.number == cycle) {
                rss_start = resident_kib();
                started = std::chrono::steady_clock::now();
            }
        } else if (std::memcmp(slot, f.pixels(), model::frame_pixels) != 0) {
            if (mismatches++ == 0) {
                first_mismatch = f.number;
            }
        }
    };
    const headless::Result result = headless::run(script);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long rss_end = resident_kib();

    const uint64_t checked = result.frames > cycle + 1 ? result.frames - cycle - 1 : 0;
    std::printf("frames displayed: %llu (checked against the cycle: %llu)\n",
                static_cast<unsigned long long>(result.frames),
                static_cast<unsigned long long>(checked));
    std::printf("frames per second: %.0f\n", static_cast<double>(checked) / seconds);
    std::printf("resident size: %ld KiB after the first cycle, %ld KiB at the end\n", rss_start,
                rss_end);
    bool ok = true;
    if (result.frames != frames || result.status != 0) {
        std::printf("FAIL: %llu frames displayed, status %d\n",
                    static_cast<unsigned long long>(result.frames), result.status);
        ok = false;
    }
    if (mismatches != 0) {
        std::printf("FAIL: %llu frames differ from the frame 360 before them, the first %llu\n",
                    static_cast<unsigned long long>(mismatches),
                    static_cast<unsigned long long>(first_mismatch));
        ok = false;
    }
    if (rss_start < 0 || rss_end - rss_start > allowed_growth_kib) {
        std::printf("FAIL: resident size grew by %ld KiB\n", rss_end - rss_start);
        ok = false;
    }
    std::printf("%s\n", ok ? "soak passed" : "soak FAILED");
    return ok ? 0 : 1;
}
