// Where the 320x200 picture goes in a window. A VGA monitor spread the mode's 200 lines over the
// same 4:3 screen as 480 lines would fill, so a pixel is 5 wide by 6 high. The picture is first
// scaled up by whole numbers with nearest sampling, so every source pixel becomes a block of one
// size, and only that sharp image is fitted to the target with linear filtering: edges stay
// crisp, with at most one blended pixel between neighbours, and no row or column is a pixel
// taller or wider than its neighbours as plain nearest scaling by 3.6 would make it.
#pragma once

#include <algorithm>

#include "machine/model/pc.hpp"

namespace window {

inline constexpr int source_width = model::screen_width;
inline constexpr int source_height = model::screen_height;
// The picture at 4:3 with square pixels (320x240): the smallest window, and the step of the
// default window's size.
inline constexpr int unit_width = source_width;
inline constexpr int unit_height = source_width * 3 / 4;

struct Rect {
    int x;
    int y;
    int w;
    int h;
};

struct Layout {
    Rect target;  // the 4:3 picture, centred; the rest of the output is black bars
    int scale_x;  // whole-number pre-scale of the source
    int scale_y;
    // The pre-scaled picture is the target itself: one nearest-sampled copy does it all.
    bool direct() const
    {
        return target.w == source_width * scale_x && target.h == source_height * scale_y;
    }
};

// The largest pre-scaled side when nothing smaller limits it.
inline constexpr int no_texture_limit = 16384;

// The layout for an output of out_w x out_h pixels (the drawable, not window coordinates, so it
// holds on high-DPI screens). Pre-scale factors never exceed max_texture on either side.
constexpr Layout fit(int out_w, int out_h, int max_texture = no_texture_limit)
{
    out_w = std::max(out_w, 1);
    out_h = std::max(out_h, 1);
    Rect t{0, 0, out_w, out_h};
    if (out_w * 3 >= out_h * 4) {
        t.w = std::min(out_w, std::max(1, (8 * out_h + 3) / 6));  // 4h/3 rounded
    } else {
        t.h = std::min(out_h, std::max(1, (6 * out_w + 4) / 8));  // 3w/4 rounded
    }
    t.x = (out_w - t.w) / 2;
    t.y = (out_h - t.h) / 2;
    // The largest whole multiple that is not bigger than the target: the fit then enlarges by
    // less than 2 (or is exact), which blends at most one pixel at each edge between blocks,
    // and the pre-scaled image stays as small as it can be.
    const auto whole = [](int want, int unit) { return std::max(1, want / unit); };
    const int sx = std::min(whole(t.w, source_width), std::max(1, max_texture / source_width));
    const int sy = std::min(whole(t.h, source_height), std::max(1, max_texture / source_height));
    return Layout{t, sx, sy};
}

// The default window, in window coordinates: the largest whole multiple of the unit that takes
// at most three quarters of the usable desktop either way (960x720 on 1280x1024 or 1920x1080,
// 1280x960 on 2560x1440, 640x480 on 1366x768), at least the unit itself.
constexpr int default_multiple(int usable_w, int usable_h)
{
    return std::max(1, std::min(usable_w * 3 / 4 / unit_width, usable_h * 3 / 4 / unit_height));
}

}  // namespace window
