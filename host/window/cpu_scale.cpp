#include "host/window/cpu_scale.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "media/rgba.hpp"

namespace window {
namespace {

// Two pixels of 8-bit channels blended, `weight` 256ths of b, rounded to nearest, in two lanes
// of two channels each.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight)
{
    const uint32_t keep = 256 - weight;
    // Each product sum is at most 255 * 256 + 128 = 65408, so no lane carries into the next.
    // Blending 0 with 255 at weight 64 gives 16448 >> 8 = 64.
    const uint32_t rb = ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight + 0x00800080u) >> 8;
    // These channels are moved down before the multiply, so the results already lie in the upper
    // byte of each lane and need only the mask.
    const uint32_t ag =
        ((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight + 0x00800080u;
    return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}

// Two rows of pixels blended byte by byte, the same rounding as blend(); bytes in 16-bit lanes,
// so that the compiler can do many at a time (a * keep + b * weight + 128 stays under 65536).
// Built twice, and the wider vectors taken where the processor has them: a third of the rows
// that a 3.6 fit draws are blends.
[[gnu::target_clones("avx2", "default")]] void blend_rows(const uint32_t* __restrict a,
                                                          const uint32_t* __restrict b,
                                                          uint32_t* __restrict out,
                                                          std::size_t pixels, uint32_t weight)
{
    const auto* x = reinterpret_cast<const uint8_t*>(a);
    const auto* y = reinterpret_cast<const uint8_t*>(b);
    auto* z = reinterpret_cast<uint8_t*>(out);
    const auto w = static_cast<uint16_t>(weight);
    const auto keep = static_cast<uint16_t>(256 - weight);
    for (std::size_t i = 0; i < pixels * 4; ++i) {
        z[i] = static_cast<uint8_t>(static_cast<uint16_t>(x[i] * keep + y[i] * w + 128) >> 8);
    }
}

constexpr uint32_t short_run = 8;

// A rectangle costs the X server (and SDL) about as much as copying this many pixels more: two
// rectangles are merged into their bounding box when that adds fewer pixels than this.
constexpr int64_t rect_pixels = 2048;

// The first and the last byte at which two rows of the source differ (they do somewhere), eight
// bytes at a time.
static_assert(source_width % 8 == 0);
constexpr bool little = std::endian::native == std::endian::little;

uint64_t word(const uint8_t* row, int at)
{
    uint64_t w = 0;
    std::memcpy(&w, row + at, sizeof w);
    return w;
}

int first_difference(const uint8_t* a, const uint8_t* b)
{
    int at = 0;
    uint64_t d = 0;
    while ((d = word(a, at) ^ word(b, at)) == 0) {
        at += 8;
    }
    return at + (little ? std::countr_zero(d) : std::countl_zero(d)) / 8;
}

int last_difference(const uint8_t* a, const uint8_t* b)
{
    int at = source_width - 8;
    uint64_t d = 0;
    while ((d = word(a, at) ^ word(b, at)) == 0) {
        at -= 8;
    }
    return at + 7 - (little ? std::countl_zero(d) : std::countr_zero(d)) / 8;
}

int64_t area(const Rect& r)
{
    return int64_t{r.w} * r.h;
}

Rect bounding(const Rect& a, const Rect& b)
{
    const int x = std::min(a.x, b.x);
    const int y = std::min(a.y, b.y);
    return Rect{x, y, std::max(a.x + a.w, b.x + b.w) - x, std::max(a.y + a.h, b.y + b.h) - y};
}

}  // namespace

// Example: source 320, scale 2, target 960, so 640 pre-scaled pixels. Output pixel 2 gives u =
// 298, which is pre-scaled pixel 1 plus 42/256; pixels 1 and 2 belong to sources 0 and 1, so the
// tap is {0, 42}. Pixel 4 gives u = 640, between pre-scaled pixels 2 and 3, both of source 1: {1,
// 0}.
std::vector<Tap> fit_taps(int source, int scale, int target)
{
    std::vector<Tap> taps(static_cast<std::size_t>(std::max(target, 0)));
    const int64_t prescaled = int64_t{source} * scale;
    for (int x = 0; x < target; ++x) {
        // The sample of output pixel x, in 256ths of a pre-scaled pixel: its centre mapped back,
        // less half a pixel (texel centres), rounded down.
        const int64_t num = (2 * int64_t{x} + 1) * prescaled * 256 - int64_t{target} * 256;
        const int64_t u = num >= 0 ? num / (2 * int64_t{target}) : -1;
        if (u < 0) {
            taps[static_cast<std::size_t>(x)] = Tap{0, 0};  // left of the first centre: clamped
            continue;
        }
        const int64_t first = u >> 8;
        // Clamped at the right edge, where both samples then share a source and the weight becomes
        // 0. So a tap with a weight always has a next source pixel, which line() and draw() count
        // on.
        const int64_t second = std::min(first + 1, prescaled - 1);
        const auto a = static_cast<uint16_t>(first / scale);
        const auto b = static_cast<uint16_t>(second / scale);
        taps[static_cast<std::size_t>(x)] = Tap{a, static_cast<uint16_t>(a == b ? 0 : u & 255)};
    }
    return taps;
}

void make_palette(const model::DacEntry* dac, const PixelFormat& format, Palette& out)
{
    const rgba::Table packed = rgba::table(dac, format);
    std::copy(packed.begin(), packed.end(), out);
}

void CpuScaler::set_layout(const Layout& layout)
{
    const Rect& t = layout.target;
    const Rect& o = layout_.target;
    if (ready_ && t.w == o.w && t.h == o.h && layout.scale_x == layout_.scale_x &&
        layout.scale_y == layout_.scale_y) {
        layout_ = layout;
        return;
    }
    layout_ = layout;
    columns_.clear();
    run_start_.clear();
    first_out_.assign(source_width + 1, t.w);
    end_out_.assign(source_width + 1, t.w);
    const std::vector<Tap> taps = fit_taps(source_width, layout.scale_x, t.w);
    // Along the output neither the tap's source column nor the last column it reads ever
    // decreases: each source column is read by one range of output columns.
    std::size_t from = 0;
    std::size_t before = 0;
    for (int x = 0; x < t.w; ++x) {
        const Tap& tap = taps[static_cast<std::size_t>(x)];
        const std::size_t reads_to = tap.source + (tap.weight != 0 ? 1u : 0u);
        for (; from <= reads_to; ++from) {
            first_out_[from] = x;
        }
        for (; before <= tap.source; ++before) {
            end_out_[before] = x;
        }
        if (!columns_.empty() && columns_.back().source == tap.source &&
            columns_.back().weight == tap.weight) {
            ++columns_.back().count;
        } else {
            columns_.push_back(Run{tap.source, tap.weight, 1});
            run_start_.push_back(x);
        }
    }
    rows_ = fit_taps(source_height, layout.scale_y, t.h);
    for (Cached& c : cache_) {
        c.pixels.assign(static_cast<std::size_t>(t.w) + short_run, 0);  // room for a last store
    }
    ready_ = true;
    drawn_ = false;
}

CpuScaler::Span CpuScaler::united(Span a, Span b)
{
    if (a.first == a.end) {
        return b;
    }
    if (b.first == b.end) {
        return a;
    }
    return Span{std::min(a.first, b.first), std::max(a.end, b.end)};
}

CpuScaler::Span CpuScaler::output_columns(Span source) const
{
    if (source.first == source.end) {
        return source;
    }
    return Span{first_out_[static_cast<std::size_t>(source.first)],
                end_out_[static_cast<std::size_t>(source.end)]};
}

int CpuScaler::line(int row, int keep, const uint8_t* indices, const Palette& palette)
{
    for (int i = 0; i < 2; ++i) {
        if (cache_[i].row == row) {
            return i;
        }
    }
    newest_ ^= 1;  // replaces the older of the two, unless that one is to be kept
    if (newest_ == keep) {
        newest_ ^= 1;
    }
    Cached& c = cache_[newest_];
    // Once, over every column that an output row reading this line can ask for: those of the
    // changes in this row and in the two around it.
    Span source = changed_[row];
    if (row > 0) {
        source = united(source, changed_[row - 1]);
    }
    if (row + 1 < source_height) {
        source = united(source, changed_[row + 1]);
    }
    const Span span = output_columns(source);
    const uint8_t* src = indices + static_cast<std::size_t>(row) * source_width;
    // The runs that hold the span, whole (the last store may spill past it, into columns that
    // no row asks for).
    const auto holding = [this](int x) {
        return static_cast<std::size_t>(std::upper_bound(run_start_.begin(), run_start_.end(), x) -
                                        run_start_.begin() - 1);
    };
    const std::size_t end = span.first < span.end ? holding(span.end - 1) + 1 : 0;
    std::size_t r = span.first < span.end ? holding(span.first) : 0;
    uint32_t* out = c.pixels.data() + (r < end ? run_start_[r] : 0);
    for (; r < end; ++r) {
        const Run& run = columns_[r];
        uint32_t p = palette[src[run.source]];
        if (run.weight != 0) {
            p = blend(p, palette[src[run.source + 1]], run.weight);
        }
        if (run.count <= short_run) {
            // A whole short run in a fixed count of stores (a few vector stores); the next run
            // overwrites what lies beyond it.
            for (uint32_t k = 0; k < short_run; ++k) {
                out[k] = p;
            }
            out += run.count;
        } else {
            out = std::fill_n(out, run.count, p);
        }
    }
    c.row = row;
    return newest_;
}

void CpuScaler::add_drawn(int y, Span span)
{
    const Rect row{span.first, y, span.end - span.first, 1};
    if (!rects_.empty()) {
        // The last rectangle grows over this row too while it copies no more than rect_pixels
        // that were not drawn.
        const Rect merged = bounding(rects_.back(), row);
        if (area(merged) <= filled_ + area(row) + rect_pixels) {
            rects_.back() = merged;
            filled_ += area(row);
            return;
        }
    }
    rects_.push_back(row);
    filled_ = area(row);
}

const std::vector<Rect>& CpuScaler::draw(const uint8_t* indices, const Palette& palette,
                                         uint8_t* image, int pitch)
{
    const bool all = !drawn_ || std::memcmp(palette, shown_palette_, sizeof(Palette)) != 0;
    for (int j = 0; j < source_height; ++j) {
        const std::size_t at = static_cast<std::size_t>(j) * source_width;
        const uint8_t* now = indices + at;
        uint8_t* before = shown_.data() + at;
        Span& changed = changed_[j];
        if (all) {
            changed = Span{0, source_width};
        } else if (std::memcmp(now, before, source_width) == 0) {
            changed = Span{};
        } else {
            changed = Span{first_difference(now, before), last_difference(now, before) + 1};
        }
        if (changed.first != changed.end) {
            std::memcpy(before + changed.first, now + changed.first,
                        static_cast<std::size_t>(changed.end - changed.first));
        }
    }
    std::memcpy(shown_palette_, palette, sizeof(Palette));
    drawn_ = true;

    const Rect& t = layout_.target;
    for (Cached& c : cache_) {
        c.row = -1;
    }
    rects_.clear();
    for (int y = 0; y < t.h; ++y) {
        const Tap tap = rows_[static_cast<std::size_t>(y)];
        const Span source = tap.weight != 0 ? united(changed_[tap.source], changed_[tap.source + 1])
                                            : changed_[tap.source];
        const Span span = output_columns(source);
        if (span.first >= span.end) {
            continue;
        }
        add_drawn(y, span);
        auto* out =
            reinterpret_cast<uint32_t*>(image + static_cast<std::ptrdiff_t>(t.y + y) * pitch) +
            t.x + span.first;
        const auto pixels = static_cast<std::size_t>(span.end - span.first);
        const int a = line(tap.source, -1, indices, palette);
        if (tap.weight == 0) {
            std::memcpy(out, cache_[a].pixels.data() + span.first, pixels * sizeof(uint32_t));
            continue;
        }
        const int b = line(tap.source + 1, a, indices, palette);
        blend_rows(cache_[a].pixels.data() + span.first, cache_[b].pixels.data() + span.first, out,
                   pixels, tap.weight);
    }
    for (Rect& r : rects_) {
        r.x += t.x;
        r.y += t.y;
    }
    return rects_;
}

}  // namespace window
