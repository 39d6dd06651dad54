// The triangle walk stated directly in 64-bit integers, independent of raster/: corners sorted
// by row (equal rows kept in place), the long edge split at the middle corner's row, and span k
// of each part from its apex at floor((apex * 65536 + k * slope) / 65536) on both edges, with
// the slopes truncated toward zero. Spans are clipped to the 320x200 screen afterwards.
//
// It agrees with the rasterizer's 32-bit walk while no 16.16 value leaves 32 bits, which holds
// whenever every corner lies within +-exact_limit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

namespace reference {

inline constexpr int64_t exact_limit = 16383;

struct Corner {
    int64_t x, y;
};

inline int64_t floor_div(int64_t a, int64_t b)  // b > 0
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// One part of the triangle, walked from (apex, row) to end_row; calls span(row, first, last)
// for each of its rows on the screen.
template <class Span>
void walk(int64_t apex, int64_t row, int64_t end_row, int64_t left, int64_t right, Span& span)
{
    if (row == end_row) {
        return;
    }
    const int64_t h = row < end_row ? end_row - row : row - end_row;
    const int64_t step = row < end_row ? 1 : -1;
    const int64_t sl = (left - apex) * 65536 / h;
    const int64_t sr = (right - apex) * 65536 / h;
    for (int64_t k = 0; k <= h; ++k, row += step) {
        const int64_t l = std::max<int64_t>(floor_div(apex * 65536 + k * sl, 65536), 0);
        const int64_t r = std::min<int64_t>(floor_div(apex * 65536 + k * sr, 65536), 319);
        if (row >= 0 && row <= 199 && l <= r) {
            span(static_cast<int>(row), static_cast<int>(l), static_cast<int>(r));
        }
    }
}

// The spans of the triangle in the order the rasterizer draws them: span(row, first, last).
template <class Span>
void triangle(Corner a, Corner b, Corner c, Span&& span)
{
    Corner t[3] = {a, b, c};
    auto order = [&](int i, int j) {
        if (t[j].y < t[i].y) {
            std::swap(t[i], t[j]);
        }
    };
    order(0, 1);
    order(0, 2);
    order(1, 2);
    if (t[1].y == t[2].y) {
        walk(t[0].x, t[0].y, t[1].y, std::min(t[1].x, t[2].x), std::max(t[1].x, t[2].x), span);
        return;
    }
    const int64_t s = (t[2].x - t[0].x) * 65536 / (t[2].y - t[0].y);
    const int64_t xm = t[0].x + floor_div(s * (t[1].y - t[0].y), 65536);
    const int64_t left = std::min(xm, t[1].x);
    const int64_t right = std::max(xm, t[1].x);
    walk(t[0].x, t[0].y, t[1].y, left, right, span);
    walk(t[2].x, t[2].y, t[1].y, left, right, span);
}

}  // namespace reference
