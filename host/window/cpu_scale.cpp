#include "host/window/cpu_scale.hpp"

#include <algorithm>
#include <cstring>

#include "media/rgba.hpp"

namespace window {
namespace {

// Two pixels of 8-bit channels blended, `weight` 256ths of b, rounded to nearest, in two lanes
// of two channels each.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight)
{
    const uint32_t keep = 256 - weight;
    const uint32_t rb = ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight + 0x00800080u) >> 8;
    const uint32_t ag =
        ((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight + 0x00800080u;
    return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}

// Two rows of pixels blended byte by byte, the same rounding as blend(); bytes in 16-bit lanes,
// so that the compiler can do many at a time (a * keep + b * weight + 128 stays under 65536).
void blend_rows(const uint32_t* __restrict a, const uint32_t* __restrict b,
                uint32_t* __restrict out, std::size_t pixels, uint32_t weight)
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

}  // namespace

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
    for (const Tap& tap : fit_taps(source_width, layout.scale_x, t.w)) {
        if (!columns_.empty() && columns_.back().source == tap.source &&
            columns_.back().weight == tap.weight) {
            ++columns_.back().count;
        } else {
            columns_.push_back(Run{tap.source, tap.weight, 1});
        }
    }
    rows_ = fit_taps(source_height, layout.scale_y, t.h);
    for (Cached& c : cache_) {
        c.pixels.assign(static_cast<std::size_t>(t.w) + short_run, 0);  // room for a last store
    }
    ready_ = true;
    drawn_ = false;
}

const uint32_t* CpuScaler::line(int row, const uint8_t* indices, const Palette& palette)
{
    for (const Cached& c : cache_) {
        if (c.row == row) {
            return c.pixels.data();
        }
    }
    newest_ ^= 1;  // replaces the older of the two
    Cached& c = cache_[newest_];
    const uint8_t* src = indices + static_cast<std::size_t>(row) * source_width;
    uint32_t* const start = c.pixels.data();
    uint32_t* out = start;
    for (const Run& run : columns_) {
        uint32_t p = palette[src[run.source]];
        if (run.weight != 0) {
            p = blend(p, palette[src[run.source + 1]], run.weight);
        }
        if (run.count <= short_run) {
            // A whole short run in one store; the next run overwrites what lies beyond it.
            const uint32_t block[short_run] = {p, p, p, p, p, p, p, p};
            std::memcpy(out, block, sizeof block);
            out += run.count;
        } else {
            out = std::fill_n(out, run.count, p);
        }
    }
    c.row = row;
    return start;
}

CpuScaler::Rows CpuScaler::draw(const uint8_t* indices, const Palette& palette, uint8_t* image,
                                int pitch)
{
    const bool all = !drawn_ || std::memcmp(palette, shown_palette_, sizeof(Palette)) != 0;
    for (int j = 0; j < source_height; ++j) {
        const std::size_t at = static_cast<std::size_t>(j) * source_width;
        changed_[j] = all || std::memcmp(indices + at, shown_.data() + at, source_width) != 0;
        if (changed_[j]) {
            std::memcpy(shown_.data() + at, indices + at, source_width);
        }
    }
    std::memcpy(shown_palette_, palette, sizeof(Palette));
    drawn_ = true;

    const Rect& t = layout_.target;
    const std::size_t bytes = static_cast<std::size_t>(t.w) * sizeof(uint32_t);
    for (Cached& c : cache_) {
        c.row = -1;
    }
    Rows drawn{0, 0};
    for (int y = 0; y < t.h; ++y) {
        const Tap tap = rows_[static_cast<std::size_t>(y)];
        if (!changed_[tap.source] && (tap.weight == 0 || !changed_[tap.source + 1])) {
            continue;
        }
        if (drawn.first == drawn.end) {
            drawn.first = y;
        }
        drawn.end = y + 1;
        auto* out =
            reinterpret_cast<uint32_t*>(image + static_cast<std::ptrdiff_t>(t.y + y) * pitch) + t.x;
        if (tap.weight == 0) {
            std::memcpy(out, line(tap.source, indices, palette), bytes);
            continue;
        }
        const uint32_t* a = line(tap.source, indices, palette);
        const uint32_t* b = line(tap.source + 1, indices, palette);
        blend_rows(a, b, out, static_cast<std::size_t>(t.w), tap.weight);
    }
    return drawn;
}

}  // namespace window
