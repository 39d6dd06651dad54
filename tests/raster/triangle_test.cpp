// Triangles drawn on the software PC: the pixels they change, and for corners anywhere in 16
// bits, that every store stays on the page being drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "machine/model/pc.hpp"
#include "raster/raster.hpp"
#include "support/unchained.hpp"
#include "support/virtual_host.hpp"
#include "vga/vga.hpp"

using model::Event;
using testing_support::ModelFixture;
using testing_support::page_pixel;

namespace {

// Draws triangles into the model's video memory and judges them in two ways: by the bytes left in
// memory and by the recorded machine operations. The fixture resets the model when it is built and
// SetUp then sets the unchained mode, so a test starts ready to draw. One test compares a small
// triangle with spans written out by hand; the other runs fixed and random corners on both pages.
// Counting nonzero bytes over the whole memory catches writes that a look at one page would miss.
size_t nonzero_bytes()
{
    size_t n = 0;
    for (size_t i = 0; i < model::vram_bytes; ++i) {
        n += model::vram()[i] != 0;
    }
    return n;
}

struct Triangles : ::testing::Test {
    ModelFixture fx;
    void SetUp() override { set_unchained_mode(); }
    // Needed before another triangle in the same test: the checks count nonzero bytes, so pixels
    // left by the previous one would be counted too.
    void fresh()
    {
        model::reset(&fx.host);
        set_unchained_mode();
    }
};

}  // namespace

// The low byte of the colour, exactly the spans' pixels, and only on the page given.
TEST_F(Triangles, PixelsOfATriangleOnTheSecondPage)
{
    fill_triangle(0, 0, 10, 5, 3, 10, 0x136, 0x4000);
    // Row 5 starts at 0 although the long edge has reached x = 1: the 16.16 slope 65536 / 5
    // truncates to 13107, and 5 * 13107 = 65535 still floors to 0.
    const std::pair<int, int> spans[11] = {{0, 0}, {0, 2}, {0, 4}, {0, 6}, {0, 8}, {0, 10},
                                           {1, 8}, {1, 7}, {2, 5}, {2, 4}, {3, 3}};
    std::set<std::pair<int, int>> want;
    for (int y = 0; y <= 10; ++y) {
        for (int x = spans[y].first; x <= spans[y].second; ++x) {
            want.insert({x, y});
        }
    }
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(page_pixel(0x4000, x, y), want.count({x, y}) ? 0x36 : 0x00) << x << ", " << y;
        }
    }
    // The loop above found these 59 pixels on the page, so an equal total leaves no nonzero byte
    // anywhere else.
    EXPECT_EQ(nonzero_bytes(), want.size());
}

// Corners off the screen: the on-screen part is drawn, every store lands in
// [page, page + 16000), and nothing else in video memory changes.
TEST_F(Triangles, CornersAnywhereStayOnThePage)
{
    struct Case {
        int x0, y0, x1, y1, x2, y2;
        // True demands all 64000 pixels; false claims nothing about coverage.
        bool covers_screen;
    };
    std::vector<Case> cases = {
        {-1000, -1000, 3000, -1000, -1000, 3000, true},
        {-32768, -32768, 32767, -32768, 0, 32767, false},
        {-32768, -32768, 32767, 32767, -32768, 32767, false},
        {160, -32768, -32768, 32767, 32767, 32767, false},
        {-5, -5, 400, 10, 10, 300, false},
        {-20, 100, 340, 90, 160, 210, false},
        {0, 0, 319, 0, 0, 199, false},
        {500, 500, 600, 700, 900, 550, false},
    };
    // The fixed seed repeats the same triangles from run to run; even n draws corners near the
    // screen, odd n from the full 16-bit range.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> any(-32768, 32767);
    std::uniform_int_distribution<int> near(-400, 700);
    for (int n = 0; n < 60; ++n) {
        auto& d = n % 2 ? any : near;
        cases.push_back({d(rng), d(rng), d(rng), d(rng), d(rng), d(rng), false});
    }
    for (uint16_t page : {uint16_t{0x0000}, uint16_t{0x4000}}) {
        for (const Case& c : cases) {
            fresh();
            fx.recorder.events.clear();
            // Recording starts after the mode is set, so the events hold only what the drawing
            // does.
            fx.record();
            fill_triangle(int16_t(c.x0), int16_t(c.y0), int16_t(c.x1), int16_t(c.y1), int16_t(c.x2),
                          int16_t(c.y2), 0x2A, page);
            fx.stop_recording();
            SCOPED_TRACE(testing::Message()
                         << '(' << c.x0 << ',' << c.y0 << ") (" << c.x1 << ',' << c.y1 << ") ("
                         << c.x2 << ',' << c.y2 << ") page " << page);
            size_t stores = 0;
            for (const Event& e : fx.recorder.events) {
                switch (e.kind) {
                    case Event::out16:
                        // Port 0x3C4 is the VGA sequencer; a word written there carries the
                        // register index in its low byte, here 2, the map mask that selects
                        // planes.
                        EXPECT_EQ(e.port_or_offset, 0x3C4);
                        EXPECT_EQ(e.value & 0xFF, 0x02);
                        break;
                    case Event::store8:
                        EXPECT_GE(e.port_or_offset, page);
                        // A page is 200 rows of 80 byte positions. Page 0 ends at 15999, short of
                        // 0x4000, so an overrun of even one byte fails.
                        EXPECT_LT(e.port_or_offset, page + 16000);
                        ++stores;
                        break;
                    case Event::fill8:
                        EXPECT_GE(e.port_or_offset, page);
                        EXPECT_GE(e.count, 1);
                        // The end is exclusive: a fill at page + 15999 may have count 1, but not
                        // 2.
                        EXPECT_LE(e.port_or_offset + e.count, page + 16000);
                        ++stores;
                        break;
                    default:
                        ADD_FAILURE() << "unexpected operation " << int(e.kind);
                }
            }
            // Only the drawn page holds the colour; every other byte is still clear.
            size_t on_page = 0;
            for (int y = 0; y < 200; ++y) {
                for (int x = 0; x < 320; ++x) {
                    on_page += page_pixel(page, x, y) == 0x2A;
                }
            }
            EXPECT_EQ(nonzero_bytes(), on_page);
            if (c.covers_screen) {
                EXPECT_EQ(on_page, 64000u);
            }
            // A triangle wholly off the screen, such as the one from (500, 500), may store
            // nothing.
            if (stores == 0) {
                EXPECT_EQ(on_page, 0u);
            }
        }
    }
}
