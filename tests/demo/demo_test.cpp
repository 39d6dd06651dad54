// The whole demo on the headless host: start, the frame loop's pacing and pages, the key that
// ends it, text mode and the banner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "demo/demo.hpp"
#include "host/bios_keys.hpp"
#include "host/headless/headless.hpp"
#include "machine/model/pc.hpp"
#include "machine/model/real_time.hpp"
#include "support/data.hpp"

namespace {

const std::string banner = testing_support::banner();

bool all_zero(const std::vector<uint8_t>& pixels)
{
    return std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p == 0; });
}

struct DemoRun {
    headless::Result result;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint16_t> starts;
    std::vector<uint64_t> numbers;
};

DemoRun run_for(uint64_t frames, bool echo = false)
{
    DemoRun run;
    headless::Script script = headless::stop_after(frames);
    script.echo_console = echo;
    script.on_frame = [&run](const model::Frame& f) {
        run.frames.emplace_back(f.pixels(), f.pixels() + model::frame_pixels);
        run.starts.push_back(f.start_address);
        run.numbers.push_back(f.number);
    };
    run.result = headless::run(script);
    return run;
}

}  // namespace

// One pass per retrace; the pages alternate 0x4000, 0x0000, ...; every frame after the first
// shows the bands.
TEST(Demo, FramesAlternatePagesAndShowTheBands)
{
    const DemoRun run = run_for(6);
    ASSERT_EQ(run.frames.size(), 6u);
    EXPECT_EQ(run.result.frames, 6u);
    for (std::size_t k = 0; k < run.frames.size(); ++k) {
        EXPECT_EQ(run.starts[k], k % 2 == 0 ? 0x4000 : 0x0000) << k;
    }
    EXPECT_TRUE(all_zero(run.frames[0]));
    for (std::size_t k = 1; k < run.frames.size(); ++k) {
        const std::vector<uint8_t>& f = run.frames[k];
        // Corners and the left edge lie outside the solid: pure background.
        for (int y = 0; y < 200; ++y) {
            ASSERT_EQ(f[320 * y], 178 - y / 4) << "frame " << k << " row " << y;
            ASSERT_EQ(f[320 * y + 319], 178 - y / 4) << "frame " << k << " row " << y;
        }
    }
    // The run took one frame period per pass: it ends in the pass after the last retrace.
    EXPECT_GE(run.result.end_time, 5 * model::dots_per_frame + model::retrace_start_dot);
    EXPECT_LT(run.result.end_time, 6 * model::dots_per_frame + model::retrace_start_dot);
}

// After exit: text mode, the banner alone on the top row, the cursor on the second row in
// column 35 (a line feed keeps the column), the key still waiting, status 0.
TEST(Demo, ExitLeavesTextModeBannerCursorAndTheKey)
{
    testing::internal::CaptureStdout();
    const DemoRun run = run_for(3, true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, banner);
    EXPECT_EQ(out.size(), 35u);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(model::video_mode(), 0x03);
    EXPECT_EQ(model::text_row(0), banner.substr(0, 34) + std::string(80 - 34, ' '));
    for (int row = 1; row < model::text_rows; ++row) {
        EXPECT_EQ(model::text_row(row), std::string(80, ' ')) << row;
    }
    EXPECT_EQ(model::cursor_row(), 1);
    EXPECT_EQ(model::cursor_col(), 34);
    EXPECT_TRUE(model::key_buffered());
}

// A host that runs the demo again in the same process gets a fresh program's run: the same pages
// in the same order from frame 0, the same pictures, the same end. The first run stops after an
// odd number of passes, so a page left over from it would show.
TEST(Demo, SecondRunInOneProcessStartsAfresh)
{
    const DemoRun first = run_for(5);
    const DemoRun second = run_for(5);
    EXPECT_EQ(first.starts, (std::vector<uint16_t>{0x4000, 0x0000, 0x4000, 0x0000, 0x4000}));
    EXPECT_EQ(second.starts, first.starts);
    EXPECT_EQ(second.numbers, (std::vector<uint64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(second.frames, first.frames);
    EXPECT_EQ(second.result.end_time, first.result.end_time);
    EXPECT_EQ(second.result.console, first.result.console);
}

namespace {

// A real clock on a loaded machine: each look at it and each wait's end comes late, now and
// then by up to two frames (a thread held anywhere: in a pass, at its page flip, in a wait),
// from a fixed seed. The machine sees it straight, or through SeenTime as the window and the
// web page show it. Keeps the pictures of the frames that flipped, by flip (frame 0 first).
class LoadedClock final : public model::Host {
public:
    LoadedClock(bool seen_time, uint64_t flips) : seen_time_(seen_time), flips_(flips)
    {
        seen_.start(0);
    }
    // After the reset: the page shown before the demo's first flip.
    void begin() { shown_ = model::latched_start(); }
    uint64_t now() override
    {
        clock_ += late();
        return seen_time_ ? seen_.seen(clock_) : clock_;
    }
    void wait_until(uint64_t t) override
    {
        clock_ = std::max(clock_, t) + late();
        if (seen_time_) {
            seen_.land(t, clock_);
        }
    }
    void on_frame(const model::Frame& frame) override
    {
        if (frame.start_address != shown_) {
            shown_ = frame.start_address;
            frames.emplace_back(frame.pixels(), frame.pixels() + model::frame_pixels);
            if (frames.size() == flips_) {
                model::press_key(bios_keys::stop);
            }
        }
    }
    std::vector<std::vector<uint8_t>> frames;

private:
    uint64_t late() { return held_(random_) == 0 ? long_(random_) : short_(random_); }
    bool seen_time_;
    uint64_t flips_;
    model::SeenTime seen_;
    uint64_t clock_ = 0;
    uint16_t shown_ = 0;
    std::mt19937_64 random_{20270102};
    std::uniform_int_distribution<int> held_{0, 7};
    std::uniform_int_distribution<uint64_t> long_{0, 2 * model::dots_per_frame};
    std::uniform_int_distribution<uint64_t> short_{0, 200};
};

}  // namespace

// Through SeenTime, every frame that flipped on the loaded clock is the virtual clock's frame of
// the same flip (retraces are skipped, never passes); seen straight, a page flip written inside a
// retrace that had already latched the old page puts the flips two passes ahead.
TEST(Demo, FramesOnALoadedRealClockAreTheVirtualClocksOfTheSameFlip)
{
    constexpr uint64_t flips = 1200;
    const DemoRun virtual_run = run_for(flips);
    for (const bool seen_time : {true, false}) {
        LoadedClock host(seen_time, flips);
        model::reset(&host);
        host.begin();
        EXPECT_EQ(demo_main(), 0);
        model::set_host(nullptr);
        ASSERT_GE(host.frames.size(), flips);
        uint64_t first_wrong = flips;
        for (uint64_t k = 0; k < flips && first_wrong == flips; ++k) {
            if (host.frames[k] != virtual_run.frames[k]) {
                first_wrong = k;
            }
        }
        if (seen_time) {
            EXPECT_EQ(first_wrong, flips)
                << "through SeenTime, frame " << first_wrong << " differs";
        } else {
            EXPECT_LT(first_wrong, flips)
                << "seen straight, no flip was lost: the clock is not loaded enough";
        }
    }
}

// Where SeenTime lets the machine go on: the time stands before the next retrace until a wait;
// a wait that ended inside a later retrace ends with it; one that ended in the retrace it waited
// for, or outside any, ends where it did.
TEST(Demo, SeenTimeHoldsBeforeTheNextRetraceUntilAWait)
{
    using model::dots_per_frame;
    using model::retrace_dots;
    using model::retrace_start_dot;
    model::SeenTime seen;
    seen.start(0);
    EXPECT_EQ(seen.seen(1000), 1000u);
    EXPECT_EQ(seen.seen(retrace_start_dot + 10), retrace_start_dot - 1);
    EXPECT_EQ(seen.seen(500), retrace_start_dot - 1) << "the time went back";
    struct Case {
        uint64_t waited_for;
        uint64_t clock;
        uint64_t lands;
    };
    const uint64_t second = dots_per_frame + retrace_start_dot;  // the second retrace's start
    const Case cases[] = {
        {retrace_start_dot, retrace_start_dot + 5, retrace_start_dot + 5},
        {retrace_start_dot + retrace_dots, second + 5, second + retrace_dots},
        {retrace_start_dot + retrace_dots, second + retrace_dots, second + retrace_dots},
        {retrace_start_dot + retrace_dots, second - 1, second - 1},
        {second, 5 * dots_per_frame + retrace_start_dot + 100,
         5 * dots_per_frame + retrace_start_dot + retrace_dots},
    };
    for (const Case& c : cases) {
        seen.start(c.waited_for - 1);
        EXPECT_EQ(seen.land(c.waited_for, c.clock), c.lands) << c.waited_for << " " << c.clock;
        EXPECT_EQ(seen.seen(c.clock), c.lands);
        const uint64_t next = model::retrace_after(c.lands);
        EXPECT_EQ(seen.seen(next + 10), next - 1);
    }
}
