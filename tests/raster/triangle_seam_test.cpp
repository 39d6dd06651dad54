// The triangle rasterizer linked with a recording fill_span: spans as (row, first, last) in the
// order drawn, checked against worked examples and against a plain 64-bit statement of the walk.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "raster/raster.hpp"
#include "tests/support/reference_raster.hpp"

// The span filler's globals, which the real program defines with fill_span.
uint8_t span_color;
uint16_t span_page;

namespace {

struct Span {
    int row, first, last;
    bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Span& s)
{
    return os << s.row << ": " << s.first << " to " << s.last;
}

struct Recorded {
    std::vector<Span> spans;
    std::vector<unsigned> colours;
    std::vector<unsigned> pages;
    bool bad_call = false;
} rec;

struct Corner {
    int x, y;
};
using Tri = std::array<Corner, 3>;

std::ostream& operator<<(std::ostream& os, const Tri& t)
{
    return os << '(' << t[0].x << ',' << t[0].y << ") (" << t[1].x << ',' << t[1].y << ") ("
              << t[2].x << ',' << t[2].y << ')';
}

std::vector<Span> draw(const Tri& t, uint16_t colour = 1, uint16_t page = 0)
{
    rec = {};
    fill_triangle(static_cast<int16_t>(t[0].x), static_cast<int16_t>(t[0].y),
                  static_cast<int16_t>(t[1].x), static_cast<int16_t>(t[1].y),
                  static_cast<int16_t>(t[2].x), static_cast<int16_t>(t[2].y), colour, page);
    EXPECT_FALSE(rec.bad_call) << t << ": a span left its row or was empty";
    return rec.spans;
}

// Rows from..to (either direction), each with one column range.
void add_rows(std::vector<Span>& out, int from, int to,
              std::initializer_list<std::pair<int, int>> c)
{
    const int step = from <= to ? 1 : -1;
    int row = from;
    for (auto [first, last] : c) {
        out.push_back({row, first, last});
        row += step;
    }
    EXPECT_EQ(row - step, to);
}

// The spans of the plain 64-bit walk, clipped to the screen.
std::vector<Span> plain_walk(const Tri& t)
{
    std::vector<Span> out;
    reference::triangle({t[0].x, t[0].y}, {t[1].x, t[1].y}, {t[2].x, t[2].y},
                        [&](int row, int first, int last) {
                            out.push_back({row, first, last});
                        });
    return out;
}

const std::array<std::array<int, 3>, 6> orders = {
    {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};

Tri permuted(const Tri& t, const std::array<int, 3>& o)
{
    return {t[o[0]], t[o[1]], t[o[2]]};
}

}  // namespace

void fill_span(uint16_t start, uint16_t count)
{
    const int row = start / 320;
    const int first = start % 320;
    if (count == 0 || first + count > 320) {
        rec.bad_call = true;
    }
    rec.spans.push_back({row, first, first + count - 1});
    rec.colours.push_back(span_color);
    rec.pages.push_back(span_page);
}

TEST(FillTriangle, WorkedExamples)
{
    struct Case {
        const char* name;
        Tri corners;
        std::vector<Span> spans;
    };
    std::vector<Case> cases;
    {
        Case c{"upper and lower part", {{{0, 0}, {10, 5}, {3, 10}}}, {}};
        add_rows(c.spans, 0, 5, {{0, 0}, {0, 2}, {0, 4}, {0, 6}, {0, 8}, {0, 10}});
        add_rows(c.spans, 10, 5, {{3, 3}, {2, 4}, {2, 5}, {1, 7}, {1, 8}, {1, 9}});
        cases.push_back(c);
    }
    const std::initializer_list<std::pair<int, int>> half_pixel = {
        {15, 15}, {14, 15}, {14, 16}, {13, 16}, {13, 17}, {12, 17},
        {12, 18}, {11, 18}, {11, 19}, {10, 19}, {10, 20}};
    {
        Case c{"flat top", {{{10, 10}, {20, 10}, {15, 20}}}, {}};
        add_rows(c.spans, 20, 10, half_pixel);
        cases.push_back(c);
    }
    {
        Case c{"flat bottom", {{{15, 10}, {10, 20}, {20, 20}}}, {}};
        add_rows(c.spans, 10, 20, half_pixel);
        cases.push_back(c);
    }
    {
        // The left edge's slope 21845 stops one column short of the corner.
        Case c{"short edge", {{{0, 0}, {3, 3}, {1, 3}}}, {}};
        add_rows(c.spans, 0, 3, {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
        cases.push_back(c);
    }
    cases.push_back({"one row", {{{100, 50}, {200, 50}, {150, 50}}}, {}});
    {
        Case c{"two corners equal", {{{5, 5}, {5, 5}, {5, 9}}}, {}};
        add_rows(c.spans, 9, 5, {{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}});
        cases.push_back(c);
    }
    {
        Case c{"rows 5, 5, 3", {{{7, 5}, {2, 5}, {4, 3}}}, {}};
        add_rows(c.spans, 3, 5, {{4, 4}, {3, 5}, {2, 7}});
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        EXPECT_EQ(draw(c.corners), c.spans) << c.name;
    }
}

// Part of the solid's first frame: the long edge is vertical, the middle row drawn twice.
TEST(FillTriangle, FaceOfTheFirstFrame)
{
    const std::vector<Span> spans = draw({{{224, 139}, {160, 100}, {224, 60}}});
    ASSERT_EQ(spans.size(), 81u);
    EXPECT_EQ(spans[0], (Span{60, 224, 224}));
    EXPECT_EQ(spans[1], (Span{61, 222, 224}));
    EXPECT_EQ(spans[2], (Span{62, 220, 224}));
    EXPECT_EQ(spans[40], (Span{100, 160, 224}));
    EXPECT_EQ(spans[41], (Span{139, 224, 224}));
    EXPECT_EQ(spans[42], (Span{138, 222, 224}));
    EXPECT_EQ(spans[80], (Span{100, 160, 224}));
    for (size_t k = 0; k < spans.size(); ++k) {
        EXPECT_EQ(spans[k].row, k <= 40 ? 60 + int(k) : 139 - int(k - 41)) << k;
        EXPECT_EQ(spans[k].last, 224) << k;
    }
}

// The corners sorted by row, equal rows kept in place; the walk leaves its state behind.
TEST(FillTriangle, SortAndEdgeStateForRows553)
{
    draw({{{7, 5}, {2, 5}, {4, 3}}});
    EXPECT_EQ(tri_apex_x, 4);  // the third corner comes first
    EXPECT_EQ(tri_left_x, 2);
    EXPECT_EQ(tri_right_x, 7);
    EXPECT_EQ(tri_end_row, 5);
    EXPECT_EQ(tri_row, 6);  // one row past the end
}

TEST(FillTriangle, ColourLowByteAndPageSetOncePerTriangle)
{
    draw({{{0, 0}, {10, 5}, {3, 10}}}, 0x136, 0x4000);
    ASSERT_EQ(rec.spans.size(), 12u);
    for (size_t k = 0; k < rec.spans.size(); ++k) {
        EXPECT_EQ(rec.colours[k], 0x36u);
        EXPECT_EQ(rec.pages[k], 0x4000u);
    }
}

// Every order of the same three corners draws the same spans in the same order.
TEST(FillTriangle, AllSixOrdersDrawTheSame)
{
    std::vector<Tri> tris = {
        {{{0, 0}, {10, 5}, {3, 10}}},        {{{10, 10}, {20, 10}, {15, 20}}},
        {{{15, 10}, {10, 20}, {20, 20}}},    {{{0, 0}, {3, 3}, {1, 3}}},
        {{{100, 50}, {200, 50}, {150, 50}}}, {{{5, 5}, {5, 5}, {5, 9}}},
        {{{7, 5}, {2, 5}, {4, 3}}},          {{{224, 139}, {160, 100}, {224, 60}}},
        {{{9, 9}, {9, 9}, {9, 9}}},          {{{0, 199}, {319, 0}, {319, 199}}},
    };
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> col(0, 319);
    std::uniform_int_distribution<int> row(0, 199);
    std::uniform_int_distribution<int> few(0, 6);
    for (int n = 0; n < 300; ++n) {
        // Some with shared rows.
        const int y = row(rng);
        tris.push_back({{{col(rng), y}, {col(rng), n % 3 ? row(rng) : y}, {col(rng), row(rng)}}});
        tris.push_back({{{few(rng), few(rng)}, {few(rng), few(rng)}, {few(rng), few(rng)}}});
    }
    for (const Tri& t : tris) {
        const std::vector<Span> first = draw(t);
        for (const auto& o : orders) {
            EXPECT_EQ(draw(permuted(t, o)), first) << t << " order " << o[0] << o[1] << o[2];
        }
    }
}

// On the screen the spans are the walk exactly; off it, the walk's on-screen part, clipped.
TEST(FillTriangle, MatchesThePlainWalkOnAndOffTheScreen)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> on_x(0, 319);
    std::uniform_int_distribution<int> on_y(0, 199);
    std::uniform_int_distribution<int> off(-3000, 3000);
    std::uniform_int_distribution<int> near_x(-60, 380);
    std::uniform_int_distribution<int> near_y(-60, 260);
    std::vector<Tri> tris = {
        {{{-50, -20}, {400, 100}, {100, 250}}}, {{{160, -1000}, {-1000, 1000}, {1000, 1000}}},
        {{{-10, 50}, {-1, 60}, {-5, 70}}},    // wholly left of the screen
        {{{330, 50}, {400, 60}, {320, 70}}},  // wholly right
        {{{10, -50}, {20, -1}, {30, -9}}},    // wholly above
        {{{10, 200}, {20, 300}, {30, 250}}},  // wholly below
        {{{0, -1}, {319, 200}, {-1, 100}}},
    };
    for (int n = 0; n < 400; ++n) {
        tris.push_back({{{on_x(rng), on_y(rng)}, {on_x(rng), on_y(rng)}, {on_x(rng), on_y(rng)}}});
        tris.push_back(
            {{{near_x(rng), near_y(rng)}, {near_x(rng), near_y(rng)}, {near_x(rng), near_y(rng)}}});
        tris.push_back({{{off(rng), off(rng)}, {off(rng), off(rng)}, {off(rng), off(rng)}}});
    }
    for (const Tri& t : tris) {
        EXPECT_EQ(draw(t), plain_walk(t)) << t;
    }
}

// Corners anywhere in 16 bits: slopes may wrap in 32 bits, but every span stays on the screen.
TEST(FillTriangle, AnyCornersGiveOnlyOnScreenSpans)
{
    std::vector<Tri> tris = {
        {{{-32768, -32768}, {32767, 32767}, {-32768, 32767}}},
        {{{32767, -32768}, {-32768, 100}, {32767, 32767}}},
        {{{-32768, 0}, {32767, 0}, {0, 199}}},
        {{{-32768, 100}, {32767, 101}, {-32768, 102}}},
        {{{160, -32768}, {160, 32767}, {161, 0}}},
    };
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> any(-32768, 32767);
    for (int n = 0; n < 200; ++n) {
        tris.push_back({{{any(rng), any(rng)}, {any(rng), any(rng)}, {any(rng), any(rng)}}});
    }
    size_t drawn = 0;
    for (const Tri& t : tris) {
        for (const Span& s : draw(t)) {
            ASSERT_TRUE(s.row >= 0 && s.row <= 199 && s.first >= 0 && s.first <= s.last &&
                        s.last <= 319)
                << t << " drew " << s;
            ++drawn;
        }
    }
    EXPECT_GT(drawn, 0u);
}
