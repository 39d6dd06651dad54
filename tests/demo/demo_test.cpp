// The whole demo on the headless host: start, the frame loop's pacing and pages, the key that
// ends it, text mode and the banner.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/headless/headless.hpp"
#include "machine/model/pc.hpp"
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
