// The picture scaled on the CPU, exactly as the two GPU passes scale it: a whole-number nearest
// pre-scale, then a linear fit of that sharp image to the target. Inside a block of the pre-scale
// every pixel has the same colour, so only the output rows and columns whose sample straddles two
// source pixels need a blend; all others are a palette lookup, and an output row that repeats the
// row above is a copy. One pass reads the frame's palette indices and writes the window's pixels,
// and only where the frame differs from the one drawn before: the background of the demo stays
// put while the solid turns, so what is drawn, and handed on, is a few rectangles around it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/window/layout.hpp"
#include "machine/model/pc.hpp"
#include "media/rgba.hpp"

namespace window {

// One output pixel along an axis: its source pixel and how much of the next one is blended in,
// in 256ths (0: none, so the next one is never read).
struct Tap {
    uint16_t source;
    uint16_t weight;
};

// The taps of an axis of `source` pixels, pre-scaled by `scale`, then fitted to `target` pixels
// with linear filtering that samples at pixel centres and clamps at the edges.
std::vector<Tap> fit_taps(int source, int scale, int target);

// Where a 32-bit pixel of the window's framebuffer keeps its 8-bit red, green and blue.
using PixelFormat = rgba::Format;

using Palette = uint32_t[256];
void make_palette(const model::DacEntry* dac, const PixelFormat& format, Palette& out);

class CpuScaler {
public:
    // Prepares for a layout; cheap when it has not changed.
    void set_layout(const Layout& layout);
    const Layout& layout() const { return layout_; }

    // Draws the 320x200 indices through the palette into the layout's target rectangle of a
    // 32-bit image whose rows are `pitch` bytes apart (the rest of the image is left alone). The
    // image must hold what the last draw left there: only the output pixels that depend on a
    // source pixel or a palette entry that changed since are drawn again, row by row from the
    // first to the last column that changed. Returns rectangles of the image (the target's
    // offset included) that hold every pixel drawn, none when nothing changed: the rows drawn,
    // each one added to the rectangle above while that holds few pixels that were not drawn.
    const std::vector<Rect>& draw(const uint8_t* indices, const Palette& palette, uint8_t* image,
                                  int pitch);

    // The image no longer holds the last draw (a new framebuffer): the next draw does it all.
    void invalidate() { drawn_ = false; }

private:
    // Columns from first to before end (source or output columns); empty when they are equal.
    struct Span {
        int first = 0;
        int end = 0;
    };

    static Span united(Span a, Span b);
    // The output columns that read any of the source columns of `source`.
    Span output_columns(Span source) const;
    // Source row `row` scaled across the output columns that changed there, unless one of the
    // two cached lines holds it already; never into line `keep` (-1: either). Returns the
    // line's index.
    int line(int row, int keep, const uint8_t* indices, const Palette& palette);
    // Notes that output row y was drawn over the output columns of `span`.
    void add_drawn(int y, Span span);

    // Neighbouring output columns with the same tap, as one run.
    struct Run {
        uint16_t source;
        uint16_t weight;
        uint32_t count;
    };

    Layout layout_{};
    bool ready_ = false;
    std::vector<Run> columns_;
    std::vector<int> run_start_;  // the first output column of each run
    std::vector<Tap> rows_;
    // The output columns that read source columns from c on: from first_out_[c]; those that read
    // only source columns before c: before end_out_[c] (c from 0 to source_width).
    std::vector<int> first_out_;
    std::vector<int> end_out_;
    // The two source rows scaled across most recently.
    struct Cached {
        int row = -1;
        std::vector<uint32_t> pixels;
    };
    Cached cache_[2];
    int newest_ = 0;
    // What the image shows, to find what changed.
    bool drawn_ = false;
    std::vector<uint8_t> shown_ = std::vector<uint8_t>(model::frame_pixels);
    Palette shown_palette_{};
    Span changed_[source_height]{};  // the source columns of each row that changed
    std::vector<Rect> rects_;        // what the last draw drew, in target coordinates at first
    int64_t filled_ = 0;             // the pixels drawn inside the last rectangle
};

}  // namespace window
