// demo-capture --video decoded again with FFmpeg's libraries: the frame count, the adapter's
// exact rate, the 5:6 sample aspect and the size; for the lossless forms every pixel of every
// frame against the frames of one cycle (whose indices are the goldens), for the lossy form a
// small mean error per frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/headless/headless.hpp"
#include "media/frame_hash.hpp"
#include "support/capture_tool.hpp"
#include "support/data.hpp"
#include "support/palette.hpp"
#include "support/temp_folder.hpp"
#include "support/video_reader.hpp"

namespace {

using headless::cycle_frames;
using testing_support::golden_hashes;
using testing_support::widened;

// Frames 0 to 360 as R, G, B bytes, palette levels widened as (v << 2) | (v >> 4).
std::vector<std::vector<uint8_t>> cycle_rgb()
{
    std::map<std::string, std::string> goldens = golden_hashes();
    std::vector<std::vector<uint8_t>> frames;
    headless::Script script = headless::stop_after(cycle_frames);
    script.on_frame = [&](const model::Frame& f) {
        EXPECT_EQ(media::sha256_hex(f.pixels(), model::frame_pixels),
                  goldens[std::to_string(f.number)]);
        std::vector<uint8_t> rgb(3 * model::frame_pixels);
        for (std::size_t i = 0; i < model::frame_pixels; ++i) {
            const model::DacEntry& e = f.dac[f.pixels()[i]];
            rgb[3 * i] = widened(e.r);
            rgb[3 * i + 1] = widened(e.g);
            rgb[3 * i + 2] = widened(e.b);
        }
        frames.push_back(std::move(rgb));
    };
    headless::run(script);
    return frames;
}

struct Case {
    const char* name;
    const char* file;  // in the test's folder; "-": standard output, redirected to stdout.mkv
    std::vector<std::string> options;  // after --video PATH
    const char* codec;
    bool lossless;
    int scale;
    double max_time_error;  // seconds: Matroska keeps whole milliseconds
};

}  // namespace

TEST(CaptureVideo, DecodesToEveryFrameAtTheAdaptersRate)
{
    const Case cases[] = {
        {"FFV1 in Matroska", "cycle.mkv", {}, "ffv1", true, 1, 0.0005},
        {"lossless H.264 in MP4", "cycle.mp4", {}, "h264", true, 1, 1e-9},
        {"FFV1 enlarged", "big.mkv", {"--scale", "2"}, "ffv1", true, 2, 0.0005},
        {"H.264 yuv420p", "crf.mp4", {"--crf", "18", "--scale", "2"}, "h264", false, 2, 1e-9},
        {"standard output", "-", {}, "ffv1", true, 1, 0.0005},
    };
    const testing_support::TempFolder folder;
    const std::vector<std::vector<uint8_t>> expected = cycle_rgb();
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(cycle_frames));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool to_stdout = std::string(c.file) == "-";
        const std::string path = folder / (to_stdout ? "stdout.mkv" : c.file);
        std::vector<std::string> arguments = {"--frames", std::to_string(cycle_frames), "--video",
                                              to_stdout ? "-" : path};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const testing_support::CaptureRun run = testing_support::run_capture(
            arguments, to_stdout ? path : folder / "out", folder / "err");
        ASSERT_EQ(run.status, 0) << run.err;
        if (to_stdout) {
            // The banner goes to standard error, so that standard output holds only the video.
            EXPECT_EQ(run.err, testing_support::banner());
        }
        testing_support::DecodedVideo d;
        std::string error;
        ASSERT_TRUE(testing_support::decode_video(path, d, error)) << error;
        std::filesystem::remove(path);

        EXPECT_EQ(d.codec, c.codec);
        EXPECT_EQ(d.width, 320 * c.scale);
        EXPECT_EQ(d.height, 200 * c.scale);
        EXPECT_EQ(d.aspect.num * 6, d.aspect.den * 5) << d.aspect.num << ":" << d.aspect.den;
        ASSERT_EQ(d.rgb.size(), static_cast<std::size_t>(cycle_frames));
        // 25,175,000 dots a second, 800 x 449 dots a frame.
        const double period = 800.0 * 449.0 / 25'175'000.0;
        if (c.max_time_error < 1e-6) {
            EXPECT_EQ(d.rate.num, 125875);
            EXPECT_EQ(d.rate.den, 1796);
        }
        EXPECT_NEAR(av_q2d(d.rate), 1.0 / period, 1e-4);
        for (uint64_t k = 0; k < cycle_frames; ++k) {
            ASSERT_NEAR(d.seconds[k], k * period, c.max_time_error) << "frame " << k;
        }

        const int w = d.width;
        for (uint64_t k = 0; k < cycle_frames; ++k) {
            const std::vector<uint8_t>& want = expected[k];
            const std::vector<uint8_t>& got = d.rgb[k];
            long error_sum = 0;
            int wrong = 0;
            for (int y = 0; y < d.height; ++y) {
                for (int x = 0; x < w; ++x) {
                    const std::size_t at =
                        3 * (static_cast<std::size_t>(y / c.scale) * 320 + x / c.scale);
                    for (int b = 0; b < 3; ++b) {
                        const int diff = std::abs(
                            got[3 * (static_cast<std::size_t>(y) * w + x) + b] - want[at + b]);
                        error_sum += diff;
                        wrong += diff != 0 ? 1 : 0;
                    }
                }
            }
            if (c.lossless) {
                ASSERT_EQ(wrong, 0) << "frame " << k << " differs in " << wrong << " samples";
            } else {
                const double mean = static_cast<double>(error_sum) / (3.0 * w * d.height);
                ASSERT_LT(mean, 3.0) << "frame " << k;
            }
        }
    }
}
