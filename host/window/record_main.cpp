// PROGRAM-record: the window's recorder. The window program starts it when a recording begins
// and sends it every frame on standard input; it writes them as demo-capture --video writes an
// .mkv (FFV1, lossless, at the adapter's exact rate), through the tools' safe output, so the
// window itself never loads FFmpeg's libraries and never waits for the encoder.
//   PROGRAM-record PATH < STREAM
// The stream (recording.hpp) ends with an end mark; a stream cut short (the window killed)
// leaves no file. Exit status 0 when the file is in place, 1 with the reason on standard error.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/descriptors.hpp"
#include "host/window/recording.hpp"
#include "media/output_file.hpp"
#include "media/video_file.hpp"

namespace {

const std::string name = std::string(DEMO_PROGRAM) + "-record";

// Reads exactly `size` bytes; false at the end of the stream or on an error.
bool read_all(uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = read(STDIN_FILENO, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

int fail(const std::string& why)
{
    std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    descriptors::Closed closed;
    if (!descriptors::open_standard(closed)) {
        return fail("cannot open /dev/null for a closed standard descriptor");
    }
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: %s PATH < FRAMES (the window program runs it)\n",
                     name.c_str());
        return 2;
    }
    output_file::Output out;
    video::Encoder encoder;
    video::Settings settings;
    settings.kind = video::Kind::ffv1_mkv;
    std::string error;
    if (!out.open(argv[1], error) || !encoder.open(out, settings, error)) {
        return fail(error);
    }
    std::vector<uint8_t> record(window::recording::frame_bytes);
    model::DacEntry dac[256];
    for (;;) {
        uint8_t tag = 0;
        if (!read_all(&tag, 1)) {
            return fail("the window's stream ended early; no file was written");
        }
        if (tag == window::recording::end_tag) {
            break;
        }
        if (tag != window::recording::frame_tag || !read_all(record.data(), record.size())) {
            return fail("the window's stream is damaged; no file was written");
        }
        media::unpack_dac(record.data(), dac);
        if (!encoder.add(media::PictureView(record.data() + media::dac_bytes, dac), error)) {
            return fail(error);
        }
    }
    if (!encoder.finish(error) || !out.commit(error)) {
        return fail(error);
    }
    return 0;
}
