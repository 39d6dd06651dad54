// The headless host: the key script by frame number, and what a run returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/bios_keys.hpp"
#include "host/headless/headless.hpp"
#include "machine/model/pc.hpp"
#include "support/data.hpp"

namespace {

// The mode's timing in the adapter's figures: 800 x 449 dots a frame, the retrace from line 412
// for two lines.
constexpr uint64_t frame_dots = 800 * 449;
constexpr uint64_t retrace_dot = 800 * 412;
constexpr uint64_t retrace_end_dot = retrace_dot + 2 * 800;

static_assert(bios_keys::escape == 0x011B && bios_keys::space == 0x3920);

// A key scripted after N displayed frames ends the demo in the pass after frame N - 1, so that N
// frames are shown; a key waiting before the start still lets the one pass that tests it run, and
// its frame shows page 0x4000, still black from the mode set. The demo leaves the key unread and
// prints the banner. The virtual clock stands still while the demo draws, so the run ends where
// the last retrace did.
TEST(Headless, KeyAfterNFramesEndsTheDemoAfterNFrames)
{
    struct Case {
        uint64_t key_after;
        uint64_t frames;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key_after);
        std::vector<uint64_t> numbers;
        std::vector<uint16_t> starts;
        bool first_black = false;
        headless::Script script = headless::stop_after(c.key_after);
        script.on_frame = [&](const model::Frame& f) {
            numbers.push_back(f.number);
            starts.push_back(f.start_address);
            if (f.number == 0) {
                first_black = std::all_of(f.pixels(), f.pixels() + model::frame_pixels,
                                          [](uint8_t p) { return p == 0; });
            }
        };
        const headless::Result result = headless::run(script);
        EXPECT_EQ(result.frames, c.frames);
        ASSERT_EQ(numbers.size(), c.frames);
        EXPECT_EQ(numbers.back(), c.frames - 1);
        EXPECT_EQ(starts[0], 0x4000);
        EXPECT_TRUE(first_black);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.console, testing_support::banner());
        EXPECT_TRUE(model::key_buffered());    // the demo leaves the key unread
        EXPECT_EQ(model::peek_key(), 0x011B);  // Esc: scan code 1, ASCII 27
        EXPECT_EQ(result.end_time, (c.frames - 1) * frame_dots + retrace_end_dot);
    }
}

// Keys are pressed by their frame, in whatever order the script lists them; two due at the same
// frame go into the buffer in the script's order.
TEST(Headless, ScriptedKeysArePressedByFrameNumber)
{
    headless::Script script;
    script.keys = {{5, bios_keys::space}, {2, 0x1E61}, {2, 0x3062}};
    const headless::Result result = headless::run(script);
    EXPECT_EQ(result.frames, 2u);
    EXPECT_EQ(model::take_key(), 0x1E61);
    EXPECT_EQ(model::take_key(), 0x3062);
    EXPECT_FALSE(model::key_buffered());
}

}  // namespace
