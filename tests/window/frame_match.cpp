// window-frame-match: checks a screenshot of the window program against the frames that the same
// demo displays headless. The picture must fill the largest 4:3 rectangle centred in the window
// (its edges rounded either way to whole pixels), with black bars around it, and the colour at
// the centre of each of its 320x200 scaled source pixels must be that pixel's palette colour
// (6-bit levels widened as (v << 2) | (v >> 4)), within the tolerance that the final linear fit
// allows, in one of the displayed frames 1 to N-1 (frame 0 is the black start-up frame). Along an
// axis where the picture is a whole multiple of the source, nothing is blended: every pixel of a
// scaled source pixel's row (or column) through its centre has that pixel's colour.
//   window-frame-match SHOT.xwd [--frames N] [--tolerance T] [--save SHOT.png]
// (--save also writes the screenshot as a PNG, to look at.) Prints "frame K" and exits 0 on a
// match; otherwise says why, writes SHOT.samples.png and
// SHOT.closest.png (the samples and the nearest frame), and exits 1. Exit 2: bad arguments or
// an unreadable screenshot.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/headless/headless.hpp"
#include "media/png_file.hpp"
#include "media/rgba.hpp"
#include "support/xwd.hpp"

namespace {

using xwd::Image;
using xwd::read_xwd;

struct Box {
    double x, y, w, h;
};

// The largest 4:3 rectangle centred in a width x height window.
Box picture_box(int width, int height)
{
    double w = width;
    double h = height;
    if (w * 3 > h * 4) {
        w = h * 4 / 3;
    } else {
        h = w * 3 / 4;
    }
    return Box{(width - w) / 2, (height - h) / 2, w, h};
}

struct Rect {
    int x, y, w, h;
    bool operator==(const Rect&) const = default;
};

// Sampled pixels that differ from the frame's colour by more than the tolerance in a component,
// counted up to `limit`.
std::size_t mismatches(const std::vector<uint8_t>& samples, const media::Picture& picture,
                       int tolerance, std::size_t limit)
{
    std::size_t misses = 0;
    for (std::size_t p = 0; p < model::frame_pixels && misses < limit; ++p) {
        const model::DacEntry& e = picture.dac[picture.pixels[p]];
        const uint8_t want[3] = {rgba::widen6(e.r), rgba::widen6(e.g), rgba::widen6(e.b)};
        for (int c = 0; c < 3; ++c) {
            if (std::abs(int{samples[p * 3 + c]} - int{want[c]}) > tolerance) {
                ++misses;
                break;
            }
        }
    }
    return misses;
}

// Along each axis where `r` is a whole multiple of the source, the screenshot's pixels that do
// not have their source pixel's colour, on the lines through the centres of the source pixels
// across that axis.
std::size_t blended_on_exact_axes(const Image& shot, const Rect& r, const media::Picture& picture,
                                  int tolerance)
{
    const auto differs = [&](int x, int y, int i, int j) {
        const uint8_t* p = &shot.rgb[(std::size_t(y) * shot.width + x) * 3];
        const model::DacEntry& e =
            picture.dac[picture.pixels[std::size_t(j) * model::screen_width + i]];
        const uint8_t want[3] = {rgba::widen6(e.r), rgba::widen6(e.g), rgba::widen6(e.b)};
        for (int c = 0; c < 3; ++c) {
            if (std::abs(int{p[c]} - int{want[c]}) > tolerance) {
                return true;
            }
        }
        return false;
    };
    const auto centre = [](int start, int length, int k, int count) {
        return start + (2 * k + 1) * length / (2 * count);
    };
    std::size_t blended = 0;
    if (r.h % model::screen_height == 0) {
        const int block = r.h / model::screen_height;
        for (int y = 0; y < r.h; ++y) {
            for (int i = 0; i < model::screen_width; ++i) {
                blended += differs(centre(r.x, r.w, i, model::screen_width), r.y + y, i, y / block);
            }
        }
    }
    if (r.w % model::screen_width == 0) {
        const int block = r.w / model::screen_width;
        for (int x = 0; x < r.w; ++x) {
            for (int j = 0; j < model::screen_height; ++j) {
                blended +=
                    differs(r.x + x, centre(r.y, r.h, j, model::screen_height), x / block, j);
            }
        }
    }
    return blended;
}

bool parse_int(const char* text, int low, int high, int& value)
{
    char* end = nullptr;
    const long v = text != nullptr ? std::strtol(text, &end, 10) : 0;
    if (text == nullptr || *text == '\0' || *end != '\0' || v < low || v > high) {
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string shot_path;
    std::string save_path;
    int frames = static_cast<int>(headless::cycle_frames);
    int tolerance = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" &&
            parse_int(i + 1 < argc ? argv[i + 1] : nullptr, 2, 100000, frames)) {
            ++i;
        } else if (arg == "--tolerance" &&
                   parse_int(i + 1 < argc ? argv[i + 1] : nullptr, 0, 255, tolerance)) {
            ++i;
        } else if (arg == "--save" && i + 1 < argc && argv[i + 1][0] != '\0') {
            save_path = argv[++i];
        } else if (shot_path.empty() && !arg.empty() && arg[0] != '-') {
            shot_path = arg;
        } else {
            shot_path.clear();
            break;
        }
    }
    if (shot_path.empty()) {
        std::fprintf(stderr,
                     "usage: window-frame-match SHOT.xwd [--frames N] [--tolerance T] "
                     "[--save SHOT.png]\n");
        return 2;
    }
    Image shot;
    std::string error;
    if (!read_xwd(shot_path, shot, error)) {
        std::fprintf(stderr, "window-frame-match: %s\n", error.c_str());
        return 2;
    }
    if (!save_path.empty() &&
        !media::write_rgb_png(save_path, shot.width, shot.height, shot.rgb, error)) {
        std::fprintf(stderr, "window-frame-match: %s\n", error.c_str());
        return 2;
    }
    const auto at = [&](int x, int y) { return &shot.rgb[(std::size_t(y) * shot.width + x) * 3]; };

    // Outside the picture (one pixel of slack for rounding), everything is black.
    const Box box = picture_box(shot.width, shot.height);
    long lit = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const bool inside =
                x >= box.x - 1 && x < box.x + box.w + 1 && y >= box.y - 1 && y < box.y + box.h + 1;
            const uint8_t* p = at(x, y);
            lit += !inside && (p[0] | p[1] | p[2]) != 0 ? 1 : 0;
        }
    }
    if (lit != 0) {
        std::printf("%ld pixels outside the %.1fx%.1f picture at (%.1f, %.1f) are not black\n", lit,
                    box.w, box.h, box.x, box.y);
        return 1;
    }

    const std::vector<media::Picture> shown = headless::run_keeping(static_cast<uint64_t>(frames));

    // The picture's corner and size may each be rounded either way to whole pixels.
    std::vector<Rect> rects;
    for (const int w : {static_cast<int>(std::floor(box.w)), static_cast<int>(std::ceil(box.w))}) {
        for (const int h :
             {static_cast<int>(std::floor(box.h)), static_cast<int>(std::ceil(box.h))}) {
            for (const int x : {(shot.width - w) / 2, (shot.width - w + 1) / 2}) {
                for (const int y : {(shot.height - h) / 2, (shot.height - h + 1) / 2}) {
                    const Rect r{x, y, w, h};
                    if (std::find(rects.begin(), rects.end(), r) == rects.end()) {
                        rects.push_back(r);
                    }
                }
            }
        }
    }

    std::vector<uint8_t> samples(model::frame_pixels * 3);
    std::vector<uint8_t> best_samples;
    std::size_t best = 1;
    std::size_t best_misses = model::frame_pixels + 1;
    std::string blurred;
    for (const Rect& r : rects) {
        // The screenshot's colour at the centre of every scaled source pixel.
        for (int j = 0; j < model::screen_height; ++j) {
            const int y = r.y + (2 * j + 1) * r.h / (2 * model::screen_height);
            for (int i = 0; i < model::screen_width; ++i) {
                const int x = r.x + (2 * i + 1) * r.w / (2 * model::screen_width);
                std::memcpy(&samples[(std::size_t(j) * model::screen_width + i) * 3], at(x, y), 3);
            }
        }
        for (std::size_t k = 1; k < shown.size(); ++k) {
            // (Counted to 1 at least: 0 would count nothing, after a match that was blurred.)
            const std::size_t misses =
                mismatches(samples, shown[k], tolerance, std::max<std::size_t>(best_misses, 1));
            if (misses < best_misses) {
                best = k;
                best_misses = misses;
                best_samples = samples;
            }
            if (misses != 0) {
                continue;
            }
            // The centres match; a picture blended where it should be sharp is a failure only if
            // no other rounding of the picture's place matches as well.
            const std::size_t blended = blended_on_exact_axes(shot, r, shown[k], tolerance);
            if (blended == 0) {
                std::printf("frame %zu (picture %dx%d at %d,%d)\n", k, r.w, r.h, r.x, r.y);
                return 0;
            }
            blurred = "frame " + std::to_string(k) + " (picture " + std::to_string(r.w) + "x" +
                      std::to_string(r.h) + "), but " + std::to_string(blended) +
                      " pixels are blended along an axis where the picture is a whole multiple "
                      "of the source";
            break;
        }
    }
    if (!blurred.empty()) {
        std::printf("%s\n", blurred.c_str());
        return 1;
    }
    samples = best_samples;

    std::printf(
        "no displayed frame matches: the closest, frame %zu, differs at %zu of 64000 "
        "pixels (tolerance %d); see %s.samples.png and %s.closest.png\n",
        best, best_misses, tolerance, shot_path.c_str(), shot_path.c_str());
    std::vector<uint8_t> closest(model::frame_pixels * 3);
    if (best < shown.size()) {
        for (std::size_t p = 0; p < model::frame_pixels; ++p) {
            const model::DacEntry& e = shown[best].dac[shown[best].pixels[p]];
            closest[p * 3] = rgba::widen6(e.r);
            closest[p * 3 + 1] = rgba::widen6(e.g);
            closest[p * 3 + 2] = rgba::widen6(e.b);
        }
    }
    media::write_rgb_png(shot_path + ".samples.png", model::screen_width, model::screen_height,
                         samples, error);
    media::write_rgb_png(shot_path + ".closest.png", model::screen_width, model::screen_height,
                         closest, error);
    return 1;
}
