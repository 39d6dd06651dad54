// demo-soak: runs the demo headless for many passes and checks that it neither changes nor grows:
// displayed frame k + 360 equals frame k throughout (the animation is periodic), and the resident
// size at the end is that of the start. Prints the figures; exit status 1 on any failure.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/args.hpp"
#include "cli/descriptors.hpp"
#include "cli/progress.hpp"
#include "host/headless/headless.hpp"

namespace {

constexpr uint64_t cycle = headless::cycle_passes;
constexpr uint64_t default_frames = 1'000'000;
// With a cycle of 360 this is 721: frame 0, frames 1 to 360 as the reference, and frames 361 to
// 720 each checked once.
constexpr uint64_t min_frames = 2 * cycle + 1;  // the start-up frame, one cycle kept, one checked
constexpr uint64_t max_frames = 10'000'000'000;
constexpr long allowed_growth_kib = 1024;

// The limits and the cycle length are built from the constants above, so the help follows when
// they change.
std::string usage_text()
{
    const std::string n = std::to_string(cycle);
    return "usage: demo-soak [--frames N]\n"
           "       demo-soak --help | --version\n"
           "\n"
           "Runs the demo on the software PC with a virtual clock for N displayed frames and "
           "checks\n"
           "that it neither changes nor grows: every frame after the first cycle equals the "
           "frame " +
           n + "\nbefore it (the animation repeats every " + n +
           " passes), the run ends with status 0 after\n"
           "exactly N frames, and the resident size at the end is within " +
           std::to_string(allowed_growth_kib) +
           " KiB of its size after\n"
           "the first cycle. Prints the figures, then 'soak passed' or what failed.\n"
           "\n"
           "  --frames N   frames to display, " +
           std::to_string(min_frames) + " to " + std::to_string(max_frames) + " (default " +
           std::to_string(default_frames) +
           ")\n"
           "  --help       print this help and exit\n"
           "  --version    print the version and exit\n"
           "\n"
           "On a terminal, a progress line on standard error shows frames done, frames per second\n"
           "and resident size. Exit status: 0 when the soak passes, 1 when a check fails, 2 for "
           "bad\n"
           "arguments.\n";
}

}  // namespace

int main(int argc, char** argv)
{
    // Set up before anything is printed, and kept to the end, where stdout_error needs it to judge
    // the summary's output.
    descriptors::Closed closed;
    if (!descriptors::open_standard(closed)) {
        std::fprintf(stderr, "demo-soak: cannot open /dev/null for a closed standard descriptor\n");
        return 1;
    }
    uint64_t frames = default_frames;
    args::Parser parser("demo-soak");
    // The lambda writes to frames by reference, so the arguments must be parsed before the
    // progress line and the script take their copies of the count.
    parser.option("--frames",
                  [&frames](args::Values& v) { return v.number(min_frames, max_frames, frames); });
    if (const std::optional<int> status = parser.answer(argc, argv, usage_text())) {
        return *status;
    }

    // Frames 1 to 360, one whole cycle, kept to compare every later frame with.
    std::vector<uint8_t> reference(cycle * model::frame_pixels);
    uint64_t mismatches = 0;
    uint64_t first_mismatch = 0;
    long rss_start = 0;
    auto started = std::chrono::steady_clock::now();
    progress::Line progress(frames);

    headless::Script script = headless::stop_after(frames);
    // Runs inside headless::run for each displayed frame and captures the locals by reference, so
    // they must outlive that call. Frame numbers start at 0, hence the + 1 for the count of frames
    // done.
    script.on_frame = [&](const model::Frame& f) {
        progress.update(f.number + 1);
        // The start-up frame is not part of the cycle, and the slot computation below needs a
        // number of at least 1.
        if (f.number == 0) {
            return;
        }
        // Frames 1 and 361 both map to slot 0, frames 360 and 720 to slot 359. Slots are filled
        // during the first cycle only, so a lasting change counts as a mismatch on every later
        // frame it affects instead of becoming the new reference.
        uint8_t* slot = reference.data() + ((f.number - 1) % cycle) * model::frame_pixels;
        if (f.number <= cycle) {
            std::memcpy(slot, f.pixels(), model::frame_pixels);
            if (f.number == cycle) {
                // The baseline is taken once the last reference frame is stored, so filling the
                // buffer does not count as growth. Restarting the clock here leaves the first
                // cycle out of the frame rate.
                rss_start = progress::resident_kib();
                started = std::chrono::steady_clock::now();
            }
        } else if (std::memcmp(slot, f.pixels(), model::frame_pixels) != 0) {
            // The old count is tested before the increment, so only the first mismatch records its
            // number.
            if (mismatches++ == 0) {
                first_mismatch = f.number;
            }
        }
    };
    const headless::Result result = headless::run(script);
    progress.finish();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long rss_end = progress::resident_kib();

    // Leaves out the start-up frame and the reference cycle: 1,000,000 frames give 999,639
    // checked. The condition keeps the unsigned subtraction from wrapping when a run ends early.
    const uint64_t checked = result.frames > cycle + 1 ? result.frames - cycle - 1 : 0;
    std::printf("frames displayed: %llu (checked against the cycle: %llu)\n",
                static_cast<unsigned long long>(result.frames),
                static_cast<unsigned long long>(checked));
    std::printf("frames per second: %.0f\n", static_cast<double>(checked) / seconds);
    std::printf("resident size: %ld KiB after the first cycle, %ld KiB at the end\n", rss_start,
                rss_end);
    // Each failed check clears this without returning, so one run reports all its failures.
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
    // A negative starting size fails outright, as no growth can be measured from it. Growth of
    // exactly 1024 KiB still passes.
    if (rss_start < 0 || rss_end - rss_start > allowed_growth_kib) {
        std::printf("FAIL: resident size grew by %ld KiB\n", rss_end - rss_start);
        ok = false;
    }
    std::printf("%s\n", ok ? "soak passed" : "soak FAILED");
    // Asked after the last line of the summary, so that a lost verdict gives status 1 even when
    // the soak itself passed.
    const std::string lost = descriptors::stdout_error(closed);
    if (!lost.empty()) {
        std::fprintf(stderr, "demo-soak: cannot write the summary to standard output: %s\n",
                     lost.c_str());
        return 1;
    }
    return ok ? 0 : 1;
}
