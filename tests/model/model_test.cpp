// The software PC at register level: store decoding, display addressing, the DAC, retrace
// timing and frames, the console, the keyboard buffer, the mode sets, the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "machine/machine.hpp"
#include "machine/model/pc.hpp"
#include "machine/model/virtual_clock.hpp"
#include "support/recorder.hpp"
#include "support/virtual_host.hpp"

namespace {

class ModelTest : public ::testing::Test {
protected:
    // The demo's wait: until the retrace bit is 1, then until it is 0. Returns the reads made;
    // a model that never shows the flip fails here instead of hanging.
    static int wait_retrace()
    {
        constexpr int limit = 1000;
        int reads = 1;
        while ((port_in8(0x3DA) & 0x08) == 0 && reads < limit) {
            ++reads;
        }
        ++reads;
        while ((port_in8(0x3DA) & 0x08) != 0 && reads < limit) {
            ++reads;
        }
        EXPECT_LT(reads, limit) << "the retrace bit never flipped";
        return reads;
    }

    testing_support::ModelFixture fixture;
    testing_support::VirtualHost& host = fixture.host;
};

void set_seq(uint8_t index, uint8_t value)
{
    port_out16(0x3C4, static_cast<uint16_t>(value << 8 | index));
}
void set_crtc(uint8_t index, uint8_t value)
{
    port_out16(0x3D4, static_cast<uint16_t>(value << 8 | index));
}

// Every non-zero byte of video memory, as (index 4p + k, value).
std::vector<std::pair<uint32_t, uint8_t>> written_bytes()
{
    std::vector<std::pair<uint32_t, uint8_t>> out;
    const uint8_t* v = model::vram();
    for (uint32_t i = 0; i < model::vram_bytes; ++i) {
        if (v[i] != 0) {
            out.emplace_back(i, v[i]);
        }
    }
    return out;
}

constexpr uint32_t at(uint32_t position, uint32_t plane)
{
    return 4 * position + plane;
}

// ---- Store decoding
// -------------------------------------------------------------------------------

struct StoreCase {
    const char* name;
    uint8_t memory_mode;
    uint8_t map_mask;
    std::function<void()> stores;
    std::vector<std::pair<uint32_t, uint8_t>> expected;
};

TEST_F(ModelTest, StoresAreDecodedByMemoryModeAndMapMask)
{
    constexpr uint8_t chain4 = 0x0E, planar = 0x06, odd_even = 0x02;
    const StoreCase cases[] = {
        {"chain-4 picks plane A&3 at A&~3",
         chain4,
         0x0F,
         [] { vram_store8(0x1235, 0xAB); },
         {{at(0x1234, 1), 0xAB}}},
        {"chain-4 gated by the map mask", chain4, 0x0D, [] { vram_store8(0x1235, 0xAB); }, {}},
        {"chain-4 fill",
         chain4,
         0x0F,
         [] { vram_fill8(0x0002, 0x11, 4); },
         {{at(0, 2), 0x11}, {at(0, 3), 0x11}, {at(4, 0), 0x11}, {at(4, 1), 0x11}}},
        {"unchained: every enabled plane",
         planar,
         0x0F,
         [] { vram_store8(0x1235, 0xAB); },
         {{at(0x1235, 0), 0xAB},
          {at(0x1235, 1), 0xAB},
          {at(0x1235, 2), 0xAB},
          {at(0x1235, 3), 0xAB}}},
        {"unchained: planes 0 and 2",
         planar,
         0x05,
         [] { vram_store8(0x1235, 0xAB); },
         {{at(0x1235, 0), 0xAB}, {at(0x1235, 2), 0xAB}}},
        {"unchained word wraps at the window's end",
         planar,
         0x02,
         [] { vram_store16(0xFFFF, 0xBBAA); },
         {{at(0x0000, 1), 0xBB}, {at(0xFFFF, 1), 0xAA}}},
        {"unchained word fill alternates bytes and wraps",
         planar,
         0x0F,
         [] { vram_fill16(0xFFFF, 0x2211, 2); },
         {{at(0, 0), 0x22},
          {at(0, 1), 0x22},
          {at(0, 2), 0x22},
          {at(0, 3), 0x22},
          {at(1, 0), 0x11},
          {at(1, 1), 0x11},
          {at(1, 2), 0x11},
          {at(1, 3), 0x11},
          {at(2, 0), 0x22},
          {at(2, 1), 0x22},
          {at(2, 2), 0x22},
          {at(2, 3), 0x22},
          {at(0xFFFF, 0), 0x11},
          {at(0xFFFF, 1), 0x11},
          {at(0xFFFF, 2), 0x11},
          {at(0xFFFF, 3), 0x11}}},
        {"unchained masked byte fill",
         planar,
         0x08,
         [] { vram_fill8(0x0100, 0x33, 3); },
         {{at(0x100, 3), 0x33}, {at(0x101, 3), 0x33}, {at(0x102, 3), 0x33}}},
        {"unchained fill of 0 stores nothing",
         planar,
         0x0F,
         [] { vram_fill16(0x0100, 0x3333, 0); },
         {}},
        {"odd/even: odd address to planes 1 and 3",
         odd_even,
         0x0F,
         [] { vram_store8(0x1235, 0xAB); },
         {{at(0x1234, 1), 0xAB}, {at(0x1234, 3), 0xAB}}},
        {"odd/even: even address to planes 0 and 2",
         odd_even,
         0x0F,
         [] { vram_store8(0x1234, 0xCD); },
         {{at(0x1234, 0), 0xCD}, {at(0x1234, 2), 0xCD}}},
        {"odd/even gated by the map mask",
         odd_even,
         0x03,
         [] { vram_store16(0x1234, 0xABCD); },
         {{at(0x1234, 0), 0xCD}, {at(0x1234, 1), 0xAB}}},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        model::reset(&host);
        set_seq(0x04, c.memory_mode);
        set_seq(0x02, c.map_mask);
        c.stores();
        EXPECT_EQ(written_bytes(), c.expected);
    }
}

TEST_F(ModelTest, WholePlaneFillCoversAllVideoMemory)
{
    set_seq(0x04, 0x06);
    set_seq(0x02, 0x0F);
    vram_fill16(0x0000, 0x5A5A, 32768);
    const uint8_t* v = model::vram();
    for (uint32_t i = 0; i < model::vram_bytes; ++i) {
        ASSERT_EQ(v[i], 0x5A) << "byte " << i;
    }
}

// Only the Map Mask's four plane bits count (programs often write 0xFF for all planes), whether it
// is set by one 16-bit output or through the index and data ports.
TEST_F(ModelTest, MapMaskKeepsOnlyItsPlaneBits)
{
    const std::function<void(uint8_t)> ways[] = {
        [](uint8_t mask) { port_out16(0x3C4, static_cast<uint16_t>(mask << 8 | 0x02)); },
        [](uint8_t mask) {
            port_out8(0x3C4, 0x02);
            port_out8(0x3C5, mask);
        },
    };
    for (const auto& set_mask : ways) {
        for (const auto& [mask, planes] : {std::pair<uint8_t, uint32_t>{0xF5, 0x5}, {0xFF, 0xF}}) {
            SCOPED_TRACE(testing::Message() << "mask " << int{mask});
            model::reset(&host);
            set_seq(0x04, 0x06);
            set_mask(mask);
            vram_store8(0x0100, 0x3C);
            vram_fill8(0x0200, 0x4D, 2);
            std::vector<std::pair<uint32_t, uint8_t>> expected;
            for (const auto& [position, value] :
                 {std::pair<uint32_t, uint8_t>{0x100, 0x3C}, {0x200, 0x4D}, {0x201, 0x4D}}) {
                for (uint32_t plane = 0; plane < 4; ++plane) {
                    if ((planes >> plane & 1) != 0) {
                        expected.emplace_back(at(position, plane), value);
                    }
                }
            }
            EXPECT_EQ(written_bytes(), expected);
        }
    }
}

// Unchained fills of every count a span's middle takes and some beyond, with all planes (the
// short-fill path) and with two: each sets exactly its positions in the enabled planes, wrapping
// at the end of the window, and nothing beside them.
TEST_F(ModelTest, FillsOfEveryShortCountSetExactlyTheirPositions)
{
    for (const uint8_t mask : {uint8_t{0x0F}, uint8_t{0x05}}) {
        for (const uint16_t start : {uint16_t{0x0101}, uint16_t{0xFFE3}}) {
            for (uint32_t count = 1; count <= 70; ++count) {
                SCOPED_TRACE(testing::Message()
                             << "mask " << int{mask} << ", start " << start << ", count " << count);
                model::reset(&host);
                set_seq(0x04, 0x06);
                set_seq(0x02, mask);
                vram_fill8(start, 0xC3, static_cast<uint16_t>(count));
                std::vector<std::pair<uint32_t, uint8_t>> expected;
                for (uint32_t i = 0; i < count; ++i) {
                    for (uint32_t plane = 0; plane < 4; ++plane) {
                        if ((mask >> plane & 1) != 0) {
                            expected.emplace_back(at((start + i) & 0xFFFF, plane), 0xC3);
                        }
                    }
                }
                std::sort(expected.begin(), expected.end());
                ASSERT_EQ(written_bytes(), expected);
            }
        }
    }
}

// ---- Display addressing
// ---------------------------------------------------------------------------

struct DisplayCase {
    const char* name;
    uint8_t underline;
    uint8_t mode_control;
    uint8_t offset;
    uint16_t start;
    int x, y;
    uint32_t position;  // byte position that pixel shows
};

TEST_F(ModelTest, DisplayFetchesFollowTheAddressingMode)
{
    const DisplayCase cases[] = {
        {"byte mode", 0x00, 0xE3, 0x28, 0x0100, 5, 1, 0x0100 + 80 + 1},
        {"byte mode, last pixel of the page", 0x00, 0xE3, 0x28, 0x4000, 319, 199, 0x4000 + 15999},
        {"byte mode wraps at 64 Ki positions", 0x00, 0xE3, 0x28, 0xFF00, 66, 3, 0x0000},
        {"byte mode, a start with a low byte", 0x00, 0xE3, 0x28, 0x1234, 5, 1, 0x1234 + 80 + 1},
        {"byte mode, a page ending at the window's end", 0x00, 0xE3, 0x28, 0xC180, 319, 199,
         0xFFFF},
        {"byte mode, one position later wraps", 0x00, 0xE3, 0x28, 0xC181, 319, 199, 0x0000},
        {"byte mode, wider pitch", 0x00, 0xE3, 0x30, 0x0000, 0, 2, 2 * 96},
        {"double-word mode", 0x40, 0xA3, 0x28, 0x0100, 5, 1, (0x0100 + 80 + 1) * 4},
        {"double-word beats byte mode", 0x40, 0xE3, 0x28, 0x0000, 8, 0, 2 * 4},
        {"double-word mode, a start with a low byte", 0x40, 0xA3, 0x28, 0x0123, 0, 0, 0x0123 * 4},
        {"double-word mode wraps at the window's end", 0x40, 0xA3, 0x28, 0x3FFF, 4, 0, 0x0000},
        {"word mode", 0x00, 0xA3, 0x28, 0x0100, 5, 1, (0x0100 + 80 + 1) * 2},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        model::reset(&host);
        bios_set_mode(0x13);
        set_seq(0x04, 0x06);
        set_crtc(0x14, c.underline);
        set_crtc(0x17, c.mode_control);
        set_crtc(0x13, c.offset);
        set_crtc(0x0C, static_cast<uint8_t>(c.start >> 8));
        set_crtc(0x0D, static_cast<uint8_t>(c.start));
        const int plane = c.x % 4;
        set_seq(0x02, static_cast<uint8_t>(1 << plane));
        vram_store8(static_cast<uint16_t>(c.position), 0x77);
        wait_retrace();
        ASSERT_EQ(model::latched_start(), c.start);
        ASSERT_EQ(host.frame_starts.back(), c.start);

        std::vector<uint8_t> shown(model::frame_pixels);
        model::render_shown(shown.data());
        EXPECT_EQ(shown[static_cast<std::size_t>(c.y * 320 + c.x)], 0x77);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), 0x77), 1);
        EXPECT_EQ(host.frames.back(), shown);
    }
}

TEST_F(ModelTest, ChainedStoresShowInPlaceOnlyWithChainedDisplay)
{
    bios_set_mode(0x13);
    vram_store8(1 * 320 + 6, 0x42);  // pixel (6, 1) as the chained mode lays it out
    std::vector<uint8_t> shown(model::frame_pixels);
    model::render_shown(shown.data());
    EXPECT_EQ(shown[1 * 320 + 6], 0x42);

    // Byte addressing with chain-4 still on: the pixel lands somewhere else.
    set_crtc(0x14, 0x00);
    set_crtc(0x17, 0xE3);
    model::render_shown(shown.data());
    EXPECT_NE(shown[1 * 320 + 6], 0x42);
    EXPECT_EQ(shown[(320 + 4) * 4 + 2], 0x42);  // position 324, plane 2
}

// ---- DAC
// ------------------------------------------------------------------------------------------

TEST_F(ModelTest, DacIndexStepsAfterEveryThirdByteAndKeepsSixBits)
{
    port_out8(0x3C8, 254);
    for (const uint8_t v : {0x41, 0x02, 0xFF, 4, 5, 6, 7, 8, 9}) {
        port_out8(0x3C9, v);
    }
    const model::DacEntry* dac = model::dac();
    EXPECT_EQ((std::vector<int>{dac[254].r, dac[254].g, dac[254].b}), (std::vector<int>{1, 2, 63}));
    EXPECT_EQ((std::vector<int>{dac[255].r, dac[255].g, dac[255].b}), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ((std::vector<int>{dac[0].r, dac[0].g, dac[0].b}), (std::vector<int>{7, 8, 9}));

    // A new write index starts a new triple; an unfinished one never reaches the entry.
    const model::DacEntry before = dac[10];
    port_out8(0x3C8, 10);
    port_out8(0x3C9, 33);
    port_out8(0x3C8, 11);
    port_out8(0x3C9, 1);
    port_out8(0x3C9, 2);
    port_out8(0x3C9, 3);
    EXPECT_EQ((std::vector<int>{dac[10].r, dac[10].g, dac[10].b}),
              (std::vector<int>{before.r, before.g, before.b}));
    EXPECT_EQ((std::vector<int>{dac[11].r, dac[11].g, dac[11].b}), (std::vector<int>{1, 2, 3}));

    EXPECT_EQ(port_in8(0x3C8), 12);  // the write index reads where the next triple goes

    // Reads step through the entries as writes do: entry 11, then 12.
    port_out8(0x3C9, 4);
    port_out8(0x3C9, 5);
    port_out8(0x3C9, 6);
    port_out8(0x3C7, 11);
    std::vector<int> read;
    for (int i = 0; i < 6; ++i) {
        read.push_back(port_in8(0x3C9));
    }
    EXPECT_EQ(read, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

// The attribute controller takes index and data on one port, alternately; a read of Input
// Status 1 makes the next write an index again, as programs rely on before they use it. The
// index keeps its palette-source bit (the display on).
TEST_F(ModelTest, AttributeControllerAlternatesIndexAndData)
{
    port_in8(0x3DA);
    port_out8(0x3C0, 0x21);  // index 1, palette source on
    port_out8(0x3C0, 0x3F);
    port_out8(0x3C0, 0x22);  // index 2
    port_out8(0x3C0, 0x15);
    EXPECT_EQ(model::attr_reg(0x01), 0x3F);
    EXPECT_EQ(model::attr_reg(0x02), 0x15);
    EXPECT_EQ(port_in8(0x3C0), 0x22);
    EXPECT_EQ(port_in8(0x3C1), 0x15);

    const uint8_t three = model::attr_reg(0x03);
    port_out8(0x3C0, 0x23);  // an index, then the status read: the next write is an index
    port_in8(0x3DA);
    port_out8(0x3C0, 0x24);
    port_out8(0x3C0, 0x2A);
    EXPECT_EQ(model::attr_reg(0x03), three);
    EXPECT_EQ(model::attr_reg(0x04), 0x2A);
}

// ---- Index and data ports ---------------------------------------------------------------------

TEST_F(ModelTest, SixteenBitOutWritesIndexThenData)
{
    struct Case {
        const char* name;
        uint16_t port;
        uint16_t value;
        uint8_t index, data;
        uint8_t (*reg)(uint8_t);
    };
    const Case cases[] = {
        {"CRTC start address low", 0x3D4, 0x340D, 0x0D, 0x34, model::crtc_reg},
        {"CRTC offset", 0x3D4, 0x2B13, 0x13, 0x2B, model::crtc_reg},
        {"sequencer memory mode", 0x3C4, 0x0604, 0x04, 0x06, model::seq_reg},
        {"sequencer map mask", 0x3C4, 0x0502, 0x02, 0x05, model::seq_reg},
        {"graphics controller mode", 0x3CE, 0x4005, 0x05, 0x40, model::gc_reg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model::reset(&host);
        port_out16(c.port, c.value);
        EXPECT_EQ(c.reg(c.index), c.data);
        EXPECT_EQ(port_in8(c.port), c.index);
        EXPECT_EQ(port_in8(static_cast<uint16_t>(c.port + 1)), c.data);
    }
}

// ---- Timing
// ---------------------------------------------------------------------------------------

// The mode's timing in the adapter's own figures rather than the model's constants: a dot clock
// of 25.175 MHz, 800 dots a line, 449 lines a frame (70.086 Hz), the vertical retrace from line
// 412 for 2 lines.
constexpr uint64_t line_dots = 800;
constexpr uint64_t frame_dots = 449 * line_dots;   // 359,200 dots
constexpr uint64_t retrace_dot = 412 * line_dots;  // 329,600 dots
constexpr uint64_t retrace_end_dot = retrace_dot + 2 * line_dots;

TEST_F(ModelTest, RetraceBitAtGivenTimes)
{
    const std::pair<uint64_t, uint8_t> cases[] = {
        {0, 0x00},
        {retrace_dot - 1, 0x00},
        {retrace_dot, 0x08},
        {retrace_end_dot - 1, 0x08},
        {retrace_end_dot, 0x00},
        {frame_dots - 1, 0x00},
        {frame_dots + retrace_dot - 1, 0x00},
        {frame_dots + retrace_dot, 0x08},
        {7 * frame_dots + retrace_end_dot - 1, 0x08},
        {7 * frame_dots + retrace_end_dot, 0x00},
        {1000 * frame_dots + retrace_dot + 799, 0x08},
    };
    for (const auto& [time, bit] : cases) {
        SCOPED_TRACE(time);
        model::reset(&host);
        host.time = time;
        EXPECT_EQ(port_in8(0x3DA) & 0x08, bit);  // a first poll never waits
        EXPECT_EQ(host.time, time);
    }
}

// Waits end on the same figures, and each frame carries the time its retrace began; one second
// of the dot clock shows 70 frames, 1,000 seconds 70,086.
TEST_F(ModelTest, WaitsAndFramesFollowTheAdaptersFigures)
{
    host.time = 0;
    for (uint64_t k = 0; k < 3; ++k) {
        wait_retrace();
        EXPECT_EQ(host.time, k * frame_dots + retrace_end_dot);
    }
    EXPECT_EQ(host.frame_times, (std::vector<uint64_t>{retrace_dot, frame_dots + retrace_dot,
                                                       2 * frame_dots + retrace_dot}));

    for (const auto& [seconds, frames] : {std::pair<uint64_t, uint64_t>{1, 70}, {1000, 70'086}}) {
        SCOPED_TRACE(seconds);
        model::reset(&host);
        host.time = seconds * 25'175'000;
        port_in8(0x3DA);
        EXPECT_EQ(model::frames_shown(), frames);
    }
}

TEST_F(ModelTest, RepeatedPollBlocksUntilTheBitFlips)
{
    const std::pair<uint8_t, uint64_t> reads[] = {
        {0x00, 0},
        {0x08, retrace_dot},
        {0x00, retrace_end_dot},
        {0x08, frame_dots + retrace_dot},
    };
    for (const auto& [bit, time] : reads) {
        EXPECT_EQ(port_in8(0x3DA) & 0x08, bit);
        EXPECT_EQ(host.time, time);
    }
    EXPECT_EQ(host.waits, 3u);
}

TEST_F(ModelTest, WaitLoopCostsAFewReadsPerFrame)
{
    host.time = 12345;
    for (uint64_t k = 0; k < 5; ++k) {
        EXPECT_LE(wait_retrace(), 3);
        EXPECT_EQ(host.time, k * frame_dots + retrace_end_dot);
    }
    EXPECT_EQ(host.frame_numbers, (std::vector<uint64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(host.frame_times[3], 3 * frame_dots + retrace_dot);
}

TEST_F(ModelTest, OversleepingHostStillSeesTheRetrace)
{
    host.overshoot = 3 * 2 * line_dots;  // wakes after the retrace already ended
    for (int k = 0; k < 3; ++k) {
        wait_retrace();
        EXPECT_GT(host.time % frame_dots, retrace_end_dot) << "the host woke within the retrace";
    }
    EXPECT_EQ(model::frames_shown(), 3u);
}

TEST_F(ModelTest, StartAddressIsLatchedAtRetraceStart)
{
    bios_set_mode(0x13);
    wait_retrace();        // frame 0 shows 0x0000
    set_crtc(0x0C, 0x40);  // mid-frame
    EXPECT_EQ(model::latched_start(), 0x0000);
    wait_retrace();  // frame 1 shows it
    EXPECT_EQ(model::latched_start(), 0x4000);

    // Written after a retrace began, even if nothing polled since: shown one frame later.
    host.time = 2 * frame_dots + retrace_dot + 10;
    set_crtc(0x0C, 0x80);
    EXPECT_EQ(model::latched_start(), 0x4000);
    wait_retrace();  // ends the retrace under way
    wait_retrace();
    EXPECT_EQ(host.frame_starts, (std::vector<uint16_t>{0x0000, 0x4000, 0x4000, 0x8000}));
}

TEST_F(ModelTest, FrameShowsTheLatchedPage)
{
    bios_set_mode(0x13);
    set_seq(0x04, 0x06);
    set_crtc(0x14, 0x00);
    set_crtc(0x17, 0xE3);
    vram_fill16(0x0000, 0x0303, 8000);
    vram_fill16(0x4000, 0x0707, 8000);
    set_crtc(0x0C, 0x40);
    wait_retrace();
    EXPECT_EQ(std::count(host.frames.back().begin(), host.frames.back().end(), 7), 64000);
    set_crtc(0x0C, 0x00);
    wait_retrace();
    EXPECT_EQ(std::count(host.frames.back().begin(), host.frames.back().end(), 3), 64000);
}

TEST_F(ModelTest, ClockJumpOverManyRetracesHandsOnlyTheNewest)
{
    host.time = 5 * frame_dots + retrace_dot + 100;
    port_in8(0x3DA);
    EXPECT_EQ(host.frame_numbers, (std::vector<uint64_t>{5}));
    EXPECT_EQ(model::frames_shown(), 6u);
}

// Without a host the machine runs on a private clock, which every reset starts again at 0.
TEST_F(ModelTest, WithoutHostTheClockStillRuns)
{
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        model::reset(nullptr);
        for (int i = 0; i < 4; ++i) {
            wait_retrace();
        }
        EXPECT_EQ(model::frames_shown(), 4u);
    }
}

// A host that goes away leaves the machine on its private clock from the time it last saw
// (the headless host detaches so at the end of a run): the next retrace is the next frame.
TEST_F(ModelTest, DetachedMachineGoesOnFromItsTime)
{
    for (int i = 0; i < 3; ++i) {
        wait_retrace();
    }
    model::set_host(nullptr);
    wait_retrace();
    EXPECT_EQ(model::frames_shown(), 4u);
}

// ---- Mode sets
// ------------------------------------------------------------------------------------

TEST_F(ModelTest, ModeSetLoadsItsRegisters)
{
    struct Case {
        uint8_t mode;
        uint8_t memory_mode, map_mask, underline, mode_control, offset, gc_misc;
    };
    const Case cases[] = {
        {0x13, 0x0E, 0x0F, 0x40, 0xA3, 0x28, 0x05},
        {0x03, 0x02, 0x03, 0x1F, 0xA3, 0x28, 0x0E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        set_crtc(0x0C, 0x12);
        bios_set_mode(c.mode);
        EXPECT_EQ(model::video_mode(), c.mode);
        EXPECT_EQ(host.mode_sets.back(), c.mode);
        EXPECT_EQ(model::seq_reg(0x04), c.memory_mode);
        EXPECT_EQ(model::seq_reg(0x02), c.map_mask);
        EXPECT_EQ(model::crtc_reg(0x14), c.underline);
        EXPECT_EQ(model::crtc_reg(0x17), c.mode_control);
        EXPECT_EQ(model::crtc_reg(0x13), c.offset);
        EXPECT_EQ(model::crtc_reg(0x0C), 0x00);
        EXPECT_EQ(model::gc_reg(0x06), c.gc_misc);
        // Read-modify-write through the index and data ports sees the same values.
        port_out8(0x3C4, 0x04);
        EXPECT_EQ(port_in8(0x3C5), c.memory_mode);
    }
}

// What a mode set promises the program that comes next: every port sequence starts afresh,
// whatever the last program left half done. One row per sequence: what the last program left,
// then what the next one does and must see.
TEST_F(ModelTest, ModeSetStartsEveryPortSequenceAfresh)
{
    struct Case {
        const char* promise;
        std::function<void()> left;
        std::function<void()> next;
    };
    const Case cases[] = {
        {"a DAC write takes the next three bytes as one entry",
         [] {
             port_out8(0x3C8, 40);
             port_out8(0x3C9, 11);  // one byte of a triple
         },
         [] {
             const int index = port_in8(0x3C8);
             port_out8(0x3C9, 21);
             port_out8(0x3C9, 22);
             port_out8(0x3C9, 23);
             const model::DacEntry e = model::dac()[index];
             EXPECT_EQ((std::vector<int>{e.r, e.g, e.b}), (std::vector<int>{21, 22, 23}));
             EXPECT_EQ(port_in8(0x3C8), (index + 1) % 256);
         }},
        {"a DAC read gives the red of an entry first",
         [] {
             port_out8(0x3C7, 6);
             port_in8(0x3C9);  // the red of entry 6, its green next
         },
         [] {
             // Without a new read index: entry 6 still, from its red.
             std::vector<int> read;
             for (int i = 0; i < 3; ++i) {
                 read.push_back(port_in8(0x3C9));
             }
             const model::DacEntry e = model::dac()[6];
             EXPECT_EQ(read, (std::vector<int>{e.r, e.g, e.b}));
             EXPECT_FALSE(e.r == e.g && e.g == e.b);  // a grey would hide a rotated read
         }},
        {"the pixel mask lets every bit through", [] { port_out8(0x3C6, 0x0F); },
         [] { EXPECT_EQ(port_in8(0x3C6), 0xFF); }},
        {"the attribute port takes an index first",
         [] { port_out8(0x3C0, 0x21); },  // an index: the next write would be data
         [] {
             port_out8(0x3C0, 0x22);
             port_out8(0x3C0, 0x15);
             EXPECT_EQ(model::attr_reg(0x02), 0x15);
         }},
    };
    for (const uint8_t mode : {0x13, 0x03}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.promise) + ", after mode " + std::to_string(mode));
            c.left();
            bios_set_mode(mode);
            c.next();
        }
    }
}

// A read index set anew starts at the entry's red, however far the last read got.
TEST_F(ModelTest, DacIndexWritesRestartTheirTriple)
{
    bios_set_mode(0x13);
    port_out8(0x3C8, 3);
    for (const uint8_t v : {7, 8, 9, 10, 11, 12}) {
        port_out8(0x3C9, v);
    }
    for (const int consumed : {1, 2}) {
        SCOPED_TRACE(consumed);
        port_out8(0x3C7, 3);
        for (int i = 0; i < consumed; ++i) {
            port_in8(0x3C9);
        }
        port_out8(0x3C7, 4);
        std::vector<int> read;
        for (int i = 0; i < 3; ++i) {
            read.push_back(port_in8(0x3C9));
        }
        EXPECT_EQ(read, (std::vector<int>{10, 11, 12}));
    }
}

TEST_F(ModelTest, Mode13ClearsTheChainedWindowAndLoadsTheDefaultPalette)
{
    set_seq(0x04, 0x06);
    set_seq(0x02, 0x0F);
    vram_fill16(0x0000, 0x9999, 32768);
    bios_set_mode(0x13);
    // Chain-4 reaches every plane of every fourth position; the rest keeps its bytes.
    const uint8_t* v = model::vram();
    for (uint32_t p = 0; p < 65536; ++p) {
        for (uint32_t plane = 0; plane < 4; ++plane) {
            ASSERT_EQ(v[at(p, plane)], p % 4 == 0 ? 0 : 0x99) << "position " << p;
        }
    }
    const model::DacEntry* dac = model::dac();
    EXPECT_EQ((std::vector<int>{dac[1].b, dac[6].r, dac[6].g, dac[15].r, dac[31].g}),
              (std::vector<int>{42, 42, 21, 63, 63}));

    vram_fill8(0x0000, 0x55, 4);
    bios_set_mode(0x93);  // bit 7: keep video memory
    EXPECT_EQ(v[at(0, 0)], 0x55);
}

TEST_F(ModelTest, Mode03ClearsTheTextScreenAndHomesTheCursor)
{
    console_print("hello\r\n\n   there");
    ASSERT_EQ(model::cursor_row(), 2);
    bios_set_mode(0x13);
    console_print("more");
    bios_set_mode(0x03);
    EXPECT_EQ(model::cursor_row(), 0);
    EXPECT_EQ(model::cursor_col(), 0);
    for (int row = 0; row < model::text_rows; ++row) {
        EXPECT_EQ(model::text_row(row), std::string(80, ' '));
    }
}

// ---- Console
// --------------------------------------------------------------------------------------

TEST_F(ModelTest, ConsoleCursorRules)
{
    struct Case {
        const char* name;
        const char* text;
        int written;
        std::vector<std::string> rows;  // leading rows, trailing spaces dropped
        int row, col;
    };
    const std::string full_row(80, 'x');
    const std::string wrapped = full_row + "yz";
    std::string scrolled = "first\n\r";
    for (int i = 1; i < 25; ++i) {
        scrolled += "\n";
    }
    scrolled += "last";
    const std::string to_last_row = "top" + std::string(24, '\n');
    const Case cases[] = {
        {"line feed keeps the column", "ab\ncd\n", 6, {"ab", "  cd"}, 2, 4},
        {"carriage return goes to column 0", "abc\rX", 5, {"Xbc"}, 0, 1},
        {"backspace steps back, and stops at column 0", "\bab\b\b\bc", 7, {"cb"}, 0, 1},
        {"percent pairs print one percent", "100%% %%d", 7, {"100% %d"}, 0, 7},
        {"wrap at column 80", wrapped.c_str(), 82, {full_row, "yz"}, 1, 2},
        {"exactly 80 columns end on the next row", full_row.c_str(), 80, {full_row, ""}, 1, 0},
        {"the last row is reached without a scroll", to_last_row.c_str(), 27, {"top"}, 24, 3},
        {"scroll at the bottom", scrolled.c_str(), 35, {""}, 24, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model::reset(&host);
        host.console.clear();
        EXPECT_EQ(console_print(c.text), c.written);
        for (std::size_t r = 0; r < c.rows.size(); ++r) {
            std::string row = model::text_row(static_cast<int>(r));
            row.erase(row.find_last_not_of(' ') + 1);
            EXPECT_EQ(row, c.rows[r]) << "row " << r;
        }
        EXPECT_EQ(model::cursor_row(), c.row);
        EXPECT_EQ(model::cursor_col(), c.col);
        // The CRTC's cursor location follows, both bytes of it.
        const int location = c.row * 80 + c.col;
        EXPECT_EQ(model::crtc_reg(0x0E), location >> 8);
        EXPECT_EQ(model::crtc_reg(0x0F), location & 0xFF);
        EXPECT_EQ(host.console.size(), static_cast<std::size_t>(c.written));
    }
    EXPECT_EQ(model::text_row(24).substr(0, 4), "last");
    EXPECT_EQ(model::text_row(23), std::string(80, ' '));
}

// ---- Keyboard
// -------------------------------------------------------------------------------------

TEST_F(ModelTest, KeyBufferIsPeekedNotConsumed)
{
    EXPECT_FALSE(key_waiting());
    model::press_key(0x1C0D);
    model::press_key(0x011B);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(key_waiting());
        EXPECT_EQ(model::peek_key(), 0x1C0D);
    }
    EXPECT_EQ(model::take_key(), 0x1C0D);
    EXPECT_EQ(model::take_key(), 0x011B);
    EXPECT_FALSE(key_waiting());
    EXPECT_EQ(model::take_key(), 0);
}

// The buffer holds 16 keys: further presses are dropped while it is full, and a key taken makes
// room for one more. Each case presses codes (a 0 takes one key), then takes what is left; every
// take must return what a peek just before it showed.
TEST_F(ModelTest, KeyBufferHoldsSixteenKeys)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> presses;
        std::vector<uint16_t> taken;
    };
    std::vector<uint16_t> twenty, seventeen_take_one_more;
    for (uint16_t code = 1; code <= 20; ++code) {
        twenty.push_back(code);
    }
    for (uint16_t code = 1; code <= 17; ++code) {
        seventeen_take_one_more.push_back(code);
    }
    seventeen_take_one_more.push_back(0);
    seventeen_take_one_more.push_back(18);
    const Case cases[] = {
        {"twenty presses keep the first sixteen",
         twenty,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"the 17th is dropped, a key taken makes room for the 18th",
         seventeen_take_one_more,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model::reset(&host);
        std::vector<uint16_t> taken;
        const auto take = [&taken] {
            const uint16_t peeked = model::peek_key();
            taken.push_back(model::take_key());
            EXPECT_EQ(taken.back(), peeked);
        };
        for (const uint16_t code : c.presses) {
            if (code == 0) {
                take();
            } else {
                model::press_key(code);
            }
        }
        while (model::key_buffered()) {
            take();
        }
        EXPECT_EQ(taken, c.taken);
    }
}

// ---- Trace
// ----------------------------------------------------------------------------------------

TEST_F(ModelTest, TraceRecordsOneEventPerOperation)
{
    testing_support::Recorder recorder;
    model::set_trace(&recorder);
    bios_set_mode(0x13);
    port_out16(0x3C4, 0x0602);
    port_out8(0x3D4, 0x14);
    port_in8(0x3D5);
    vram_store8(7, 1);
    vram_store16(8, 0x0202);
    vram_fill8(9, 3, 10);
    vram_fill16(10, 0x0404, 20);
    key_waiting();
    console_print("a%%");
    model::set_trace(nullptr);
    vram_store8(7, 1);

    using E = model::Event;
    struct Want {
        E::Kind kind;
        uint16_t where, value, count;
        uint8_t mask;
    };
    const Want want[] = {
        {E::mode_set, 0, 0x13, 0, 0x03}, {E::out16, 0x3C4, 0x0602, 0, 0x0F},
        {E::out8, 0x3D4, 0x14, 0, 0x06}, {E::in8, 0x3D5, 0x40, 0, 0x06},
        {E::store8, 7, 1, 0, 0x06},      {E::store16, 8, 0x0202, 0, 0x06},
        {E::fill8, 9, 3, 10, 0x06},      {E::fill16, 10, 0x0404, 20, 0x06},
        {E::key_test, 0, 0, 0, 0x06},    {E::console, 0, 2, 3, 0x06},
    };
    ASSERT_EQ(recorder.events.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        const E& e = recorder.events[i];
        EXPECT_EQ(e.kind, want[i].kind);
        EXPECT_EQ(e.port_or_offset, want[i].where);
        EXPECT_EQ(e.value, want[i].value);
        EXPECT_EQ(e.count, want[i].count);
        EXPECT_EQ(e.map_mask, want[i].mask);
    }
}

}  // namespace

// Work run aside reaches the given trace and no host, and leaves the whole machine as it was:
// memory, registers, keys, the clock and the trace in force.
TEST_F(ModelTest, WorkRunAsideLeavesTheMachineAsItWas)
{
    bios_set_mode(0x13);
    port_out16(0x3C4, 0x0102);
    vram_store8(5, 9);
    model::press_key(0x011B);
    testing_support::Recorder outer;
    model::set_trace(&outer);
    const std::vector<uint8_t> vram(model::vram(), model::vram() + model::vram_bytes);
    const uint64_t frames = model::frames_shown();

    testing_support::Recorder aside;
    model::run_aside(
        [](void*) {
            port_out16(0x3C4, 0x0F02);
            vram_fill8(0, 0x77, 100);
            model::take_key();
            bios_set_mode(0x03);
            while ((port_in8(0x3DA) & 0x08) == 0) {
            }
        },
        nullptr, &aside);

    EXPECT_GE(aside.events.size(), 5u);
    EXPECT_EQ(aside.events[0].kind, model::Event::out16);
    EXPECT_TRUE(outer.events.empty());
    EXPECT_EQ(0, std::memcmp(vram.data(), model::vram(), vram.size()));
    EXPECT_EQ(model::seq_reg(2), 0x01);
    EXPECT_EQ(model::video_mode(), 0x13);
    EXPECT_EQ(model::peek_key(), 0x011B);
    EXPECT_EQ(model::frames_shown(), frames);
    vram_store8(6, 1);
    EXPECT_EQ(outer.events.size(), 1u);  // the trace in force before is in force again
    model::set_trace(nullptr);
}
