// The planar span filler on the software PC: the Map Mask settings and stores it makes, as the
// model records them, and the pixels they change.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/model/pc.hpp"
#include "raster/raster.hpp"
#include "support/unchained.hpp"
#include "support/virtual_host.hpp"
#include "vga/vga.hpp"

using model::Event;
using testing_support::ModelFixture;

namespace {

// One adapter operation, as text: "M0E" a Map Mask setting, "S1" a byte store at position 1,
// "F2x63" a block fill of 63 positions from 2. Positions are relative to the page.
std::vector<std::string> operations(const std::vector<Event>& events, uint16_t page)
{
    std::vector<std::string> out;
    char text[32];
    for (const Event& e : events) {
        switch (e.kind) {
            case Event::out16:
                // A word written to port 0x3C4 carries the sequencer index in its low byte and the
                // data in its high byte. Index 2 is Map Mask, so 0x0E02 becomes "M0E". Any other
                // word write is spelled out in full and so fails the comparison.
                if (e.port_or_offset == 0x3C4 && (e.value & 0xFF) == 0x02) {
                    std::snprintf(text, sizeof text, "M%02X", e.value >> 8);
                } else {
                    std::snprintf(text, sizeof text, "out16 %X %X", e.port_or_offset, e.value);
                }
                break;
            case Event::store8:
                // Taking the page off lets one expected list serve both pages: offset 0x4001 on
                // page 0x4000 reads "S1", as offset 1 does on page 0.
                std::snprintf(text, sizeof text, "S%d", e.port_or_offset - page);
                break;
            case Event::fill8:
                std::snprintf(text, sizeof text, "F%dx%d", e.port_or_offset - page, e.count);
                break;
            // An event of another kind still yields an entry, so an unexpected access shows up as
            // a mismatch instead of being dropped.
            default:
                std::snprintf(text, sizeof text, "kind %d", int(e.kind));
                break;
        }
        out.emplace_back(text);
    }
    return out;
}

struct SpanFill : ::testing::Test {
    ModelFixture fx;
    void SetUp() override { set_unchained_mode(); }

    std::vector<std::string> run(int x, int y, int count, uint16_t page, uint8_t colour = 0x36)
    {
        // Colour and page reach fill_span through globals, so both must be set before the call.
        span_color = colour;
        span_page = page;
        // Emptied first, so that the text covers this call alone and not an earlier run in the
        // same test.
        fx.recorder.events.clear();
        fx.record();
        // The largest start used here, 320 * 199 + 319 = 63999, still fits in 16 bits.
        fill_span(static_cast<uint16_t>(320 * y + x), static_cast<uint16_t>(count));
        fx.stop_recording();
        return operations(fx.recorder.events, page);
    }
};

}  // namespace

TEST_F(SpanFill, MaskSettingsAndStoresInOrder)
{
    struct Case {
        int x, y, count;
        std::vector<std::string> ops;
    };
    // Four pixels share a position, one per plane. For x 5, count 10, pixels 5 to 7 are planes 1
    // to 3 of position 1 (mask 0E), 8 to 11 fill position 2, and 12 to 14 are planes 0 to 2 of
    // position 3 (mask 07): 3 + 4 + 3 = 10.
    const Case cases[] = {
        {0, 0, 3, {"M07", "S0"}},
        {1, 0, 3, {"M0E", "S0"}},
        {2, 0, 2, {"M0C", "S0"}},
        {3, 0, 2, {"M08", "S0", "M01", "S1"}},
        {5, 0, 10, {"M0E", "S1", "M0F", "F2x1", "M07", "S3"}},
        {6, 0, 7, {"M0C", "S1", "M0F", "F2x1", "M01", "S3"}},
        {0, 0, 8, {"M0F", "F0x2"}},
        {0, 199, 320, {"M0F", "F15920x80"}},
        {1, 0, 258, {"M0E", "S0", "M0F", "F1x63", "M07", "S64"}},
        {319, 199, 1, {"M08", "S15999"}},
        {4, 1, 4, {"M0F", "F81x1"}},
        // Left-piece masks by plane and count.
        {1, 0, 1, {"M02", "S0"}},
        {1, 0, 2, {"M06", "S0"}},
        {2, 0, 1, {"M04", "S0"}},
        {2, 0, 3, {"M0C", "S0", "M01", "S1"}},
        {3, 0, 1, {"M08", "S0"}},
        {3, 0, 5, {"M08", "S0", "M0F", "F1x1"}},
        {0, 0, 1, {"M01", "S0"}},
        {0, 0, 0, {}},  // nothing at all
    };
    for (uint16_t page : {uint16_t{0x0000}, uint16_t{0x4000}}) {
        for (const Case& c : cases) {
            EXPECT_EQ(run(c.x, c.y, c.count, page), c.ops)
                << "x " << c.x << " y " << c.y << " count " << c.count << " page " << page;
        }
    }
}

TEST_F(SpanFill, ExactlyTheRunChangesOnItsPage)
{
    struct Case {
        int x, y, count;
    };
    const Case cases[] = {{1, 0, 258}, {3, 7, 2}, {0, 199, 320}, {319, 199, 1}, {6, 100, 7}};
    for (const Case& c : cases) {
        for (uint16_t page : {uint16_t{0x0000}, uint16_t{0x4000}}) {
            // The count below takes every nonzero byte as drawn, so pixels from the previous case
            // must not remain. The mode is set again after the reset.
            model::reset(&fx.host);
            set_unchained_mode();
            run(c.x, c.y, c.count, page, 0xA7);
            const uint8_t* vram = model::vram();
            size_t changed = 0;
            // The scan covers all of video memory, not just the page. With the total equal to
            // count and each pixel of the run holding the colour, no byte outside the run can have
            // changed.
            for (size_t i = 0; i < model::vram_bytes; ++i) {
                changed += vram[i] != 0;
            }
            EXPECT_EQ(changed, static_cast<size_t>(c.count)) << "x " << c.x << " page " << page;
            for (int x = c.x; x < c.x + c.count; ++x) {
                EXPECT_EQ(testing_support::page_pixel(page, x, c.y), 0xA7)
                    << "x " << x << " page " << page;
            }
        }
    }
}
