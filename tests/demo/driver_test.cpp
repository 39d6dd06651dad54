// The driver's frame loop seen from the frame pipeline: this program links the real driver,
// display code and solid with a recording render_solid in place of the pipeline.
#include <gtest/gtest.h>

#include <vector>

#include "demo/demo.hpp"
#include "geom/pipeline.hpp"
#include "geom/solid.hpp"
#include "host/bios_keys.hpp"
#include "machine/model/pc.hpp"
#include "support/unchained.hpp"
#include "support/virtual_host.hpp"
#include "vga/vga.hpp"

namespace {

struct Call {
    int16_t ang_x, ang_y, ang_z, pos_x, pos_y, band;
    uint16_t draw_page;
    uint16_t shown;    // start address the display shows during this pass
    bool page_banded;  // the page being drawn holds the background already
    const Solid* solid;
    Point3 model0, model11;
};

std::vector<Call> calls;
uint64_t stop_after_passes = 0;

bool banded(uint16_t page)
{
    for (int y = 0; y < 200; y += 3) {
        for (int x = 0; x < 320; x += 7) {
            if (testing_support::page_pixel(page, x, y) != 178 - y / 4) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

void render_solid(Solid& solid, int16_t ang_x, int16_t ang_y, int16_t ang_z, int16_t pos_x,
                  int16_t pos_y, int16_t band)
{
    calls.push_back({ang_x, ang_y, ang_z, pos_x, pos_y, band, draw_page, model::latched_start(),
                     banded(draw_page), &solid, solid.model[0], solid.model[11]});
    if (calls.size() == stop_after_passes) {
        model::press_key(bios_keys::space);
    }
}

void draw_face(Point3, Point3, Point3, int16_t, int16_t, uint16_t) {}

TEST(Driver, FrameLoopStateOverTwoCycles)
{
    testing_support::VirtualHost host;
    model::reset(&host);
    calls.clear();
    stop_after_passes = 725;
    EXPECT_EQ(demo_main(), 0);
    ASSERT_EQ(calls.size(), 725u);

    for (std::size_t k = 0; k < calls.size(); ++k) {
        const Call& c = calls[k];
        SCOPED_TRACE(testing::Message() << "pass " << k);
        EXPECT_EQ(c.ang_x, static_cast<int16_t>(2 * k % 360));
        EXPECT_EQ(c.ang_y, static_cast<int16_t>(k % 360));
        EXPECT_EQ(c.ang_z, static_cast<int16_t>(2 * k % 360));
        EXPECT_EQ(c.pos_x, 160);
        EXPECT_EQ(c.pos_y, 100);
        EXPECT_EQ(c.band, 0);
        EXPECT_EQ(c.draw_page, k % 2 == 0 ? 0x0000 : 0x4000);
        EXPECT_EQ(c.shown, c.draw_page ^ 0x4000);
        EXPECT_TRUE(c.page_banded);
        EXPECT_EQ(c.solid, calls[0].solid);
        EXPECT_EQ(c.model0.x, -80);
        EXPECT_EQ(c.model0.z, 40);
        EXPECT_EQ(c.model11.z, -80);
    }
    // Frame k is handed over at the k-th retrace; pass k drew after it ended.
    EXPECT_EQ(host.frames.size(), 725u);
    EXPECT_EQ(host.time,
              724 * model::dots_per_frame + model::retrace_start_dot + model::retrace_dots);
    model::reset(nullptr);
}
