// demo-capture --video decoded again with FFmpeg's libraries: the frame count, the adapter's
// exact rate, the 5:6 sample aspect and the size; for the lossless forms every pixel of every
// frame against the frames of one cycle (whose indices are the goldens), for the lossy form a
// small mean error per frame.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/headless/headless.hpp"
#include "support/capture_tool.hpp"
#include "support/data.hpp"
#include "support/palette.hpp"
#include "support/temp_folder.hpp"
#include "tools/frame_hash.hpp"

namespace {

using headless::cycle_frames;
using testing_support::golden_hashes;
using testing_support::widened;

// Frames 0 to 360 as B, G, R bytes, palette levels widened as (v << 2) | (v >> 4).
std::vector<std::vector<uint8_t>> cycle_bgr()
{
    std::map<std::string, std::string> goldens = golden_hashes();
    std::vector<std::vector<uint8_t>> frames;
    headless::Script script = headless::stop_after(cycle_frames);
    script.on_frame = [&](const model::Frame& f) {
        EXPECT_EQ(frame_io::sha256_hex(f.pixels(), model::frame_pixels),
                  goldens[std::to_string(f.number)]);
        std::vector<uint8_t> bgr(3 * model::frame_pixels);
        for (std::size_t i = 0; i < model::frame_pixels; ++i) {
            const model::DacEntry& e = f.dac[f.pixels()[i]];
            bgr[3 * i] = widened(e.b);
            bgr[3 * i + 1] = widened(e.g);
            bgr[3 * i + 2] = widened(e.r);
        }
        frames.push_back(std::move(bgr));
    };
    headless::run(script);
    return frames;
}

struct Decoded {
    int width = 0, height = 0;
    AVRational aspect{0, 1}, rate{0, 1};
    std::vector<double> seconds;            // each frame's time
    std::vector<std::vector<uint8_t>> bgr;  // each frame as B, G, R bytes
    std::string codec;
};

// Decodes every frame of the file and converts it to BGR24.
bool decode(const std::string& path, Decoded& out, std::string& error)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        error = "cannot open " + path;
        return false;
    }
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        avformat_close_input(&format);
        error = "no video stream in " + path;
        return false;
    }
    AVStream* stream = format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, stream->codecpar);
    avcodec_open2(context, codec, nullptr);
    out.codec = codec->name;
    out.width = stream->codecpar->width;
    out.height = stream->codecpar->height;
    out.aspect = stream->sample_aspect_ratio.num != 0 ? stream->sample_aspect_ratio
                                                      : stream->codecpar->sample_aspect_ratio;
    out.rate = stream->avg_frame_rate;

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* convert = nullptr;
    const auto take = [&]() {
        while (avcodec_receive_frame(context, frame) == 0) {
            convert = sws_getCachedContext(convert, frame->width, frame->height,
                                           static_cast<AVPixelFormat>(frame->format), frame->width,
                                           frame->height, AV_PIX_FMT_BGR24,
                                           SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
            std::vector<uint8_t> bgr(3 * static_cast<std::size_t>(frame->width) * frame->height);
            uint8_t* planes[4] = {bgr.data()};
            int strides[4] = {3 * frame->width};
            sws_scale(convert, frame->data, frame->linesize, 0, frame->height, planes, strides);
            out.bgr.push_back(std::move(bgr));
            out.seconds.push_back(static_cast<double>(frame->best_effort_timestamp) *
                                  av_q2d(stream->time_base));
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(context, packet);
            take();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(context, nullptr);
    take();
    sws_freeContext(convert);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return true;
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
    const std::vector<std::vector<uint8_t>> expected = cycle_bgr();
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
        Decoded d;
        std::string error;
        ASSERT_TRUE(decode(path, d, error)) << error;
        std::filesystem::remove(path);

        EXPECT_EQ(d.codec, c.codec);
        EXPECT_EQ(d.width, 320 * c.scale);
        EXPECT_EQ(d.height, 200 * c.scale);
        EXPECT_EQ(d.aspect.num * 6, d.aspect.den * 5) << d.aspect.num << ":" << d.aspect.den;
        ASSERT_EQ(d.bgr.size(), static_cast<std::size_t>(cycle_frames));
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
            const std::vector<uint8_t>& got = d.bgr[k];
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
