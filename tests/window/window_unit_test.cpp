// The window host's arithmetic and key decisions: the real-time clock, where the picture goes,
// the default window, the picture scaled on the CPU, what each key press means, the numbers the
// window gives its pictures, and the names that its saved pictures and recordings take.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/window/cpu_scale.hpp"
#include "media/rgba.hpp"

#include "host/headless/headless.hpp"
#include "host/window/keys.hpp"
#include "host/window/layout.hpp"
#include "host/window/options.hpp"
#include "host/window/saving.hpp"
#include "host/window/timing.hpp"
#include "support/temp_folder.hpp"

namespace {

using window::dots_from_ns;
using window::ns_until_dots;

TEST(WindowClock, WholeSecondsAreExactAndNeverDrift)
{
    struct Case {
        uint64_t ns;
        uint64_t dots;
    };
    const Case cases[] = {
        {0, 0},
        {39, 0},  // one dot is 39.72 ns
        {40, 1},
        {1'000'000'000, 25'175'000},                  // one second
        {3'600'000'000'000, 90'630'000'000},          // one hour
        {2'592'000'000'000'000, 65'253'600'000'000},  // thirty days, still exact
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dots_from_ns(c.ns), c.dots) << c.ns << " ns";
    }
    for (uint64_t second = 1; second <= 1'000'000; second = second * 3 + 1) {
        EXPECT_EQ(dots_from_ns(second * 1'000'000'000), second * model::dot_clock_hz);
    }
}

TEST(WindowClock, DeadlineIsTheFirstNanosecondThatReachesTheDot)
{
    const uint64_t retrace_end = model::retrace_start_dot + model::retrace_dots;
    const uint64_t dots[] = {1,
                             model::retrace_start_dot,
                             retrace_end,
                             model::dots_per_frame,
                             4'205 * model::dots_per_frame + model::retrace_start_dot,  // ~60 s
                             65'253'600'000'123};
    for (const uint64_t d : dots) {
        const uint64_t ns = ns_until_dots(d);
        EXPECT_GE(dots_from_ns(ns), d) << d;
        EXPECT_LT(dots_from_ns(ns - 1), d) << d;
    }
    // One frame of the 70 Hz mode: 800 x 449 dots at 25.175 MHz = 14.268123 ms.
    EXPECT_EQ(ns_until_dots(model::dots_per_frame), 14'268'124u);
}

TEST(WindowLayout, PictureIsTheLargestCentred4To3WithWholeNumberPrescale)
{
    struct Case {
        int out_w, out_h, max_texture;
        window::Rect target;
        int scale_x, scale_y;
        bool direct;
    };
    const Case cases[] = {
        {960, 720, 16384, {0, 0, 960, 720}, 3, 3, false},     // the default window
        {1600, 1200, 16384, {0, 0, 1600, 1200}, 5, 6, true},  // 5:6 pixels exactly
        {1000, 500, 16384, {166, 0, 667, 500}, 2, 2, false},  // bars left and right
        {700, 900, 16384, {0, 187, 700, 525}, 2, 2, false},   // bars above and below
        {1920, 1080, 16384, {240, 0, 1440, 1080}, 4, 5, false},
        {640, 400, 16384, {53, 0, 533, 400}, 1, 2, false},
        {320, 240, 16384, {0, 0, 320, 240}, 1, 1, false},
        {100, 50, 16384, {16, 0, 67, 50}, 1, 1, false},        // smaller than the source
        {0, 0, 16384, {0, 0, 1, 1}, 1, 1, false},              // a window with no area yet
        {3840, 2880, 2048, {0, 0, 3840, 2880}, 6, 10, false},  // pre-scale kept to the limit
    };
    for (const Case& c : cases) {
        const window::Layout l = window::fit(c.out_w, c.out_h, c.max_texture);
        SCOPED_TRACE(testing::Message() << c.out_w << "x" << c.out_h);
        EXPECT_EQ(l.target.x, c.target.x);
        EXPECT_EQ(l.target.y, c.target.y);
        EXPECT_EQ(l.target.w, c.target.w);
        EXPECT_EQ(l.target.h, c.target.h);
        EXPECT_EQ(l.scale_x, c.scale_x);
        EXPECT_EQ(l.scale_y, c.scale_y);
        EXPECT_EQ(l.direct(), c.direct);
    }
}

TEST(WindowLayout, EverySizeKeepsThePictureInsideAtFourToThree)
{
    for (int w = 1; w <= 2200; w += 7) {
        for (int h = 1; h <= 1700; h += 11) {
            const window::Layout l = window::fit(w, h);
            const window::Rect& t = l.target;
            ASSERT_TRUE(t.x >= 0 && t.y >= 0 && t.x + t.w <= w && t.y + t.h <= h) << w << "x" << h;
            ASSERT_TRUE(t.w == w || t.h == h) << w << "x" << h;            // touches two sides
            ASSERT_LE(std::abs(t.w * 3 - t.h * 4), 4) << w << "x" << h;    // 4:3 within a pixel
            ASSERT_LE(std::abs((w - t.w) - 2 * t.x), 1) << w << "x" << h;  // centred
            ASSERT_LE(std::abs((h - t.h) - 2 * t.y), 1) << w << "x" << h;
            // The fit enlarges the pre-scaled picture by less than 2, or shrinks a pre-scale of 1.
            ASSERT_TRUE(l.scale_x == 1 || window::source_width * l.scale_x <= t.w);
            ASSERT_LT(t.w, window::source_width * (l.scale_x + 1)) << w << "x" << h;
            ASSERT_TRUE(l.scale_y == 1 || window::source_height * l.scale_y <= t.h);
            ASSERT_LT(t.h, window::source_height * (l.scale_y + 1)) << w << "x" << h;
        }
    }
}

TEST(WindowLayout, DefaultWindowTakesAtMostThreeQuartersOfTheDesktop)
{
    struct Case {
        int usable_w, usable_h, multiple;
    };
    const Case cases[] = {
        {1280, 1024, 3}, {1920, 1080, 3}, {1920, 1040, 3}, {2560, 1440, 4},
        {1366, 740, 2},  {3840, 2160, 6}, {800, 600, 1},   {100, 100, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(window::default_multiple(c.usable_w, c.usable_h), c.multiple)
            << c.usable_w << "x" << c.usable_h;
    }
}

// The DAC's 6-bit levels widened to 8 bits, (v << 2) | (v >> 4), and put where the framebuffer
// keeps each channel, with its opaque bits: figures worked out by hand.
TEST(WindowCpuScale, PaletteWidensTheLevelsIntoTheFramebuffersPlaces)
{
    model::DacEntry dac[256] = {};
    dac[1] = model::DacEntry{63, 63, 63};
    dac[2] = model::DacEntry{63, 32, 1};
    dac[3] = model::DacEntry{1, 2, 3};
    dac[255] = model::DacEntry{16, 47, 62};
    struct Case {
        const char* what;
        window::PixelFormat format;
        uint32_t want[5];  // entries 0, 1, 2, 3 and 255
    };
    const Case cases[] = {
        {"RGBA32 on a little-endian machine",
         {0, 8, 16, 0xFF000000u},
         {0xFF000000u, 0xFFFFFFFFu, 0xFF0482FFu, 0xFF0C0804u, 0xFFFBBE41u}},
        {"XRGB8888, the usual X framebuffer",
         {16, 8, 0, 0},
         {0, 0xFFFFFFu, 0xFF8204u, 0x04080Cu, 0x41BEFBu}},
        {"BGRX", {8, 16, 24, 0}, {0, 0xFFFFFF00u, 0x0482FF00u, 0x0C080400u, 0xFBBE4100u}},
    };
    for (const Case& c : cases) {
        window::Palette palette;
        window::make_palette(dac, c.format, palette);
        const int entries[5] = {0, 1, 2, 3, 255};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(palette[entries[i]], c.want[i]) << c.what << ", entry " << entries[i];
        }
    }
}

// The CPU's picture against the two passes it stands for, computed the plain way: a nearest
// pre-scale by whole numbers into an image of its own, then a bilinear sample of that image at
// each output pixel's centre, with texel centres at half pixels and the edges clamped.
TEST(WindowCpuScale, MatchesNearestPrescaleThenLinearFit)
{
    std::mt19937 random(7);
    std::vector<uint8_t> indices(model::frame_pixels);
    for (uint8_t& i : indices) {
        i = static_cast<uint8_t>(random());
    }
    model::DacEntry dac[256];
    for (model::DacEntry& e : dac) {
        e = model::DacEntry{static_cast<uint8_t>(random() % 64),
                            static_cast<uint8_t>(random() % 64),
                            static_cast<uint8_t>(random() % 64)};
    }
    // Red in the low byte and blue in the third, as a little-endian RGBA32 surface stores them,
    // and an alpha byte that must stay opaque.
    const window::PixelFormat format{0, 8, 16, 0xFF000000u};
    window::Palette palette;
    window::make_palette(dac, format, palette);

    const int sizes[][2] = {{960, 720}, {1600, 1200}, {1000, 500}, {700, 900}, {1920, 1080},
                            {641, 401}, {320, 240},   {100, 50},   {3, 2},     {1283, 961}};
    window::CpuScaler scaler;
    for (const auto& size : sizes) {
        const int out_w = size[0];
        const int out_h = size[1];
        SCOPED_TRACE(testing::Message() << out_w << "x" << out_h);
        const window::Layout l = window::fit(out_w, out_h);
        const int pw = window::source_width * l.scale_x;
        const int ph = window::source_height * l.scale_y;
        const auto pre = [&](int x, int y, int c) {  // the pre-scaled image, 8-bit channel c
            x = std::clamp(x, 0, pw - 1);
            y = std::clamp(y, 0, ph - 1);
            const uint8_t i =
                indices[static_cast<std::size_t>(y / l.scale_y) * 320 + x / l.scale_x];
            return double((palette[i] >> (8 * c)) & 0xFF);
        };
        const int pitch_pixels = out_w + 3;  // rows padded, as a framebuffer's may be
        const uint32_t untouched = 0x12345678u;
        std::vector<uint32_t> image(static_cast<std::size_t>(pitch_pixels) * out_h, untouched);
        scaler.set_layout(l);
        scaler.draw(indices.data(), palette, reinterpret_cast<uint8_t*>(image.data()),
                    pitch_pixels * 4);
        int worst = 0;
        long outside = 0;
        for (int y = 0; y < out_h; ++y) {
            for (int x = 0; x < pitch_pixels; ++x) {
                const uint32_t got = image[static_cast<std::size_t>(y) * pitch_pixels + x];
                const window::Rect& t = l.target;
                if (x < t.x || x >= t.x + t.w || y < t.y || y >= t.y + t.h) {
                    outside += got != untouched ? 1 : 0;
                    continue;
                }
                const double u = (x - t.x + 0.5) * pw / t.w - 0.5;
                const double v = (y - t.y + 0.5) * ph / t.h - 0.5;
                const int u0 = static_cast<int>(std::floor(u));
                const int v0 = static_cast<int>(std::floor(v));
                const double fu = u - u0;
                const double fv = v - v0;
                for (int c = 0; c < 4; ++c) {
                    const double want =
                        (pre(u0, v0, c) * (1 - fu) + pre(u0 + 1, v0, c) * fu) * (1 - fv) +
                        (pre(u0, v0 + 1, c) * (1 - fu) + pre(u0 + 1, v0 + 1, c) * fu) * fv;
                    const int have = static_cast<int>((got >> (8 * c)) & 0xFF);
                    worst = std::max(worst, static_cast<int>(std::lround(std::abs(have - want))));
                }
            }
        }
        EXPECT_LE(worst, 2);  // 8-bit weights, rounded across and then down
        EXPECT_EQ(outside, 0) << "pixels written outside the picture";
    }
}

// Drawing over the previous frame redraws just the pixels that depend on what changed, leaves
// exactly what a fresh draw of the new frame would, and names rectangles that hold every pixel
// it changed (the window shows nothing outside them).
TEST(WindowCpuScale, RedrawsOnlyWhatChangedAndMatchesAFreshDraw)
{
    std::mt19937 random(11);
    std::vector<uint8_t> first(model::frame_pixels);
    for (uint8_t& i : first) {
        i = static_cast<uint8_t>(random());
    }
    window::Palette palette;
    for (uint32_t& p : palette) {
        p = static_cast<uint32_t>(random()) | 0xFF000000u;
    }
    window::Palette other;
    std::copy(std::begin(palette), std::end(palette), std::begin(other));
    other[first[5 * 320 + 7]] ^= 0x00010000u;  // one entry in use, one level of one channel

    // Source rows whose first and last columns of an area change, and pixels between at random.
    struct Area {
        int row, rows, column, columns;  // rows 0: none
    };
    struct Change {
        const char* what;
        Area areas[2];
        bool new_palette;
        window::Rect drawn;  // the bounds of what is drawn at 960x720
    };
    // At 960x720 columns are an exact triple. 200 lines pre-scaled to 600, fitted to 720 rows:
    // row y samples (y + 0.5) / 1.2 - 0.5, and depends on line j when that lies between 3j - 1
    // and 3j + 3 (the ends blend with the neighbours): rows 1.2 (3j - 0.5) - 0.5 up to
    // 1.2 (3j + 3.5) - 0.5.
    const Change changes[] = {
        {"nothing", {}, false, {0, 0, 0, 0}},
        {"the top line", {{0, 1, 0, 320}}, false, {0, 0, 960, 4}},
        {"the bottom line's right end", {{199, 1, 300, 20}}, false, {900, 716, 60, 4}},
        {"line 100's first pixel", {{100, 1, 0, 1}}, false, {0, 359, 3, 5}},
        {"a block in the middle", {{50, 100, 100, 100}}, false, {300, 179, 300, 362}},
        {"two corners", {{0, 20, 0, 20}, {180, 20, 300, 20}}, false, {0, 0, 960, 720}},
        {"one palette entry", {}, true, {0, 0, 960, 720}},
    };
    const int sizes[][2] = {{960, 720}, {777, 555}, {1920, 1080}, {400, 300}, {1283, 961}};
    for (const auto& size : sizes) {
        const window::Layout l = window::fit(size[0], size[1]);
        const std::size_t pixels = static_cast<std::size_t>(size[0]) * size[1];
        for (const Change& c : changes) {
            SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << ", " << c.what);
            std::vector<uint8_t> second = first;
            for (const Area& a : c.areas) {
                for (int j = a.row; j < a.row + a.rows; ++j) {
                    const std::size_t at = static_cast<std::size_t>(j) * 320;
                    const int between = a.column + static_cast<int>(random() % a.columns);
                    for (const int x : {a.column, between, a.column + a.columns - 1}) {
                        second[at + static_cast<std::size_t>(x)] = first[at + x] ^ 0x40;
                    }
                }
            }
            const window::Palette& now = c.new_palette ? other : palette;
            window::CpuScaler incremental;
            incremental.set_layout(l);
            std::vector<uint32_t> image(pixels, 0);
            auto* bytes = reinterpret_cast<uint8_t*>(image.data());
            incremental.draw(first.data(), palette, bytes, size[0] * 4);
            const std::vector<uint32_t> before = image;
            const std::vector<window::Rect> rects =
                incremental.draw(second.data(), now, bytes, size[0] * 4);

            window::CpuScaler fresh;
            fresh.set_layout(l);
            std::vector<uint32_t> want(pixels, 0);
            fresh.draw(second.data(), now, reinterpret_cast<uint8_t*>(want.data()), size[0] * 4);
            EXPECT_TRUE(image == want);

            const window::Rect& t = l.target;
            window::Rect bounds{0, 0, 0, 0};
            long covered = 0;
            for (const window::Rect& r : rects) {
                EXPECT_TRUE(r.w > 0 && r.h > 0 && r.x >= t.x && r.y >= t.y &&
                            r.x + r.w <= t.x + t.w && r.y + r.h <= t.y + t.h)
                    << r.x << "," << r.y << " " << r.w << "x" << r.h << " in the target";
                bounds =
                    bounds.w == 0
                        ? r
                        : window::Rect{
                              std::min(bounds.x, r.x), std::min(bounds.y, r.y),
                              std::max(bounds.x + bounds.w, r.x + r.w) - std::min(bounds.x, r.x),
                              std::max(bounds.y + bounds.h, r.y + r.h) - std::min(bounds.y, r.y)};
                covered += long{r.w} * r.h;
            }
            for (std::size_t p = 0; p < pixels; ++p) {
                const int x = static_cast<int>(p % static_cast<std::size_t>(size[0]));
                const int y = static_cast<int>(p / static_cast<std::size_t>(size[0]));
                const bool in = std::any_of(rects.begin(), rects.end(), [&](const window::Rect& r) {
                    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                });
                if (!in && image[p] != before[p]) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " changed outside the rectangles";
                    break;
                }
            }
            if (size[0] == 960) {
                EXPECT_EQ(bounds.x, c.drawn.x);
                EXPECT_EQ(bounds.y, c.drawn.y);
                EXPECT_EQ(bounds.w, c.drawn.w);
                EXPECT_EQ(bounds.h, c.drawn.h);
            }
            if (c.areas[1].rows != 0) {  // two small areas far apart: not one box around both
                EXPECT_LT(covered, long{bounds.w} * bounds.h / 4);
            }

            // After invalidate() everything is drawn again, over whatever the image holds.
            std::fill(image.begin(), image.end(), 0x55555555u);
            incremental.invalidate();
            const std::vector<window::Rect> all =
                incremental.draw(second.data(), now, bytes, size[0] * 4);
            ASSERT_EQ(all.size(), 1u);
            EXPECT_TRUE(all[0].x == t.x && all[0].y == t.y && all[0].w == t.w && all[0].h == t.h);
            for (std::size_t p = 0; p < pixels; ++p) {
                const int x = static_cast<int>(p % static_cast<std::size_t>(size[0]));
                const int y = static_cast<int>(p / static_cast<std::size_t>(size[0]));
                const bool inside = x >= t.x && x < t.x + t.w && y >= t.y && y < t.y + t.h;
                if (inside && image[p] != want[p]) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " after invalidate()";
                    break;
                }
            }
        }
    }
}

TEST(WindowCpuScale, TapsBlendOnlyWhereASampleStraddlesTwoSourcePixels)
{
    // 200 lines pre-scaled by 3 and fitted to 720: the sample of row y is at (y + 0.5) * 600 /
    // 720 - 0.5 pre-scaled rows; rows 0-2 of the output lie within source line 0 (clamped at the
    // top), row 3 samples 2.417, between line 0's last pre-scaled row and line 1's first.
    const std::vector<window::Tap> rows = window::fit_taps(200, 3, 720);
    ASSERT_EQ(rows.size(), 720u);
    const window::Tap want[] = {{0, 0}, {0, 0}, {0, 0}, {0, 106}, {1, 0}, {1, 0}, {1, 0}};
    for (std::size_t y = 0; y < std::size(want); ++y) {
        EXPECT_EQ(rows[y].source, want[y].source) << y;
        EXPECT_EQ(rows[y].weight, want[y].weight) << y;
    }
    EXPECT_EQ(rows.back().source, 199);
    EXPECT_EQ(rows.back().weight, 0);  // clamped at the bottom: never reads a line 200
    // An exact multiple blends nothing.
    for (const window::Tap& t : window::fit_taps(320, 5, 1600)) {
        EXPECT_EQ(t.weight, 0);
    }
    // A fit by 1.2 covers each boundary between two source lines with one or two blended rows,
    // and the rows run through the lines in order, none skipped.
    std::vector<int> blended(200, 0);
    for (std::size_t y = 1; y < rows.size(); ++y) {
        ASSERT_LE(rows[y].source - rows[y - 1].source, 1) << y;
        ASSERT_GE(rows[y].source, rows[y - 1].source) << y;
        blended[rows[y].source] += rows[y].weight != 0 ? 1 : 0;
    }
    for (int line = 0; line < 199; ++line) {
        EXPECT_TRUE(blended[line] == 1 || blended[line] == 2) << line << ": " << blended[line];
    }
    EXPECT_EQ(blended[199], 0);
}

TEST(WindowKeys, PressesCarryTheBiosCodeOfTheUsLayout)
{
    struct Case {
        SDL_Scancode key;
        uint16_t mod;
        uint16_t code;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, KMOD_NONE, 0x1E61},
        {SDL_SCANCODE_A, KMOD_LSHIFT, 0x1E41},
        {SDL_SCANCODE_A, KMOD_CAPS, 0x1E41},
        {SDL_SCANCODE_A, KMOD_RSHIFT | KMOD_CAPS, 0x1E61},
        {SDL_SCANCODE_A, KMOD_RSHIFT, 0x1E41},
        {SDL_SCANCODE_C, KMOD_LCTRL, 0x2E03},  // Ctrl+C
        {SDL_SCANCODE_C, KMOD_RCTRL, 0x2E03},
        {SDL_SCANCODE_X, KMOD_LALT, 0x2D00},  // Alt+X: the scan code alone
        {SDL_SCANCODE_X, KMOD_RALT, 0x2D00},
        {SDL_SCANCODE_X, KMOD_RALT | KMOD_LSHIFT, 0x2D00},
        {SDL_SCANCODE_Z, KMOD_NONE, 0x2C7A},
        {SDL_SCANCODE_1, KMOD_NONE, 0x0231},
        {SDL_SCANCODE_1, KMOD_LSHIFT, 0x0221},
        {SDL_SCANCODE_1, KMOD_RSHIFT, 0x0221},
        {SDL_SCANCODE_SLASH, KMOD_RSHIFT, 0x353F},
        {SDL_SCANCODE_0, KMOD_NONE, 0x0B30},
        {SDL_SCANCODE_SPACE, KMOD_NONE, 0x3920},
        {SDL_SCANCODE_RETURN, KMOD_NONE, 0x1C0D},
        {SDL_SCANCODE_ESCAPE, KMOD_NONE, 0x011B},
        {SDL_SCANCODE_BACKSPACE, KMOD_NONE, 0x0E08},
        {SDL_SCANCODE_TAB, KMOD_NONE, 0x0F09},
        {SDL_SCANCODE_TAB, KMOD_LSHIFT, 0x0F00},
        {SDL_SCANCODE_SLASH, KMOD_LSHIFT, 0x353F},
        {SDL_SCANCODE_GRAVE, KMOD_NONE, 0x2960},
        {SDL_SCANCODE_F1, KMOD_NONE, 0x3B00},
        {SDL_SCANCODE_F10, KMOD_NONE, 0x4400},
        {SDL_SCANCODE_F12, KMOD_NONE, 0x8600},
        {SDL_SCANCODE_UP, KMOD_NONE, 0x4800},
        {SDL_SCANCODE_DELETE, KMOD_NONE, 0x5300},
        // The keypad, the right-hand twins of the main block's digits, Enter and operators.
        {SDL_SCANCODE_KP_7, KMOD_NUM, 0x4737},
        {SDL_SCANCODE_KP_7, KMOD_NONE, 0x4700},               // Num Lock off: Home
        {SDL_SCANCODE_KP_7, KMOD_NUM | KMOD_RSHIFT, 0x4700},  // Shift undoes Num Lock
        {SDL_SCANCODE_KP_1, KMOD_NUM, 0x4F31},
        {SDL_SCANCODE_KP_1, KMOD_NUM | KMOD_LSHIFT, 0x4F00},
        {SDL_SCANCODE_KP_0, KMOD_NUM, 0x5230},
        {SDL_SCANCODE_KP_0, KMOD_NONE, 0x5200},  // Ins
        {SDL_SCANCODE_KP_5, KMOD_NUM, 0x4C35},
        {SDL_SCANCODE_KP_9, KMOD_NUM, 0x4939},
        {SDL_SCANCODE_KP_PERIOD, KMOD_NUM, 0x532E},
        {SDL_SCANCODE_KP_PERIOD, KMOD_NONE, 0x5300},  // Del
        {SDL_SCANCODE_KP_ENTER, KMOD_NONE, 0x1C0D},
        {SDL_SCANCODE_KP_ENTER, KMOD_RCTRL, 0x1C0D},
        {SDL_SCANCODE_KP_PLUS, KMOD_NONE, 0x4E2B},
        {SDL_SCANCODE_KP_MINUS, KMOD_NONE, 0x4A2D},
        {SDL_SCANCODE_KP_MULTIPLY, KMOD_NONE, 0x372A},
        {SDL_SCANCODE_KP_DIVIDE, KMOD_NONE, 0x352F},
        {SDL_SCANCODE_KP_DIVIDE, KMOD_RSHIFT, 0x352F},  // no shifted character
        {SDL_SCANCODE_KP_7, KMOD_NUM | KMOD_RALT, 0x4700},
        {SDL_SCANCODE_NONUSBACKSLASH, KMOD_NONE, 0x565C},
        {SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, 0x0000},  // ends the demo, stores no code
        {SDL_SCANCODE_AUDIOPLAY, KMOD_NONE, 0x0000},    // not on a PC keyboard
    };
    for (const Case& c : cases) {
        for (const bool repeat : {false, true}) {  // a held key repeats as a PC's does
            const window::KeyDecision d = window::decide_key(c.key, c.mod, repeat);
            EXPECT_EQ(d.use, window::KeyUse::press) << SDL_GetScancodeName(c.key);
            EXPECT_EQ(d.code, c.code) << SDL_GetScancodeName(c.key) << " mod " << c.mod;
        }
    }
}

TEST(WindowKeys, HostKeysToggleOnceAndModifiersAloneDoNothing)
{
    struct Case {
        SDL_Scancode key;
        uint16_t mod;
        bool repeat;
        window::KeyUse use;
    };
    const Case cases[] = {
        {SDL_SCANCODE_F11, KMOD_NONE, false, window::KeyUse::toggle_fullscreen},
        {SDL_SCANCODE_F11, KMOD_NONE, true, window::KeyUse::ignore},
        {SDL_SCANCODE_F11, KMOD_LSHIFT, false, window::KeyUse::toggle_fullscreen},
        {SDL_SCANCODE_RETURN, KMOD_LALT, false, window::KeyUse::toggle_fullscreen},
        {SDL_SCANCODE_RETURN, KMOD_RALT, false, window::KeyUse::toggle_fullscreen},
        {SDL_SCANCODE_RETURN, KMOD_LALT, true, window::KeyUse::ignore},
        {SDL_SCANCODE_RETURN, KMOD_RALT, true, window::KeyUse::ignore},
        {SDL_SCANCODE_KP_ENTER, KMOD_LALT, false, window::KeyUse::toggle_fullscreen},
        {SDL_SCANCODE_KP_ENTER, KMOD_RALT, false, window::KeyUse::toggle_fullscreen},
        {SDL_SCANCODE_KP_ENTER, KMOD_RALT, true, window::KeyUse::ignore},
        {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, false, window::KeyUse::ignore},
        {SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, true, window::KeyUse::ignore},
        {SDL_SCANCODE_LCTRL, KMOD_LCTRL, false, window::KeyUse::ignore},
        {SDL_SCANCODE_RCTRL, KMOD_RCTRL, false, window::KeyUse::ignore},
        {SDL_SCANCODE_LALT, KMOD_LALT, false, window::KeyUse::ignore},
        {SDL_SCANCODE_RALT, KMOD_RALT, false, window::KeyUse::ignore},
        {SDL_SCANCODE_LALT, KMOD_LALT, true, window::KeyUse::ignore},
        {SDL_SCANCODE_RALT, KMOD_RALT, true, window::KeyUse::ignore},
        {SDL_SCANCODE_RCTRL, KMOD_RCTRL | KMOD_RSHIFT, false, window::KeyUse::ignore},
        {SDL_SCANCODE_LGUI, KMOD_LGUI, false, window::KeyUse::ignore},
        {SDL_SCANCODE_RGUI, KMOD_RGUI, false, window::KeyUse::ignore},
        {SDL_SCANCODE_MODE, KMOD_MODE, false, window::KeyUse::ignore},
        {SDL_SCANCODE_CAPSLOCK, KMOD_NONE, false, window::KeyUse::ignore},
        {SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NONE, false, window::KeyUse::ignore},
        {SDL_SCANCODE_SCROLLLOCK, KMOD_NONE, false, window::KeyUse::ignore},
        {SDL_SCANCODE_RETURN, KMOD_LCTRL, false, window::KeyUse::press},  // not the host's
        {SDL_SCANCODE_KP_ENTER, KMOD_RCTRL, false, window::KeyUse::press},
        {SDL_SCANCODE_KP_ENTER, KMOD_NONE, false, window::KeyUse::press},
        {SDL_SCANCODE_F12, KMOD_NONE, false, window::KeyUse::press},          // F11's neighbour
        {SDL_SCANCODE_APPLICATION, KMOD_NONE, false, window::KeyUse::press},  // the menu key
        // The picture, the pause and the recording, with either hand's modifier; a held key
        // acts once; without its modifier each key is the PC's.
        {SDL_SCANCODE_F5, KMOD_LCTRL, false, window::KeyUse::save_picture},
        {SDL_SCANCODE_F5, KMOD_RCTRL | KMOD_LSHIFT, false, window::KeyUse::save_picture},
        {SDL_SCANCODE_F5, KMOD_LCTRL, true, window::KeyUse::ignore},
        {SDL_SCANCODE_F5, KMOD_NONE, false, window::KeyUse::press},
        {SDL_SCANCODE_F5, KMOD_LALT, false, window::KeyUse::press},
        {SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_LALT, false, window::KeyUse::toggle_recording},
        {SDL_SCANCODE_F5, KMOD_RCTRL | KMOD_RALT, true, window::KeyUse::ignore},
        {SDL_SCANCODE_F6, KMOD_LCTRL, false, window::KeyUse::toggle_recording},
        {SDL_SCANCODE_F6, KMOD_RCTRL, false, window::KeyUse::toggle_recording},
        {SDL_SCANCODE_F6, KMOD_LCTRL, true, window::KeyUse::ignore},
        {SDL_SCANCODE_F6, KMOD_NONE, false, window::KeyUse::press},
        {SDL_SCANCODE_PAUSE, KMOD_LALT, false, window::KeyUse::toggle_pause},
        {SDL_SCANCODE_PAUSE, KMOD_RALT, false, window::KeyUse::toggle_pause},
        {SDL_SCANCODE_PAUSE, KMOD_LALT, true, window::KeyUse::ignore},
        {SDL_SCANCODE_PAUSE, KMOD_NONE, false, window::KeyUse::press},
        {SDL_SCANCODE_PAUSE, KMOD_LCTRL, false, window::KeyUse::press},  // Ctrl+Break
    };
    for (const Case& c : cases) {
        EXPECT_EQ(window::decide_key(c.key, c.mod, c.repeat).use, c.use)
            << SDL_GetScancodeName(c.key) << " mod " << c.mod << " repeat " << c.repeat;
    }
}

// Ctrl+F5 and Ctrl+F6 take the first free "PROGRAM-NNNN.EXT" of the current folder, four digits
// at least. One row per promise: the names taken before (runs of numbers, first to last, of one
// extension), the extension asked for, the name it gets; null: refused. The last rows go on in
// the folder the row before left (its files and the name it took): the last number, 99999, and
// the refusal once that is taken, as a hundred thousand files reach them.
TEST(WindowSaving, NamesAreTheFirstFreeNumberOfTheirExtension)
{
    struct Case {
        const char* promise;
        bool same_folder;                        // the folder of the row before, as it left it
        std::vector<std::pair<int, int>> taken;  // runs of numbers, first to last, taken
        const char* taken_extension;
        const char* asked;
        const char* name;  // the suffix after "PROGRAM-"; null: refused
    };
    const Case cases[] = {
        {"an empty folder: the first", false, {}, "png", "png", "0001.png"},
        {"the next after those taken", false, {{1, 2}}, "png", "png", "0003.png"},
        {"a gap is taken first", false, {{1, 1}, {3, 4}}, "png", "png", "0002.png"},
        {"another extension does not count", false, {{1, 3}}, "png", "mkv", "0001.mkv"},
        {"five digits after 9999", false, {{1, 9'999}}, "mkv", "mkv", "10000.mkv"},
        {"the last number", false, {{1, 99'998}}, "png", "png", "99999.png"},
        {"none after the last", true, {}, "png", "png", nullptr},
    };
    char* const before = getcwd(nullptr, 0);
    ASSERT_NE(before, nullptr);
    std::optional<testing_support::TempFolder> folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.promise);
        if (!c.same_folder) {
            folder.reset();
            folder.emplace();
        }
        ASSERT_EQ(chdir(folder->path().c_str()), 0);
        for (const auto& [first, last] : c.taken) {
            for (int n = first; n <= last; ++n) {
                char name[64];
                std::snprintf(name, sizeof name, "%s-%04d.%s", window::program, n,
                              c.taken_extension);
                const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
                ASSERT_GE(fd, 0) << name;
                close(fd);
            }
        }
        std::string name;
        std::string error;
        if (c.name == nullptr) {
            EXPECT_FALSE(window::claim_name(c.asked, name, error)) << name;
            EXPECT_EQ(error, "no free name for a ." + std::string(c.asked) + " file in " +
                                 window::current_folder());
        } else {
            EXPECT_TRUE(window::claim_name(c.asked, name, error)) << error;
            EXPECT_EQ(name, std::string(window::program) + "-" + c.name);
            EXPECT_EQ(access(name.c_str(), F_OK), 0) << "the name is not held by a file";
        }
        ASSERT_EQ(chdir(before), 0);
    }
    std::free(before);
}

}  // namespace

namespace pictures {

// Frames handed as the window's real clock hands them: each headless frame, some shown again (a
// retrace the demo was late for) and the retrace count jumping (time the process stood still).
TEST(WindowPictures, NumbersAreDemoCapturesThroughRepeatsAndUnseenRetraces)
{
    std::vector<uint16_t> starts;
    headless::Script script = headless::stop_after(725);
    window::PictureNumbers straight;
    script.on_frame = [&](const model::Frame& frame) {
        starts.push_back(frame.start_address);
        EXPECT_EQ(straight.number(frame), frame.number) << "headless frame " << frame.number;
    };
    headless::run(script);
    ASSERT_EQ(starts.size(), 725u);

    window::PictureNumbers numbers;
    std::mt19937 random(29);
    uint64_t retrace = 0;
    for (uint64_t k = 0; k < starts.size(); ++k) {
        const int shown = 1 + static_cast<int>(random() % 3);  // once, or again when late
        for (int i = 0; i < shown; ++i) {
            retrace += 1 + random() % 20;  // retraces passed unseen between
            const model::Frame frame{retrace, 0, nullptr, starts[k]};
            ASSERT_EQ(numbers.number(frame), k) << "shown " << i + 1 << " times, at " << retrace;
        }
    }
}

}  // namespace pictures
