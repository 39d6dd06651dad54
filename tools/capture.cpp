// demo-capture: runs the demo headless and keeps what it showed: frame hashes, PNGs of chosen
// frames, both pages of video memory, an animated GIF, a video of every frame.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/bios_keys.hpp"
#include "host/descriptors.hpp"
#include "host/headless/headless.hpp"
#include "tools/args.hpp"
#include "tools/frame_io.hpp"
#include "tools/progress.hpp"
#include "tools/video_file.hpp"

namespace {

constexpr uint64_t default_frames = headless::cycle_frames;
static_assert(default_frames == 361, "the usage text names the default");
constexpr uint64_t max_frames = 100'000'000;
constexpr uint64_t max_anim_frames = 7'201;  // about 100 s of animation held in memory
constexpr uint16_t stop_key = bios_keys::space;

std::string usage_text()
{
    const auto str = [](uint64_t n) { return std::to_string(n); };
    return std::string() +
           "usage: demo-capture [--frames N] [--hash] [--png K PATH]... [--vram K PATH]...\n"
           "                    [--anim PATH] [--video PATH [--scale N] [--crf Q]]\n"
           "\n"
           "Runs the demo on the software PC with a virtual clock until N frames have been "
           "displayed\n"
           "(frames 0 to N-1; frame 0 is the black start-up frame, frame k shows the page drawn "
           "in\n"
           "pass k-1), then presses a key so that the demo ends as it always does.\n"
           "\n"
           "  --frames N     frames to display, 1 to " +
           str(max_frames) + " (default " + str(default_frames) +
           ": one whole cycle)\n"
           "  --hash         print 'K HEX' per frame, HEX the sha256 of its 64,000 palette "
           "indices\n"
           "  --png K PATH   write frame K as an 8-bit indexed PNG (may be given several times)\n"
           "  --vram K PATH  write both pages of video memory as they stand at frame K's retrace "
           "as\n"
           "                 one 320x400 8-bit indexed PNG with frame K's palette: page 0x0000 in\n"
           "                 rows 0-199 above page 0x4000 in rows 200-399, each in screen layout\n"
           "                 (may be given several times)\n"
           "  --anim PATH    write frames 1 to N-1 as a looping animated GIF at the demo's speed\n"
           "                 (every second frame, each shown for two retrace periods); N up to " +
           str(max_anim_frames) +
           "\n"
           "  --video PATH   write frames 0 to N-1 as a video at the adapter's exact " +
           str(video::rate_num) + "/" + str(video::rate_den) +
           "\n"
           "                 (70.086) frames a second, with " +
           str(video::aspect_num) + ":" + str(video::aspect_den) +
           " pixels so that players show 4:3:\n"
           "                 PATH.mkv (or -) FFV1, lossless; PATH.mp4 H.264, lossless RGB\n"
           "  --scale N      enlarge the video N times, nearest pixel, 1 to " +
           str(video::max_scale) +
           " (default 1)\n"
           "  --crf Q        .mp4 only: lossy H.264 in yuv420p, which plays everywhere, at "
           "constant\n"
           "                 rate factor Q, 0 (best) to " +
           str(video::max_crf) +
           " (smallest); 18 looks lossless\n"
           "  --help         show this text\n"
           "\n"
           "PATH - is standard output (for one output, not with --hash); the demo's console text "
           "then\n"
           "goes to standard error. A file is written beside its path and renamed into place when\n"
           "complete; a symlink's target is replaced; a device or FIFO is written straight "
           "through.\n"
           "Palette levels are widened from 6 to 8 bits as (v << 2) | (v >> 4). On a terminal, a\n"
           "progress line on standard error shows frames done, frames per second and resident "
           "size.\n"
           "Exit status: 0 on success, 1 when an output cannot be written (nothing partial is "
           "left\n"
           "behind), 2 for bad arguments, 128 + N when ended by signal N (Ctrl+C: 130; nothing\n"
           "is written).\n";
}

struct Options {
    uint64_t frames = default_frames;
    bool hash = false;
    std::map<uint64_t, std::vector<std::string>> pngs;   // frame -> paths
    std::map<uint64_t, std::vector<std::string>> vrams;  // frame -> paths
    std::string anim;
    std::string video;
    video::Settings video_settings;
    bool scale_given = false;
    bool crf_given = false;
};

// Reads the command line into `options`; false with the parser's message kept.
bool parse(args::Parser& p, Options& options, bool& help)
{
    while (p.more()) {
        const std::string flag = p.next();
        uint64_t k = 0;
        if (flag == "--help" || flag == "-h") {
            help = true;
            return true;
        }
        if (flag == "--frames") {
            if (!p.once(flag) || !p.number(flag, 1, max_frames, options.frames)) {
                return false;
            }
        } else if (flag == "--hash") {
            if (!p.once(flag)) {
                return false;
            }
            options.hash = true;
        } else if (flag == "--png" || flag == "--vram") {
            std::string path;
            if (!p.number(flag, 0, max_frames - 1, k) ||
                !p.path(flag + " " + std::to_string(k), path)) {
                return false;
            }
            (flag == "--png" ? options.pngs : options.vrams)[k].push_back(path);
        } else if (flag == "--anim") {
            if (!p.once(flag) || !p.path(flag, options.anim)) {
                return false;
            }
        } else if (flag == "--video") {
            if (!p.once(flag) || !p.path(flag, options.video)) {
                return false;
            }
        } else if (flag == "--scale") {
            if (!p.once(flag) || !p.number(flag, 1, video::max_scale, k)) {
                return false;
            }
            options.video_settings.scale = static_cast<int>(k);
            options.scale_given = true;
        } else if (flag == "--crf") {
            if (!p.once(flag) || !p.number(flag, 0, video::max_crf, k)) {
                return false;
            }
            options.video_settings.crf = static_cast<int>(k);
            options.crf_given = true;
        } else {
            return p.reject("unknown argument '" + flag + "'");
        }
    }
    return true;
}

// The checks that need the whole command line.
bool check(args::Parser& p, Options& options)
{
    if (!options.hash && options.pngs.empty() && options.vrams.empty() && options.anim.empty() &&
        options.video.empty()) {
        return p.reject("nothing to do: give --hash, --png, --vram, --anim or --video");
    }
    for (const auto* stills : {&options.pngs, &options.vrams}) {
        if (!stills->empty() && stills->rbegin()->first >= options.frames) {
            return p.reject((stills == &options.pngs ? "--png" : "--vram") +
                            std::string(" frame ") + std::to_string(stills->rbegin()->first) +
                            " is not displayed: frames run from 0 to " +
                            std::to_string(options.frames - 1));
        }
    }
    if (!options.anim.empty() && (options.frames < 2 || options.frames > max_anim_frames)) {
        return p.reject("--anim needs --frames from 2 to " + std::to_string(max_anim_frames));
    }
    if ((options.scale_given || options.crf_given) && options.video.empty()) {
        return p.reject(std::string(options.scale_given ? "--scale" : "--crf") +
                        " applies to --video only");
    }
    if (!options.video.empty()) {
        if (!video::kind_for(options.video, options.video_settings.kind)) {
            return p.reject("--video " + options.video +
                            ": the extension chooses the format: .mkv (FFV1) or .mp4 (H.264)");
        }
        if (options.crf_given && options.video_settings.kind != video::Kind::h264_mp4) {
            return p.reject("--crf applies to an .mp4 video only");
        }
    }
    return true;
}

// Ctrl+C, SIGTERM, a hang-up or a closed standard output (SIGPIPE, as under `| head`): the run
// ends at the end of the pass and nothing is kept, no temporary file either.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void on_interrupt(int signal)
{
    interrupted = signal;
}

void catch_interrupts()
{
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        sigaction(signal, &action, nullptr);
    }
}

// A file whose name says another format is still written: the user asked for that path.
void warn_extension(const std::string& path, const char* extension, const char* format)
{
    if (!output_file::has_extension(path, extension)) {
        std::fprintf(stderr, "demo-capture: warning: %s does not end in %s; writing %s anyway\n",
                     path.c_str(), extension, format);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    descriptors::Closed closed;
    if (!descriptors::open_standard(closed)) {
        std::fprintf(stderr,
                     "demo-capture: cannot open /dev/null for a closed standard descriptor\n");
        return 1;
    }
    Options options;
    args::Parser parser("demo-capture", argc, argv);
    bool help = false;
    if (!parse(parser, options, help)) {
        return parser.fail();
    }
    if (help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (!check(parser, options)) {
        return parser.fail();
    }

    // Every output, in the order they are written; opened now, so that one that cannot be
    // written fails before the run.
    std::vector<std::string> paths;
    for (const auto* stills : {&options.pngs, &options.vrams}) {
        for (const auto& [k, list] : *stills) {
            for (const std::string& path : list) {
                paths.push_back(path);
            }
        }
    }
    if (!options.anim.empty()) {
        paths.push_back(options.anim);
    }
    if (!options.video.empty()) {
        paths.push_back(options.video);
    }
    catch_interrupts();
    const auto interrupted_status = []() {
        std::fprintf(stderr, "demo-capture: %s; no file was written\n",
                     interrupted == SIGPIPE ? "standard output was closed" : "interrupted");
        return 128 + interrupted;
    };
    std::vector<std::unique_ptr<output_file::Output>> outputs;
    std::string error;
    int to_stdout = options.hash ? 1 : 0;
    for (const std::string& path : paths) {
        outputs.push_back(std::make_unique<output_file::Output>());
        if (!outputs.back()->open(path, error)) {
            if (interrupted != 0) {
                return interrupted_status();  // while a FIFO waited for its reader
            }
            std::fprintf(stderr, "demo-capture: %s\n", error.c_str());
            return 1;
        }
        to_stdout += outputs.back()->is_stdout() ? 1 : 0;
    }
    const std::size_t stills =
        paths.size() - (options.anim.empty() ? 0 : 1) - (options.video.empty() ? 0 : 1);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (outputs[i]->is_file() && i < stills) {
            warn_extension(paths[i], ".png", "a PNG");
        } else if (outputs[i]->is_file() && i == stills && !options.anim.empty()) {
            warn_extension(paths[i], ".gif", "a GIF");
        }
    }
    if (to_stdout > 1) {
        parser.reject(options.hash ? "standard output is taken by --hash"
                                   : "standard output can take one output only");
        return parser.fail();
    }
    video::Encoder encoder;
    bool video_ok = true;
    std::string video_error;  // kept apart: the stills' writes below reuse `error`
    if (!options.video.empty() &&
        !encoder.open(*outputs.back(), options.video_settings, video_error)) {
        std::fprintf(stderr, "demo-capture: %s\n", video_error.c_str());
        return 1;
    }

    std::map<uint64_t, frame_io::Picture> kept;
    std::map<uint64_t, frame_io::Picture> kept_pages;
    std::vector<frame_io::Picture> anim;
    // Not beside hash lines on the same terminal: they would run into it.
    progress::Line progress(options.frames, !(options.hash && isatty(STDOUT_FILENO) == 1));
    headless::Script script;
    script.keys = {{options.frames, stop_key}};
    bool stopping = false;
    script.on_frame = [&](const model::Frame& frame) {
        if (interrupted != 0 && !stopping) {
            model::press_key(stop_key);
            stopping = true;
        }
        if (frame.number >= options.frames || stopping) {
            return;
        }
        if (options.hash) {
            const std::string hex = frame_io::sha256_hex(frame.pixels(), model::frame_pixels);
            std::printf("%llu %s\n", static_cast<unsigned long long>(frame.number), hex.c_str());
        }
        if (options.pngs.count(frame.number) != 0) {
            kept.emplace(frame.number, frame_io::keep(frame));
        }
        if (options.vrams.count(frame.number) != 0) {
            kept_pages.emplace(frame.number, frame_io::keep_pages(frame));
        }
        if (!options.anim.empty() && frame.number % 2 == 1) {
            anim.push_back(frame_io::keep(frame));
        }
        if (!options.video.empty() && video_ok && !encoder.add(frame, video_error)) {
            video_ok = false;
            model::press_key(stop_key);  // nothing more can be written: end the run now
            stopping = true;
        }
        progress.update(frame.number + 1);
    };
    const headless::Result result = headless::run(script);
    progress.finish();
    if (interrupted != 0) {
        return interrupted_status();  // the outputs' temporary files go with them
    }

    int status = result.status;
    const auto report = [&status](const std::string& message) {
        std::fprintf(stderr, "demo-capture: %s\n", message.c_str());
        status = 1;
    };
    std::size_t next = 0;
    std::vector<uint8_t> bytes;
    for (const auto& [stills, pictures] :
         {std::pair{&options.pngs, &kept}, std::pair{&options.vrams, &kept_pages}}) {
        for (const auto& [k, list] : *stills) {
            for (std::size_t i = 0; i < list.size(); ++i) {
                output_file::Output& out = *outputs[next++];
                const auto picture = pictures->find(k);
                if (picture == pictures->end()) {
                    report("cannot write " + out.name() + ": the run ended before frame " +
                           std::to_string(k));
                } else if (!frame_io::encode_png(picture->second, bytes)) {
                    report("cannot write " + out.name() + ": PNG encoding failed");
                } else if (!out.write(bytes.data(), bytes.size(), error) || !out.commit(error)) {
                    report(error);
                }
            }
        }
    }
    if (!options.anim.empty()) {
        output_file::Output& out = *outputs[next++];
        if (!frame_io::encode_gif(anim, 2 * model::dots_per_frame, bytes, error)) {
            report("cannot write " + out.name() + ": " + error);
        } else if (!out.write(bytes.data(), bytes.size(), error) || !out.commit(error)) {
            report(error);
        }
    }
    if (!options.video.empty()) {
        output_file::Output& out = *outputs[next++];
        if (!video_ok || !encoder.finish(video_error) || !out.commit(video_error)) {
            report(video_error);
        }
    }
    std::FILE* console = to_stdout != 0 && !options.hash ? stderr : stdout;
    std::fwrite(result.console.data(), 1, result.console.size(), console);
    // The hash lines and the banner are output too: a full disk or a closed pipe is an error.
    const std::string lost = descriptors::stdout_error(closed);
    if (!lost.empty()) {
        report(std::string("cannot write ") + output_file::stdout_name + ": " + lost);
    }
    std::fflush(stderr);
    return status;
}
