#include "media/video_file.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "media/rgba.hpp"

namespace video {

namespace {

constexpr int io_buffer_size = 64 * 1024;
constexpr int large_scale = 4;  // 1280x800 and up

std::string av_message(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The muxer writes through the tools' output, so that its rules (temporary file, devices
// straight through, errors named) hold for video as for every other file.
struct Io {
    output_file::Output* out = nullptr;
    std::string error;  // the first write error, with the path
};

int io_write(void* opaque, uint8_t* data, int size)
{
    auto* io = static_cast<Io*>(opaque);
    if (!io->error.empty() || !io->out->write(data, static_cast<std::size_t>(size), io->error)) {
        return AVERROR(EIO);
    }
    return size;
}

// Seeking, for a muxer that finishes its header at the end: only in a temporary file.
int64_t io_seek(void* opaque, int64_t offset, int whence)
{
    auto* io = static_cast<Io*>(opaque);
    if ((whence & AVSEEK_SIZE) != 0) {
        struct stat info {};
        return fstat(io->out->fd(), &info) == 0 ? info.st_size : AVERROR(errno);
    }
    const off_t at = lseek(io->out->fd(), offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

}  // namespace

bool kind_for(const std::string& path, Kind& kind)
{
    if (path == "-" || output_file::has_extension(path, ".mkv")) {
        kind = Kind::ffv1_mkv;
        return true;
    }
    if (output_file::has_extension(path, ".mp4")) {
        kind = Kind::h264_mp4;
        return true;
    }
    return false;
}

struct Encoder::State {
    Settings settings;
    Io io;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* rgb = nullptr;    // bgr0, the enlarged frame
    AVFrame* coded = nullptr;  // the encoder's pixel format (rgb itself when it takes bgr0)
    SwsContext* convert = nullptr;
    AVPacket* packet = nullptr;
    int64_t next_pts = 0;

    ~State()
    {
        sws_freeContext(convert);
        if (coded != rgb) {
            av_frame_free(&coded);
        }
        av_frame_free(&rgb);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format != nullptr) {
            if (format->pb != nullptr) {
                av_freep(&format->pb->buffer);
                avio_context_free(&format->pb);
            }
            avformat_free_context(format);
        }
    }

    std::string fail(const std::string& what, int code)
    {
        if (!io.error.empty()) {
            return io.error;  // the output's own message says more than the muxer's
        }
        return "cannot write " + io.out->name() + ": " + what + ": " + av_message(code);
    }

    // Sends one frame (nullptr: the end) and writes every packet the encoder has ready.
    bool encode(const AVFrame* frame, std::string& error)
    {
        int code = avcodec_send_frame(codec, frame);
        if (code < 0) {
            error = fail("encoding", code);
            return false;
        }
        for (;;) {
            code = avcodec_receive_packet(codec, packet);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
                return true;
            }
            if (code < 0) {
                error = fail("encoding", code);
                return false;
            }
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            code = av_interleaved_write_frame(format, packet);
            if (code < 0) {
                error = fail("writing", code);
                return false;
            }
        }
    }
};

Encoder::Encoder() = default;
Encoder::~Encoder() = default;

bool Encoder::open(output_file::Output& out, const Settings& settings, std::string& error)
{
    av_log_set_level(AV_LOG_ERROR);  // the libraries' statistics are not the tool's output
    s_ = std::make_unique<State>();
    State& s = *s_;
    s.settings = settings;
    s.io.out = &out;
    const bool mp4 = settings.kind == Kind::h264_mp4;
    const bool lossless = settings.crf < 0;

    int code =
        avformat_alloc_output_context2(&s.format, nullptr, mp4 ? "mp4" : "matroska", nullptr);
    if (code < 0) {
        error = s.fail("no muxer", code);
        return false;
    }
    const char* codec_name = mp4 ? (lossless ? "libx264rgb" : "libx264") : "ffv1";
    const AVCodec* codec = avcodec_find_encoder_by_name(codec_name);
    if (codec == nullptr) {
        error = "cannot write " + out.name() + ": this FFmpeg has no " + codec_name + " encoder";
        return false;
    }
    s.codec = avcodec_alloc_context3(codec);
    s.stream = avformat_new_stream(s.format, nullptr);
    s.packet = av_packet_alloc();
    if (s.codec == nullptr || s.stream == nullptr || s.packet == nullptr) {
        error = s.fail("setting up", AVERROR(ENOMEM));
        return false;
    }

    const AVRational period{static_cast<int>(rate_den), static_cast<int>(rate_num)};
    const AVRational rate{static_cast<int>(rate_num), static_cast<int>(rate_den)};
    const AVRational aspect{aspect_num, aspect_den};
    AVCodecContext* c = s.codec;
    c->width = model::screen_width * settings.scale;
    c->height = model::screen_height * settings.scale;
    c->time_base = period;
    c->framerate = rate;
    c->sample_aspect_ratio = aspect;
    c->pix_fmt = lossless ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_YUV420P;
    if (!lossless) {
        // The DAC's levels in full, tagged as the BT.601 matrix that the conversion uses.
        c->colorspace = AVCOL_SPC_SMPTE170M;
        c->color_primaries = AVCOL_PRI_SMPTE170M;
        c->color_trc = AVCOL_TRC_SMPTE170M;
        c->color_range = AVCOL_RANGE_MPEG;
    }
    if ((s.format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (mp4) {
        av_opt_set(c->priv_data, "preset", "medium", 0);
        if (settings.scale >= large_scale) {
            // Each of x264's frame threads holds frames of its own, as does its look-ahead: on
            // a 1280x800 frame or larger, one thread and a short look-ahead keep the memory to a
            // few frames' worth (at --scale 8 from 2 GB to a third of one) whatever the cores.
            c->thread_count = 1;
            av_opt_set_int(c->priv_data, "rc-lookahead", 10, 0);
        }
        if (lossless) {
            av_opt_set_int(c->priv_data, "qp", 0, 0);
        } else {
            // The High profile, which every browser and phone plays: the encoder refuses
            // settings that would need a higher one rather than quietly taking it.
            av_opt_set(c->priv_data, "profile", "high", 0);
            av_opt_set_double(c->priv_data, "crf", settings.crf, 0);
        }
    } else {
        c->level = 3;  // FFV1 version 3: slices (coded in parallel) and checksums
        c->thread_count = 0;
        c->slices = 4;
        av_opt_set_int(c->priv_data, "slicecrc", 1, 0);
    }
    code = avcodec_open2(c, codec, nullptr);
    if (code < 0) {
        error = s.fail("opening the encoder", code);
        return false;
    }
    code = avcodec_parameters_from_context(s.stream->codecpar, c);
    if (code < 0) {
        error = s.fail("setting up", code);
        return false;
    }
    s.stream->time_base = period;
    s.stream->avg_frame_rate = rate;
    s.stream->r_frame_rate = rate;
    s.stream->sample_aspect_ratio = aspect;

    auto* buffer = static_cast<uint8_t*>(av_malloc(io_buffer_size));
    s.format->pb = buffer == nullptr
                       ? nullptr
                       : avio_alloc_context(buffer, io_buffer_size, 1, &s.io, nullptr, io_write,
                                            out.seekable() ? io_seek : nullptr);
    if (s.format->pb == nullptr) {
        av_free(buffer);
        error = s.fail("setting up", AVERROR(ENOMEM));
        return false;
    }
    s.format->pb->seekable = out.seekable() ? AVIO_SEEKABLE_NORMAL : 0;
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    if (mp4 && !out.seekable()) {
        // A pipe or device cannot be rewritten to put the index in: fragments carry it instead.
        av_dict_set(&options, "movflags", "+frag_keyframe+empty_moov+default_base_moof", 0);
    }
    if (!mp4 && settings.plays_when_cut) {
        av_dict_set(&options, "cluster_time_limit", "1000", 0);
        s.format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    }
    code = avformat_write_header(s.format, &options);
    av_dict_free(&options);
    if (code < 0) {
        error = s.fail("writing the header", code);
        return false;
    }

    s.rgb = av_frame_alloc();
    if (s.rgb == nullptr) {
        error = s.fail("setting up", AVERROR(ENOMEM));
        return false;
    }
    s.rgb->format = AV_PIX_FMT_BGR0;
    s.rgb->width = c->width;
    s.rgb->height = c->height;
    code = av_frame_get_buffer(s.rgb, 0);
    if (code < 0) {
        error = s.fail("setting up", code);
        return false;
    }
    if (c->pix_fmt == AV_PIX_FMT_BGR0) {
        s.coded = s.rgb;
        return true;
    }
    s.coded = av_frame_alloc();
    if (s.coded == nullptr) {
        error = s.fail("setting up", AVERROR(ENOMEM));
        return false;
    }
    s.coded->format = c->pix_fmt;
    s.coded->width = c->width;
    s.coded->height = c->height;
    code = av_frame_get_buffer(s.coded, 0);
    s.convert =
        sws_getContext(c->width, c->height, AV_PIX_FMT_BGR0, c->width, c->height, c->pix_fmt,
                       SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (code < 0 || s.convert == nullptr) {
        error = s.fail("setting up the conversion", code < 0 ? code : AVERROR(EINVAL));
        return false;
    }
    return true;
}

bool Encoder::add(const media::PictureView& frame, std::string& error)
{
    State& s = *s_;
    int code = av_frame_make_writable(s.rgb);
    if (code < 0) {
        error = s.fail("encoding", code);
        return false;
    }
    // Each index through the palette to B, G, R, 0 bytes, each pixel repeated scale times across
    // and each row scale times down.
    const rgba::Table bgr0 = rgba::table(frame.dac, rgba::bgr0);
    const int scale = s.settings.scale;
    const uint8_t* pixels = frame.pixels;
    for (int y = 0; y < model::screen_height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(s.rgb->data[0] + s.rgb->linesize[0] * y * scale);
        const uint8_t* from = pixels + static_cast<std::size_t>(y) * model::screen_width;
        for (int x = 0; x < model::screen_width; ++x) {
            for (int k = 0; k < scale; ++k) {
                row[x * scale + k] = bgr0[from[x]];
            }
        }
        for (int k = 1; k < scale; ++k) {
            std::memcpy(s.rgb->data[0] + s.rgb->linesize[0] * (y * scale + k), row,
                        static_cast<std::size_t>(s.rgb->width) * 4);
        }
    }
    if (s.coded != s.rgb) {
        code = av_frame_make_writable(s.coded);
        if (code < 0) {
            error = s.fail("encoding", code);
            return false;
        }
        sws_scale(s.convert, s.rgb->data, s.rgb->linesize, 0, s.rgb->height, s.coded->data,
                  s.coded->linesize);
    }
    s.coded->pts = s.next_pts++;
    return s.encode(s.coded, error);
}

bool Encoder::finish(std::string& error)
{
    State& s = *s_;
    if (!s.encode(nullptr, error)) {
        return false;
    }
    const int code = av_write_trailer(s.format);
    if (code < 0) {
        error = s.fail("ending the file", code);
        return false;
    }
    avio_flush(s.format->pb);
    if (!s.io.error.empty()) {
        error = s.io.error;
        return false;
    }
    return true;
}

}  // namespace video
