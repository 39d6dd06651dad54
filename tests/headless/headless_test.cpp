// The headless host: the key script by frame number, and what a run returns.
#include <gtest/gtest.h>

#include <vector>

#include "host/bios_keys.hpp"
#include "host/headless/headless.hpp"
#include "machine/model/pc.hpp"

namespace {

using model::retrace_dots;
using model::retrace_start_dot;

static_assert(bios_keys::escape == 0x011B && bios_keys::space == 0x3920);

TEST(Headless, KeyAfterNFramesEndsTheDemoAfterExactlyNFrames)
{
    for (const uint64_t n : {1, 2, 7}) {
        SCOPED_TRACE(n);
        std::vector<uint64_t> numbers;
        headless::Script script = headless::stop_after(n);
        script.on_frame = [&numbers](const model::Frame& f) { numbers.push_back(f.number); };
        const headless::Result result = headless::run(script);
        EXPECT_EQ(result.frames, n);
        ASSERT_EQ(numbers.size(), n);
        EXPECT_EQ(numbers.back(), n - 1);
        EXPECT_TRUE(model::key_buffered());    // the demo leaves the key unread
        EXPECT_EQ(model::peek_key(), 0x011B);  // Esc: scan code 1, ASCII 27
    }
}

TEST(Headless, KeyBeforeStartRunsOnePassAndCollectsConsole)
{
    const headless::Result result = headless::run(headless::stop_after(0));
    EXPECT_EQ(result.frames, 1u);
    EXPECT_EQ(result.console.size(), 35u);
    EXPECT_EQ(result.console.back(), '\n');
    EXPECT_EQ(result.status, 0);
    EXPECT_GE(result.end_time, retrace_start_dot + retrace_dots);
}

}  // namespace
