// window-saved-match: checks what the window's host keys saved against the frames that the same
// demo displays headless.
//   window-saved-match PICTURE.png     an 8-bit indexed 320x200 PNG whose indices are those of
//                                      a displayed frame and whose palette is that frame's,
//                                      widened as (v << 2) | (v >> 4); prints "frame K"
//   window-saved-match VIDEO.mkv N     FFV1 in Matroska, N frames at 125875/1796 a second with
//                                      5:6 pixels, each one pixel for pixel a displayed
//                                      frame, in the order the demo shows them: each the same as
//                                      the one before or one of the next two in the cycle (a late
//                                      wake-up may hide a pass), the picture moving on; prints
//                                      "N frames from frame K"
//   window-saved-match VIDEO.mkv any   the same for a video of any number of frames, at least one
//                                      (a recording cut off where it was killed)
// Exit status 0 on a match, 1 with what differs, 2 for bad arguments or an unreadable file.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/headless/headless.hpp"
#include "media/frame_hash.hpp"
#include "media/png_file.hpp"
#include "media/rgba.hpp"
#include "media/video_file.hpp"

#include "support/video_reader.hpp"

namespace {

using Pixels = std::vector<uint8_t>;

// Frames 0 to 360 (the black start-up frame and one whole cycle) as R, G, B bytes with the
// widened palette.
std::vector<Pixels> cycle_rgb()
{
    std::vector<Pixels> frames;
    const std::vector<media::Picture> shown = headless::run_keeping();
    for (std::size_t k = 0; k < shown.size(); ++k) {
        Pixels rgb(3 * model::frame_pixels);
        for (std::size_t i = 0; i < model::frame_pixels; ++i) {
            const model::DacEntry& e = shown[k].dac[shown[k].pixels[i]];
            rgb[3 * i] = rgba::widen6(e.r);
            rgb[3 * i + 1] = rgba::widen6(e.g);
            rgb[3 * i + 2] = rgba::widen6(e.b);
        }
        frames.push_back(std::move(rgb));
    }
    return frames;
}

int check_picture(const std::string& path)
{
    media::IndexedImage image;
    std::string error;
    if (!media::read_indexed_png(path, image, error)) {
        std::printf("%s\n", error.c_str());
        return 1;
    }
    if (image.width != model::screen_width || image.height != model::screen_height ||
        image.palette_size != 256) {
        std::printf("%s is %dx%d with %d colours, want 320x200 with 256\n", path.c_str(),
                    image.width, image.height, image.palette_size);
        return 1;
    }
    const std::vector<media::Picture> shown = headless::run_keeping();
    for (std::size_t k = 0; k < shown.size(); ++k) {
        bool same = shown[k].pixels == image.pixels;
        for (std::size_t i = 0; same && i < 256; ++i) {
            const model::DacEntry& e = shown[k].dac[i];
            same = image.palette[3 * i] == rgba::widen6(e.r) &&
                   image.palette[3 * i + 1] == rgba::widen6(e.g) &&
                   image.palette[3 * i + 2] == rgba::widen6(e.b);
        }
        if (same) {
            std::printf("frame %zu\n", k);
            return 0;
        }
    }
    std::printf("%s is none of the displayed frames\n", path.c_str());
    return 1;
}

int check_video(const std::string& path, std::size_t want_frames)
{
    testing_support::DecodedVideo video;
    std::string error;
    if (!testing_support::decode_video(path, video, error)) {
        std::printf("%s\n", error.c_str());
        return 1;
    }
    const AVRational aspect{video::aspect_num, video::aspect_den};
    if (video.codec != "ffv1" || av_cmp_q(video.aspect, aspect) != 0) {
        std::printf("%s is %s with %d:%d pixels, want ffv1 with 5:6\n", path.c_str(),
                    video.codec.c_str(), video.aspect.num, video.aspect.den);
        return 1;
    }
    // Matroska keeps whole milliseconds: each frame within half of one of its exact time.
    const double period = static_cast<double>(video::rate_den) / video::rate_num;
    for (std::size_t i = 0; i < video.seconds.size(); ++i) {
        if (std::abs(video.seconds[i] - video.seconds[0] - static_cast<double>(i) * period) >
            0.0005) {
            std::printf("frame %zu of %s is at %.4f s, want %.4f s\n", i, path.c_str(),
                        video.seconds[i] - video.seconds[0], static_cast<double>(i) * period);
            return 1;
        }
    }
    if (video.rgb.empty() || (want_frames != 0 && video.rgb.size() != want_frames)) {
        std::printf("%s holds %zu frames, want %zu\n", path.c_str(), video.rgb.size(), want_frames);
        return 1;
    }
    const std::vector<Pixels> cycle = cycle_rgb();
    std::map<std::string, std::size_t> place;  // the picture's hash -> its place in the cycle
    const auto hash = [](const Pixels& rgb) { return media::sha256_hex(rgb.data(), rgb.size()); };
    for (std::size_t k = 0; k < cycle.size(); ++k) {
        place.emplace(hash(cycle[k]), k);
    }
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t moves = 0;
    for (std::size_t i = 0; i < video.rgb.size(); ++i) {
        const auto found = place.find(hash(video.rgb[i]));
        if (found == place.end()) {
            std::printf("frame %zu of %s is none of the displayed frames\n", i, path.c_str());
            return 1;
        }
        // Frame 360 is followed by frame 1, which shows the same as frame 361.
        const std::size_t step =
            (found->second + headless::cycle_passes - last) % headless::cycle_passes;
        if (i == 0) {
            first = found->second;
        } else if (step > 2) {
            std::printf("frame %zu of %s jumps %zu passes ahead of the one before\n", i,
                        path.c_str(), step);
            return 1;
        }
        moves += i > 0 && step != 0 ? 1 : 0;
        last = found->second;
    }
    if (video.rgb.size() > 1 && moves == 0) {
        std::printf("%s shows one picture throughout\n", path.c_str());
        return 1;
    }
    std::printf("%zu frames from frame %zu\n", video.rgb.size(), first);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string path = argc >= 2 ? argv[1] : "";
    char* end = nullptr;
    const bool any = argc == 3 && std::strcmp(argv[2], "any") == 0;
    const unsigned long frames = argc == 3 && !any ? std::strtoul(argv[2], &end, 10) : 0;
    if (argc == 2 && path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) {
        return check_picture(path);
    }
    if (argc == 3 && path.size() > 4 && path.compare(path.size() - 4, 4, ".mkv") == 0 &&
        (any || (*end == '\0' && frames > 0))) {
        return check_video(path, frames);
    }
    std::fprintf(stderr, "usage: window-saved-match PICTURE.png | VIDEO.mkv FRAMES|any\n");
    return 2;
}
