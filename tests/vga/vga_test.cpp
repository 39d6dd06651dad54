// The display code on the software PC: mode set, page flip, retrace wait, clears, palette and
// background, checked at the level of registers, port traffic and video memory.
#include <gtest/gtest.h>

#include "machine/machine.hpp"
#include "machine/model/pc.hpp"
#include "support/unchained.hpp"
#include "support/virtual_host.hpp"
#include "vga/vga.hpp"

using model::Event;
using testing_support::ModelFixture;
using testing_support::page_pixel;
using testing_support::plane_byte;

namespace {

// Selects a register by its index, then writes its data through the next port up. The index stays
// selected afterwards, so code that follows must write its own index before it reads or writes
// data.
void set_register(uint16_t index_port, uint8_t index, uint8_t value)
{
    port_out8(index_port, index);
    port_out8(static_cast<uint16_t>(index_port + 1), value);
}

}  // namespace

// Each read-modify-write changes only its own bits, whatever the BIOS left in the others.
TEST(ModeSet, ReadModifyWritesKeepEveryOtherBit)
{
    struct Case {
        uint8_t memory_mode, underline, mode_control;
        uint8_t want_memory_mode, want_underline, want_mode_control;
    };
    // Memory mode loses bit 3 and gains bit 2, underline loses bit 6, mode control gains bit 6. In
    // the last row 0x0B becomes 0x03 and then 0x07, 0x5A becomes 0x1A, and 0x25 becomes 0x65. The
    // rows of all zeros and all ones show that no other bit is forced either way.
    const Case cases[] = {
        {0x0E, 0x40, 0xA3, 0x06, 0x00, 0xE3},  // what the mode set leaves
        {0x00, 0x00, 0x00, 0x04, 0x00, 0x40},
        {0xFF, 0xFF, 0xFF, 0xF7, 0xBF, 0xFF},
        {0x0B, 0x5A, 0x25, 0x07, 0x1A, 0x65},
    };
    for (const Case& c : cases) {
        ModelFixture fx;
        // The hook plants the starting values between the BIOS mode set and the
        // read-modify-writes; planted before the call, they would be at the mercy of the mode set
        // itself.
        fx.host.after_mode_set = [&](uint8_t mode) {
            if (mode == 0x13) {
                set_register(0x3C4, 0x04, c.memory_mode);
                set_register(0x3D4, 0x14, c.underline);
                set_register(0x3D4, 0x17, c.mode_control);
            }
        };
        set_unchained_mode();
        EXPECT_EQ(model::seq_reg(0x04), c.want_memory_mode) << int(c.memory_mode);
        EXPECT_EQ(model::crtc_reg(0x14), c.want_underline) << int(c.underline);
        EXPECT_EQ(model::crtc_reg(0x17), c.want_mode_control) << int(c.mode_control);
    }
}

TEST(ModeSet, OrderOfOperationsAndWholeMemoryCleared)
{
    ModelFixture fx;
    // Leave something in every plane, past both pages too.
    bios_set_mode(0x13);
    // A word written to an index port carries the index in its low byte and the data in its high
    // byte: here register 2, the map mask, gets 0x0F, all four planes.
    port_out16(0x3C4, 0x0F02);
    port_out8(0x3C4, 0x04);
    port_out8(0x3C5, 0x06);
    // 32768 words cover all 65536 offsets, and with four planes enabled that is the whole 256 KiB.
    vram_fill16(0, 0xA5A5, 32768);
    // Recording starts only now, so that the writes and the fill above are not counted among the
    // events.
    fx.record();
    set_unchained_mode();
    fx.stop_recording();

    const auto& e = fx.recorder.events;
    // One mode set, three register updates of three port accesses each, and one fill. The
    // assertion stops the test here if the count is off, since the lines below index up to e[10].
    ASSERT_EQ(e.size(), 11u);
    EXPECT_EQ(e[0].kind, Event::mode_set);
    EXPECT_EQ(e[0].value, 0x13);
    // Three groups of index write, data read, data write: one on the sequencer, then two on the
    // CRT controller.
    const uint16_t ports[] = {0x3C4, 0x3C5, 0x3C5, 0x3D4, 0x3D5, 0x3D5, 0x3D4, 0x3D5, 0x3D5};
    const Event::Kind kinds[] = {Event::out8, Event::in8,  Event::out8, Event::out8, Event::in8,
                                 Event::out8, Event::out8, Event::in8,  Event::out8};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(e[1 + i].kind, kinds[i]) << i;
        EXPECT_EQ(e[1 + i].port_or_offset, ports[i]) << i;
    }
    EXPECT_EQ(e[1].value, 0x04);
    EXPECT_EQ(e[4].value, 0x14);
    EXPECT_EQ(e[7].value, 0x17);
    // One clear of the whole window, with the mode set's all-planes mask and no mask written.
    EXPECT_EQ(e[10].kind, Event::fill16);
    EXPECT_EQ(e[10].port_or_offset, 0);
    EXPECT_EQ(e[10].value, 0);
    EXPECT_EQ(e[10].count, 32768);
    EXPECT_EQ(e[10].map_mask, 0x0F);

    const uint8_t* vram = model::vram();
    for (std::size_t i = 0; i < model::vram_bytes; ++i) {
        ASSERT_EQ(vram[i], 0) << "byte " << i;
    }
}

TEST(ShowPage, WritesStartAddressHighThenLow)
{
    struct Case {
        uint16_t page, high, low;
    };
    // The high byte of the page goes into register 0x0C, and register 0x0D always gets 0. So
    // 0x41FF gives 0x410C and then 0x000D: its low byte 0xFF is dropped.
    const Case cases[] = {
        {0x4000, 0x400C, 0x000D}, {0x0000, 0x000C, 0x000D}, {0x41FF, 0x410C, 0x000D}};
    for (const Case& c : cases) {
        ModelFixture fx;
        set_unchained_mode();
        fx.record();
        show_page(c.page);
        fx.stop_recording();
        ASSERT_EQ(fx.recorder.events.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(fx.recorder.events[i].kind, Event::out16);
            EXPECT_EQ(fx.recorder.events[i].port_or_offset, 0x3D4);
        }
        EXPECT_EQ(fx.recorder.events[0].value, c.high);
        EXPECT_EQ(fx.recorder.events[1].value, c.low);
        EXPECT_EQ(model::crtc_reg(0x0C), c.page >> 8);
        EXPECT_EQ(model::crtc_reg(0x0D), 0);
    }
}

// wait_retrace returns at the end of the retrace under way, or of the next one.
TEST(WaitRetrace, ReturnsAtTheEndOfTheCurrentOrNextRetrace)
{
    const uint64_t frame = model::dots_per_frame;
    const uint64_t start = model::retrace_start_dot;
    // The first dot after the retrace, so the retrace covers start to end - 1. This is why a call
    // at end - 1 returns one dot later, while a call at end waits a whole frame.
    const uint64_t end = start + model::retrace_dots;
    struct Case {
        uint64_t called_at, returns_at;
    };
    const Case cases[] = {
        {0, end},            // before the first retrace
        {start, end},        // as it begins
        {start + 700, end},  // during it
        {end - 1, end},      // on its last dot
        {end, frame + end},  // just after: wait for the next one
        {3 * frame + end + 5, 4 * frame + end},
    };
    for (const Case& c : cases) {
        ModelFixture fx;
        fx.host.time = c.called_at;
        wait_retrace();
        EXPECT_EQ(fx.host.time, c.returns_at) << "called at " << c.called_at;
    }
}

TEST(ClearPage, ClearsTheWhole16KiBAndNothingElse)
{
    ModelFixture fx;
    set_unchained_mode();
    port_out16(0x3C4, 0x0F02);
    vram_fill16(0, 0xFFFF, 32768);
    // 0x0302 enables planes 0 and 1 only; a clear that relied on it would leave 0xFF in planes 2
    // and 3.
    port_out16(0x3C4, 0x0302);  // a stale mask that clear_page must replace
    clear_page(0x4000);
    // The bytes just before and just after the page, and the last of the window, catch a clear
    // that starts early, runs long or wraps.
    for (uint32_t p : {0x3FFFu, 0x8000u, 0xFFFFu}) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(plane_byte(p, k), 0xFF) << p;
        }
    }
    for (uint32_t p = 0x4000; p < 0x8000; ++p) {
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(plane_byte(p, k), 0) << p << " plane " << k;
        }
    }
}

TEST(Palette, WritesEntriesInRampOrderWithTheirLevels)
{
    ModelFixture fx;
    set_unchained_mode();
    fx.record();
    init_palette();
    fx.stop_recording();
    const auto& e = fx.recorder.events;
    // 256 entries, each an index byte followed by red, green and blue.
    ASSERT_EQ(e.size(), 1024u);
    for (int call = 0; call < 256; ++call) {
        // The four ramps are interleaved: entries 0, 64, 128, 192, then 1, 65 and so on. Call 5
        // has i = 1 and ramp 1, so it writes index 65 with the levels 0, 1, 0.
        const int i = call / 4;
        const int ramp = call % 4;
        const uint8_t want[4] = {static_cast<uint8_t>(64 * ramp + i),
                                 static_cast<uint8_t>(ramp >= 2 ? i : 0),
                                 static_cast<uint8_t>(ramp == 1 || ramp == 3 ? i : 0),
                                 static_cast<uint8_t>(ramp == 0 ? i : 0)};
        for (int j = 0; j < 4; ++j) {
            const Event& ev = e[4 * call + j];
            EXPECT_EQ(ev.kind, Event::out8);
            // Consecutive calls are 64 entries apart, so the DAC's automatic step to the next
            // entry is no help and each call writes its index anew.
            EXPECT_EQ(ev.port_or_offset, j == 0 ? 0x3C8 : 0x3C9) << call;
            EXPECT_EQ(ev.value, want[j]) << "call " << call << " byte " << j;
        }
    }
    struct Entry {
        int index, r, g, b;
    };
    // Both ends of each ramp, and one entry inside: 150 is 128 + 22, so its red level is 22. These
    // are read from the DAC itself, to show that the port traffic had its effect.
    const Entry entries[] = {{0, 0, 0, 0},    {64, 0, 0, 0},    {128, 0, 0, 0},
                             {192, 0, 0, 0},  {63, 0, 0, 63},   {127, 0, 63, 0},
                             {191, 63, 0, 0}, {255, 63, 63, 0}, {150, 22, 0, 0}};
    for (const Entry& en : entries) {
        const model::DacEntry d = model::dac()[en.index];
        EXPECT_EQ(d.r, en.r) << en.index;
        EXPECT_EQ(d.g, en.g) << en.index;
        EXPECT_EQ(d.b, en.b) << en.index;
    }
}

// Band k (rows 4k..4k+3) has colour base + 50 - k, an 8-bit sum; the 384 positions after the
// page keep what they held.
TEST(Background, BandsTheirColoursAndTheWrap)
{
    for (const uint16_t page : {0x0000, 0x4000}) {
        for (const int base : {128, 250, 0}) {
            ModelFixture fx;
            set_unchained_mode();
            port_out16(0x3C4, 0x0F02);
            vram_fill16(0, 0x7777, 32768);
            // Leaves only plane 0 enabled, so that the bands come out right in all columns only if
            // fill_background sets the mask itself.
            port_out16(0x3C4, 0x0102);
            fx.record();
            fill_background(page, static_cast<uint8_t>(base));
            fx.stop_recording();

            const auto& e = fx.recorder.events;
            // One write of the map mask, then one fill for each of the 50 bands.
            ASSERT_EQ(e.size(), 51u);
            EXPECT_EQ(e[0].kind, Event::out16);
            EXPECT_EQ(e[0].value, 0x0F02);
            for (int n = 0; n < 50; ++n) {
                EXPECT_EQ(e[1 + n].kind, Event::fill16);
                // 160 words are 320 offsets, which is four rows of 80, each offset holding four
                // pixels across the planes. The last band starts at page + 15680 and ends just
                // before page + 16000.
                EXPECT_EQ(e[1 + n].count, 160);
                EXPECT_EQ(e[1 + n].port_or_offset, page + 320 * n);
            }
            for (int y = 0; y < 200; ++y) {
                // With base 250 the sum wraps: the top band is 300 - 256 = 44, band 44 is 0 and
                // band 45 is 255.
                const uint8_t want = static_cast<uint8_t>(base + 50 - y / 4);
                for (int x = 0; x < 320; ++x) {
                    ASSERT_EQ(page_pixel(page, x, y), want)
                        << "base " << base << " x " << x << " y " << y;
                }
            }
            for (uint32_t p = page + 16000; p < page + 16384u; ++p) {
                ASSERT_EQ(plane_byte(p, 0), 0x77) << p;
            }
        }
    }
}
