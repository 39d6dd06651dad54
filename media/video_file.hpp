// Video files of the displayed frames through FFmpeg's libraries: every frame at the adapter's
// exact rate (dot clock / dots per frame as a rational time base), the 5:6 pixel shape as the
// sample aspect ratio so that players show 4:3, and an optional whole-number nearest enlargement.
#pragma once

#include <cstdint>
#include <memory>
#include <numeric>
#include <string>

#include "machine/model/pc.hpp"
#include "media/output_file.hpp"
#include "media/picture.hpp"

namespace video {

// Frames per second as a fraction: 25,175,000 / 359,200 = 125875 / 1796.
inline constexpr uint64_t rate_num =
    model::dot_clock_hz / std::gcd(model::dot_clock_hz, model::dots_per_frame);
inline constexpr uint64_t rate_den =
    model::dots_per_frame / std::gcd(model::dot_clock_hz, model::dots_per_frame);
// A 320x200 picture shown at 4:3 has pixels 5 wide to 6 high.
inline constexpr int aspect_num = 5;
inline constexpr int aspect_den = 6;

inline constexpr int max_scale = 8;
// A constant rate factor of 0 is lossless, which only the High 4:4:4 profile codes and
// browsers and phones do not play: the lossy range starts at 1.
inline constexpr int min_crf = 1;
inline constexpr int max_crf = 51;

enum class Kind {
    ffv1_mkv,  // .mkv: FFV1, lossless RGB
    h264_mp4,  // .mp4: H.264, lossless RGB, or with a crf the widely playable yuv420p
};

// The encoding a path asks for by its extension; "-" is Matroska. False for any other extension.
bool kind_for(const std::string& path, Kind& kind);

struct Settings {
    Kind kind = Kind::ffv1_mkv;
    int scale = 1;  // each pixel becomes scale x scale pixels
    int crf = -1;   // H.264 constant rate factor, min_crf to max_crf; -1: lossless
    // Matroska written so that a file cut off (its writer killed) plays up to its last second:
    // clusters of at most that, each put out whole as it closes.
    bool plays_when_cut = false;
};

class Encoder {
public:
    Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    ~Encoder();

    // Starts a video on an opened output. On failure returns false with a message naming it.
    bool open(output_file::Output& out, const Settings& settings, std::string& error);
    // Adds one 320x200 picture (its pixels through its palette).
    bool add(const media::PictureView& frame, std::string& error);
    // Flushes the encoder and ends the file (the output still needs its commit).
    bool finish(std::string& error);

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace video
