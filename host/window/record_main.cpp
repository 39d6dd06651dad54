// PROGRAM-record: the window's recorder. The window program starts it when a recording begins
// and sends it every frame on standard input; it writes them as demo-capture --video writes an
// .mkv (FFV1, lossless, at the adapter's exact rate), so the window itself never loads FFmpeg's
// libraries and never waits for the encoder.
//   PROGRAM-record PATH < STREAM
// PATH is the file the window made for the recording; it is written in place, in clusters of at
// most a second each put out as it closes, so that even a recorder killed outright leaves a file
// that plays up to its last cluster. The stream (recording.hpp) ends with an end mark. Whatever
// else ends it (the window killed, its X server gone, its terminal closed, SIGTERM to the
// recorder), the recorder ends the file with every frame that came whole and says how many; a
// stream that brought no frame leaves no file. Terminal signals (SIGINT, SIGQUIT, SIGHUP) are
// ignored: the window ends the recording. Exit status 0 when the file holds what came, 1 with
// the reason on standard error.
#include <unistd.h>

#include <cerrno>
#include <csignal>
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

volatile std::sig_atomic_t terminated = 0;

extern "C" void on_terminate(int)
{
    terminated = 1;
}

void set_signals()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int signal : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE}) {
        sigaction(signal, &ignore, nullptr);
    }
    struct sigaction end {};
    end.sa_handler = on_terminate;
    sigemptyset(&end.sa_mask);  // no SA_RESTART: the read in progress returns
    sigaction(SIGTERM, &end, nullptr);
    // The window starts the recorder with these blocked until now; one that came meanwhile is
    // taken (or dropped) here.
    sigset_t taken;
    sigemptyset(&taken);
    for (const int signal : window::recording::recorder_signals) {
        sigaddset(&taken, signal);
    }
    sigprocmask(SIG_UNBLOCK, &taken, nullptr);
}

enum class Read : uint8_t { whole, ended, cut };

// Reads exactly `size` bytes: ended when the stream ends (or SIGTERM comes) before the first,
// cut when it ends within them.
Read read_all(uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size && terminated == 0) {
        const ssize_t n = read(STDIN_FILENO, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    return done == size ? Read::whole : done == 0 ? Read::ended : Read::cut;
}

int fail(const std::string& why)
{
    std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
    return 1;
}

const char* usage =
    "usage: %s PATH < FRAMES (the window program runs it when Ctrl+F6 starts a\n"
    "recording: it writes the frames sent on standard input to PATH)\n";

}  // namespace

int main(int argc, char** argv)
{
    descriptors::Closed closed;
    if (!descriptors::open_standard(closed)) {
        return fail("cannot open /dev/null for a closed standard descriptor");
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf(usage, name.c_str());
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", name.c_str(), DEMO_VERSION);
            return 0;
        }
    }
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, usage, name.c_str());
        return 2;
    }
    set_signals();
    const std::string path = argv[1];
    const std::string shown = output_file::quoted(path);
    output_file::Output out;
    video::Encoder encoder;
    video::Settings settings;
    settings.kind = video::Kind::ffv1_mkv;
    settings.plays_when_cut = true;
    std::string error;
    if (!out.open_in_place(path, error)) {
        return fail(error);
    }
    // Nothing to keep: the name the window made goes too.
    const auto nothing = [&](const std::string& why) {
        out.commit(error);
        unlink(path.c_str());
        return fail(why + "; no file was written");
    };
    if (!encoder.open(out, settings, error)) {
        return nothing(error);
    }
    std::vector<uint8_t> record(window::recording::frame_bytes);
    model::DacEntry dac[256];
    uint64_t number = 0;
    std::string why;  // what ended the stream, when it was not the end mark
    bool damaged = false;
    for (;;) {
        uint8_t tag = 0;
        const Read got = read_all(&tag, 1);
        if (got != Read::whole) {
            why = terminated != 0 ? "the recorder was sent SIGTERM"
                                  : "the window's stream ended early";
            break;
        }
        if (tag == window::recording::end_tag) {
            break;
        }
        if (tag != window::recording::frame_tag) {
            why = "the window's stream is damaged";
            damaged = true;
            break;
        }
        const Read frame_read = read_all(record.data(), record.size());
        if (frame_read != Read::whole) {
            why = terminated != 0 ? "the recorder was sent SIGTERM"
                                  : "the window's stream ended in a frame";
            break;
        }
        media::unpack_dac(record.data(), dac);
        if (!encoder.add(media::PictureView(record.data() + media::dac_bytes, dac), error)) {
            return fail(error.append(" (")
                            .append(std::to_string(number))
                            .append(" frames are in ")
                            .append(shown)
                            .append(")"));
        }
        ++number;
    }
    if (number == 0) {
        return nothing(why.empty() ? "the window's stream held no frame" : why);
    }
    if (!encoder.finish(error) || !out.commit(error)) {
        return fail(error);
    }
    if (!why.empty()) {
        std::fprintf(stderr, "%s: %s; %s holds the %llu frames that came\n", name.c_str(),
                     why.c_str(), shown.c_str(), static_cast<unsigned long long>(number));
        return damaged ? 1 : 0;
    }
    return 0;
}
