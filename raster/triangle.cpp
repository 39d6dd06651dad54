// Filled triangles: corners sorted by row, split at the middle corner's row, each part walked
// from its apex to that row with both edges stepped in 16.16 fixed point.
#include "raster/raster.hpp"

#include "geom/fixed.hpp"

int16_t tri_apex_x;
int16_t tri_row;
int16_t tri_left_x;
int16_t tri_end_row;
int16_t tri_right_x;

namespace {

constexpr int32_t screen_right = 319;
constexpr int32_t screen_bottom = 199;

struct Corner {
    int16_t x;
    int16_t y;
};

inline void order_by_row(Corner& first, Corner& second)
{
    if (second.y < first.y) {
        const Corner t = first;
        first = second;
        second = t;
    }
}

}  // namespace

void fill_triangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                   uint16_t colour, uint16_t page)
{
    span_color = static_cast<uint8_t>(colour);
    span_page = page;

    Corner c0{x0, y0};
    Corner c1{x1, y1};
    Corner c2{x2, y2};
    order_by_row(c0, c1);
    order_by_row(c0, c2);
    order_by_row(c1, c2);

    if (c1.y == c2.y) {
        // Flat bottom: one walk down from the top corner.
        tri_apex_x = c0.x;
        tri_row = c0.y;
        tri_end_row = c1.y;
        if (c1.x < c2.x) {
            tri_left_x = c1.x;
            tri_right_x = c2.x;
        } else {
            tri_left_x = c2.x;
            tri_right_x = c1.x;
        }
        walk_edges();
        return;
    }

    // Where the long edge crosses the middle row. The differences are taken in 32 bits, so
    // corners anywhere in 16 bits neither overflow nor divide by zero (y2 > y1 >= y0 here);
    // only the shift of a huge difference wraps.
    const int32_t slope = div32(shl32(c2.x - c0.x, 16), c2.y - c0.y);
    const int16_t xm = add16(c0.x, sar32(mul32(slope, c1.y - c0.y), 16));
    if (xm < c1.x) {
        tri_left_x = xm;
        tri_right_x = c1.x;
    } else {
        tri_left_x = c1.x;
        tri_right_x = xm;
    }

    // Upper part, down from the top corner; empty for a flat top.
    tri_apex_x = c0.x;
    tri_row = c0.y;
    tri_end_row = c1.y;
    walk_edges();

    // Lower part, up from the bottom corner to the middle row.
    tri_apex_x = c2.x;
    tri_row = c2.y;
    walk_edges();
}

// Flattened: fill_span and the stores and port outputs under it are inlined into the row loops
// (where the whole program is optimised at once, as DEMO.COM is).
[[gnu::flatten]] void walk_edges()
{
    const int32_t first_row = tri_row;
    const int32_t end_row = tri_end_row;
    if (first_row == end_row) {
        return;
    }
    const bool down = first_row < end_row;
    const int32_t step = down ? 1 : -1;
    const int32_t h = down ? end_row - first_row : first_row - end_row;
    const int32_t apex = tri_apex_x;
    const int32_t slope_l = div32(shl32(tri_left_x - apex, 16), h);
    const int32_t slope_r = div32(shl32(tri_right_x - apex, 16), h);

    // Span k (0 to h) lies on row first_row + step * k. Only the rows 0 to 199 are visited:
    // the edges start k steps in, which is the same value in 32-bit wrapping arithmetic as
    // k additions of the slopes.
    int32_t k_first = 0;
    int32_t k_last = h;
    if (down) {
        if (first_row < 0) {
            k_first = -first_row;
        }
        if (end_row > screen_bottom) {
            k_last = screen_bottom - first_row;
        }
    } else {
        if (first_row > screen_bottom) {
            k_first = first_row - screen_bottom;
        }
        if (end_row < 0) {
            k_last = first_row;
        }
    }
    tri_row = wrap16(end_row + step);

    int32_t x_l = shl32(apex, 16);
    int32_t x_r = x_l;
    int32_t row = first_row;
    if (k_first != 0) {
        // Clipped at the top of the walk: no multiplication for a walk that starts on screen.
        x_l = add32(x_l, mul32(slope_l, k_first));
        x_r = add32(x_r, mul32(slope_r, k_first));
        row = down ? first_row + k_first : first_row - k_first;
    }
    // Linear index of the row's first pixel, stepped a row at a time (wrapping, as the spans'
    // starts do).
    uint16_t row_start = static_cast<uint16_t>((row << 8) + (row << 6));
    const uint16_t row_step = static_cast<uint16_t>(step * 320);
    if (k_last < k_first) {
        return;
    }
    uint16_t rows = static_cast<uint16_t>(k_last - k_first + 1);
    // Compared as unsigned, a negative column lies beyond the right edge.
    const auto column = [](int32_t x) { return static_cast<uint16_t>(x); };
    const bool on_screen = column(apex) <= screen_right &&
                           column(tri_left_x) <= column(tri_right_x) &&
                           column(tri_right_x) <= screen_right;
    if (on_screen) {
        // Both edges run between on-screen columns and the left one never passes the right one
        // (slope_l <= slope_r from the same apex): no clipping, no empty span. The row's start
        // rides in the top 16 bits of both edges, so the top half of the left edge is the
        // span's start; the right edge is carried one pixel on, so the top halves differ by
        // the span's length (rows 0 to 199: neither top half passes 64,000).
        const uint32_t row_bits = static_cast<uint32_t>(row_start) << 16;
        const uint32_t row_step_bits = static_cast<uint32_t>(row_step) << 16;
        uint32_t at_l = row_bits + static_cast<uint32_t>(x_l);
        uint32_t at_r = row_bits + static_cast<uint32_t>(x_r) + 0x10000u;
        const uint32_t step_l = row_step_bits + static_cast<uint32_t>(slope_l);
        const uint32_t step_r = row_step_bits + static_cast<uint32_t>(slope_r);
        do {
            const uint16_t start = static_cast<uint16_t>(at_l >> 16);
            const uint32_t length = (at_r >> 16) - start;
            if (length - 1 >= 320) {
                // 1 to 320 (see above): fill_span's test for an empty run can go.
                // (-fsanitize=undefined reports it if it is ever reached.)
                __builtin_unreachable();
            }
            fill_span(start, static_cast<uint16_t>(length));
            at_l += step_l;
            at_r += step_r;
        } while (--rows != 0);
        return;
    }
    do {
        // A corner off the screen: columns clipped to the row.
        int32_t l = sar32(x_l, 16);
        int32_t r = sar32(x_r, 16);
        if (l < 0) {
            l = 0;
        }
        if (r > screen_right) {
            r = screen_right;
        }
        if (l <= r) {
            fill_span(static_cast<uint16_t>(row_start + l), static_cast<uint16_t>(r - l + 1));
        }
        x_l = add32(x_l, slope_l);
        x_r = add32(x_r, slope_r);
        row_start = static_cast<uint16_t>(row_start + row_step);
    } while (--rows != 0);
}
