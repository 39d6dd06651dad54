// A video file decoded again with FFmpeg's libraries, every frame as R, G, B bytes: how the suites
// and the window's checker read back what demo-capture --video and a recording wrote. The program
// links FFmpeg's libavformat, libavcodec, libavutil and libswscale.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct DecodedVideo {
    std::string codec;
    int width = 0;
    int height = 0;
    AVRational aspect{0, 1};      // of a pixel, from the stream or else its codec parameters
    AVRational rate{0, 1};        // the stream's average frame rate
    std::vector<double> seconds;  // each frame's time
    std::vector<std::vector<uint8_t>> rgb;  // each frame as R, G, B bytes
};

// Decodes every frame of the file's best video stream; false with `error` when the file cannot be
// opened or holds no video that FFmpeg decodes.
inline bool decode_video(const std::string& path, DecodedVideo& out, std::string& error)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        error = "cannot open " + path + " as a video";
        avformat_close_input(&format);
        return false;
    }
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec =
        index >= 0 ? avcodec_find_decoder(format->streams[index]->codecpar->codec_id) : nullptr;
    if (codec == nullptr) {
        error = "no video stream that FFmpeg decodes in " + path;
        avformat_close_input(&format);
        return false;
    }
    const AVStream* stream = format->streams[index];
    out.codec = codec->name;
    out.width = stream->codecpar->width;
    out.height = stream->codecpar->height;
    out.aspect = stream->sample_aspect_ratio.num != 0 ? stream->sample_aspect_ratio
                                                      : stream->codecpar->sample_aspect_ratio;
    out.rate = stream->avg_frame_rate;

    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, stream->codecpar);
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* convert = nullptr;
    const auto receive = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            convert = sws_getCachedContext(convert, frame->width, frame->height,
                                           static_cast<AVPixelFormat>(frame->format), frame->width,
                                           frame->height, AV_PIX_FMT_RGB24,
                                           SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
            std::vector<uint8_t> rgb(3 * static_cast<std::size_t>(frame->width) * frame->height);
            uint8_t* planes[4] = {rgb.data()};
            int strides[4] = {3 * frame->width};
            sws_scale(convert, frame->data, frame->linesize, 0, frame->height, planes, strides);
            out.rgb.push_back(std::move(rgb));
            out.seconds.push_back(static_cast<double>(frame->best_effort_timestamp) *
                                  av_q2d(stream->time_base));
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(context, packet);
            receive();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(context, nullptr);
    receive();
    sws_freeContext(convert);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return true;
}

}  // namespace testing_support
