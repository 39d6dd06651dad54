// demo-capture: runs the demo headless and keeps what it showed: frame hashes, PNGs of chosen
// frames, both pages of video memory, an animated GIF, a video of every frame.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/args.hpp"
#include "cli/descriptors.hpp"
#include "cli/progress.hpp"
#include "host/bios_keys.hpp"
#include "host/headless/headless.hpp"
#include "media/frame_hash.hpp"
#include "media/gif_file.hpp"
#include "media/output_file.hpp"
#include "media/png_file.hpp"
#include "media/video_file.hpp"

namespace {

// One whole cycle, the run's length when --frames is not given. It counts frame 0, the black
// start-up frame, so 361 frames are frame 0 and the 360 drawn after it.
constexpr uint64_t default_frames = headless::cycle_frames;
static_assert(default_frames == 361, "the usage text names the default");
// Bounds --frames, and through max_frames - 1 the frame numbers that --png and --vram accept.
constexpr uint64_t max_frames = 100'000'000;

std::string usage_text()
{
    // The numbers in the help come from the constants that the option checks use, so changing a
    // limit changes both.
    const auto str = [](uint64_t n) { return std::to_string(n); };
    return std::string() +
           "usage: demo-capture [--frames N] [--hash] [--png K PATH]... [--vram K PATH]...\n"
           "                    [--anim PATH] [--video PATH [--scale N] [--crf Q]]\n"
           "       demo-capture --help | --version\n"
           "\n"
           "Runs the demo on the software PC with a virtual clock until N frames have been\n"
           "displayed (frames 0 to N-1; frame 0 is the black start-up frame, frame k shows the\n"
           "page drawn in pass k-1), then presses a key so that the demo ends as it always does.\n"
           "\n"
           "  --frames N     frames to display, 1 to " +
           str(max_frames) + " (default " + str(default_frames) +
           ": one whole cycle)\n"
           "  --hash         print 'K HEX' per frame, HEX the sha256 of its 64,000 palette\n"
           "                 indices\n"
           "  --png K PATH   write frame K as an 8-bit indexed PNG (may be given several times)\n"
           "  --vram K PATH  write both pages of video memory as they stand at frame K's retrace\n"
           "                 as one 320x400 8-bit indexed PNG with frame K's palette: page 0x0000\n"
           "                 in rows 0-199 above page 0x4000 in rows 200-399, each in screen\n"
           "                 layout (may be given several times)\n"
           "  --anim PATH    write frames 1 to N-1 as a looping animated GIF at the demo's speed\n"
           "                 (every second frame, each shown for two retrace periods), written\n"
           "                 as it goes; N from 2\n"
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
           "  --crf Q        .mp4 only: lossy H.264 (High profile, yuv420p), which browsers and\n"
           "                 phones play, at constant rate factor Q, " +
           str(video::min_crf) + " (best) to " + str(video::max_crf) +
           " (smallest);\n"
           "                 18 looks lossless. 0 would be lossless H.264, which they do not\n"
           "                 play: it is refused (without --crf the video is lossless)\n"
           "  --help         print this help and exit\n"
           "  --version      print the version and exit\n"
           "\n"
           "A value may follow its option or be joined to it: --frames 5 or --frames=5. Each\n"
           "option is given once, except --png and --vram.\n"
           "PATH - is standard output (for one output, not with --hash); the demo's console text\n"
           "then goes to standard error. A file is written beside its path and renamed into place\n"
           "when complete; a symlink's target is replaced; a device or FIFO is written straight\n"
           "through. A file that exists is replaced only where it could be written (as a shell's\n"
           "> would), and keeps its mode and, where possible, its owner. Two outputs may not name\n"
           "one file.\n"
           "Palette levels are widened from 6 to 8 bits as (v << 2) | (v >> 4). On a terminal, a\n"
           "progress line on standard error shows frames done, frames per second and resident\n"
           "size.\n"
           "Exit status: 0 on success, 1 when an output cannot be written (nothing partial is\n"
           "left behind), 2 for bad arguments, 128 + N when ended by signal N (Ctrl+C: 130,\n"
           "SIGTERM, SIGQUIT and SIGHUP the same way; nothing is written).\n";
}

// One output of the run, in the order given: a still of one frame (a PNG of the frame or of both
// pages), the animation or the video.
struct Job {
    // The order matters: option() uses the value as an index into its table of names, so a new
    // kind needs its name at the same position there.
    enum class Kind : uint8_t { png, vram, anim, video };
    Kind kind;
    uint64_t frame = 0;  // png, vram: the frame kept
    std::string path;
    output_file::Output out;
    std::optional<media::Picture> still;  // png, vram: once the frame was displayed

    // For --anim and --video the frame is passed as 0 and means nothing; is_still() tells whether
    // it counts.
    Job(Kind k, uint64_t f, std::string p) : kind(k), frame(f), path(std::move(p)) {}
    static bool is_still(Kind k) { return k == Kind::png || k == Kind::vram; }
    bool is_still() const { return is_still(kind); }
    // The option that asks for a kind.
    static std::string option(Kind k)
    {
        static constexpr const char* names[] = {"--png", "--vram", "--anim", "--video"};
        return names[static_cast<int>(k)];
    }
    // The option that asked for this one, as given: "--png 3 a.png".
    std::string label() const
    {
        // The frame number appears for stills only, so that two --png options can be told apart in
        // a message.
        return option(kind) + (is_still() ? " " + std::to_string(frame) : std::string()) + " " +
               output_file::quoted(path);
    }
};

// The command line as read. It owns the jobs, and main keeps references into them for the whole
// run, so it must outlive the encoder, the GIF stream and the frame callback.
struct Options {
    uint64_t frames = default_frames;
    bool hash = false;
    // Held by pointer so that a Job stays at its address while the vector grows: `video` is set
    // during parsing, and later options may still add jobs.
    std::vector<std::unique_ptr<Job>> jobs;
    video::Settings video_settings;
    // Points into `jobs` and owns nothing; null when there is no --video, which is how the rest of
    // the program tests for it.
    Job* video = nullptr;
    bool anim = false;
};

// The options of the command line, read into `options`.
void declare(args::Parser& p, Options& options)
{
    // The callbacks registered here run later, when main calls parser.answer with argv. They hold
    // `options` by reference, so it has to live until then.
    p.option("--frames",
             [&options](args::Values& v) { return v.number(1, max_frames, options.frames); });
    p.flag("--hash", options.hash);
    for (const auto kind : {Job::Kind::png, Job::Kind::vram, Job::Kind::anim, Job::Kind::video}) {
        // `kind` is captured by value because the loop variable is gone by the time the callback
        // runs.
        const auto read = [&options, kind](args::Values& v) {
            uint64_t k = 0;
            std::string path;
            if (Job::is_still(kind)) {
                // Checked against the overall limit only: --frames may still follow on the command
                // line, so the comparison with the actual frame count waits for check().
                if (!v.number(0, max_frames - 1, k)) {
                    return false;
                }
                // From here on a message names the option with its frame, such as "--png 3", so a
                // bad path can be traced to one of several --png options.
                v.rename(v.name() + " " + std::to_string(k));
            }
            if (!v.path(path)) {
                return false;
            }
            // Jobs are appended in command-line order, which is also the order in which outputs
            // are opened, finished and reported.
            options.jobs.push_back(std::make_unique<Job>(kind, k, path));
            options.anim = options.anim || kind == Job::Kind::anim;
            if (kind == Job::Kind::video) {
                options.video = options.jobs.back().get();
            }
            return true;
        };
        // Stills may be asked for many times; --anim and --video are registered as single options,
        // so there is at most one job of each, as `options.video` and main's `anim_out` rely on.
        if (Job::is_still(kind)) {
            p.repeated(Job::option(kind), read);
        } else {
            p.option(Job::option(kind), read);
        }
    }
    p.option("--scale", [&options](args::Values& v) {
        uint64_t n = 0;
        if (!v.number(1, video::max_scale, n)) {
            return false;
        }
        // The cast loses nothing, since number() has already held n to at most video::max_scale.
        options.video_settings.scale = static_cast<int>(n);
        return true;
    });
    p.option("--crf", [&options](args::Values& v) {
        const std::string what = "a whole number from " + std::to_string(video::min_crf) + " to " +
                                 std::to_string(video::max_crf);
        std::string text;
        uint64_t q = 0;
        if (!v.text(what.c_str(), text)) {
            return false;
        }
        // Read as text first and parsed here, so that the rejected text is still at hand for the
        // special case of 0 below.
        if (!args::parse_whole(text.c_str(), video::min_crf, video::max_crf, q)) {
            v.bad(what, text);
            // The range from 0 to 0 accepts zero alone. The usual message is then kept and
            // extended with the reason, as 0 is a value that people who know H.264 may try on
            // purpose.
            if (args::parse_whole(text.c_str(), 0, 0, q)) {
                v.reject(v.message() +
                         ": 0 is lossless H.264 (the High 4:4:4 profile), which browsers and "
                         "phones do not play; leave out --crf for a lossless video");
            }
            return false;
        }
        options.video_settings.crf = static_cast<int>(q);
        return true;
    });
}

// The checks that need the whole command line.
bool check(args::Parser& p, Options& options)
{
    // --hash is an output without a job, so both have to be looked at.
    if (!options.hash && options.jobs.empty()) {
        return p.reject("nothing to do: give --hash, --png, --vram, --anim or --video");
    }
    // Finds the still with the highest frame number, the first given if several share it. Testing
    // that one is enough for all of them, and the --frames value suggested from it covers every
    // still. With --frames 5, --png 7 and --vram 9, the message names --vram frame 9 and suggests
    // --frames 10.
    const Job* last = nullptr;
    for (const auto& job : options.jobs) {
        if (job->is_still() && (last == nullptr || job->frame > last->frame)) {
            last = job.get();
        }
    }
    if (last != nullptr && last->frame >= options.frames) {
        return p.reject(Job::option(last->kind) + " frame " + std::to_string(last->frame) +
                        " is not displayed: frames run from 0 to " +
                        std::to_string(options.frames - 1) + "; give --frames " +
                        std::to_string(last->frame + 1));
    }
    // The GIF starts at frame 1, so a run of frame 0 alone would leave it without a picture.
    if (options.anim && options.frames < 2) {
        return p.reject("--anim needs --frames 2 or more");
    }
    // Asks the parser whether the flag was given, since the settings alone do not show whether a
    // value was typed or is the default.
    for (const char* flag : {"--scale", "--crf"}) {
        if (p.given(flag) && options.video == nullptr) {
            return p.reject(flag + std::string(" applies to --video only"));
        }
    }
    if (options.video != nullptr) {
        // Standard output by another name (/dev/stdout, /dev/fd/1) is Matroska, as "-" is.
        output_file::Output probe;
        // This Output serves only to find out whether the path is standard output; the job's own
        // one is resolved later in main.
        probe.resolve(options.video->path);
        if (probe.is_stdout()) {
            // kind_for is skipped here because a name such as /dev/stdout has no extension to
            // choose by. In the other branch kind_for itself stores the format it finds.
            options.video_settings.kind = video::Kind::ffv1_mkv;
        } else if (!video::kind_for(options.video->path, options.video_settings.kind)) {
            return p.reject("--video " + output_file::quoted(options.video->path) +
                            ": the extension chooses the format: .mkv (FFV1) or .mp4 (H.264)");
        }
        // Has to come after the format was chosen just above, as it reads the kind set there.
        if (p.given("--crf") && options.video_settings.kind != video::Kind::h264_mp4) {
            return p.reject("--crf applies to an .mp4 video only");
        }
    }
    return true;
}

// Two outputs that would replace one file, or replace the file that standard output writes to
// (the hash lines and the banner would be lost with it): a bad command line.
bool check_distinct(args::Parser& p, const Options& options)
{
    // Identities are compared rather than paths, so that two spellings of one file are caught.
    // Each job must have been resolved before this runs.
    const std::string out = output_file::standard_output_identity();
    for (std::size_t i = 0; i < options.jobs.size(); ++i) {
        const Job& a = *options.jobs[i];
        // An empty identity stands for nothing that could clash, and two empty ones must not count
        // as equal.
        if (a.out.identity().empty()) {
            continue;
        }
        if (a.out.identity() == out) {
            return p.reject(a.label() + " and standard output name the same file");
        }
        // Starting at i + 1 compares each pair once and keeps a job from being compared with
        // itself.
        for (std::size_t j = i + 1; j < options.jobs.size(); ++j) {
            const Job& b = *options.jobs[j];
            if (a.out.identity() == b.out.identity()) {
                return p.reject(a.label() + " and " + b.label() + " name the same file");
            }
        }
    }
    return true;
}

// Ctrl+C, SIGTERM, SIGQUIT (Ctrl+\), a hang-up or a closed standard output (SIGPIPE, as under
// `| head`): the run ends at the end of the pass and nothing is kept, no temporary file either.
volatile std::sig_atomic_t interrupted = 0;

// Does no more than store the number, which is allowed at any point a signal may arrive. The frame
// callback and main look at it later; a second signal replaces the first.
extern "C" void on_interrupt(int signal)
{
    interrupted = signal;
}

void catch_interrupts()
{
    // Zeroed, so sa_flags lacks SA_RESTART: a blocking open is interrupted with EINTR instead of
    // being resumed, which lets Ctrl+C end the wait for a FIFO's reader.
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    // With SIGPIPE caught, a write to a closed pipe fails with an error instead of ending the
    // process at once.
    for (const int signal : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE}) {
        sigaction(signal, &action, nullptr);
    }
}

// A file whose name says another format is still written: the user asked for that path.
void warn_extension(const Job& job)
{
    const bool gif = job.kind == Job::Kind::anim;
    // A video is left out because check() has already refused an extension that names no known
    // format.
    if (job.kind != Job::Kind::video && job.out.is_file() &&
        !output_file::has_extension(job.path, gif ? ".gif" : ".png")) {
        std::fprintf(stderr, "demo-capture: warning: %s does not end in %s; writing %s anyway\n",
                     output_file::quoted(job.path).c_str(), gif ? ".gif" : ".png",
                     gif ? "a GIF" : "a PNG");
    }
}

}  // namespace

// Control runs in stages: parse and check the options, resolve and open the outputs, run the demo,
// then finish each output. During the run the frame callback does the work: it prints hashes,
// keeps stills in their jobs, and feeds the GIF and the video as frames come. Stills are encoded
// after the run. Bad arguments leave through parser.fail() before any output is opened.
int main(int argc, char** argv)
{
    // Done before anything else is opened: a new file takes the lowest free descriptor, so with
    // standard output closed an output could become descriptor 1 and receive the printed text.
    descriptors::Closed closed;
    if (!descriptors::open_standard(closed)) {
        std::fprintf(stderr,
                     "demo-capture: cannot open /dev/null for a closed standard descriptor\n");
        return 1;
    }
    Options options;
    args::Parser parser("demo-capture");
    declare(parser, options);
    // A value here means that the command line has been dealt with and the program ends with that
    // status; otherwise the options are filled in.
    if (const std::optional<int> status = parser.answer(argc, argv, usage_text())) {
        return *status;
    }
    if (!check(parser, options)) {
        return parser.fail();
    }

    // Every output is looked at, then checked against the others and opened, so that one that
    // cannot be written fails before the run.
    int to_stdout = options.hash ? 1 : 0;
    for (const auto& job : options.jobs) {
        job->out.resolve(job->path);
        to_stdout += job->out.is_stdout() ? 1 : 0;
    }
    if (to_stdout > 1) {
        parser.reject(options.hash ? "standard output is taken by --hash"
                                   : "standard output can take one output only");
        return parser.fail();
    }
    if (!check_distinct(parser, options)) {
        return parser.fail();
    }
    // Installed before the outputs are opened, as opening one may block.
    catch_interrupts();
    // The status follows the shell's convention: SIGINT is 2, so Ctrl+C gives 130.
    const auto interrupted_status = []() {
        std::fprintf(stderr, "demo-capture: %s; no file was written\n",
                     interrupted == SIGPIPE ? "standard output was closed" : "interrupted");
        return 128 + interrupted;
    };
    std::string error;
    for (const auto& job : options.jobs) {
        if (!job->out.open(error)) {
            if (interrupted != 0) {
                return interrupted_status();  // while a FIFO waited for its reader
            }
            std::fprintf(stderr, "demo-capture: %s\n", error.c_str());
            return 1;
        }
        warn_extension(*job);
        if (!job->out.stale_note().empty()) {
            std::fprintf(stderr, "demo-capture: note: %s\n", job->out.stale_note().c_str());
        }
    }
    video::Encoder encoder;
    bool video_ok = true;
    std::string video_error;  // kept apart: the stills' writes below reuse `error`
    if (options.video != nullptr &&
        !encoder.open(options.video->out, options.video_settings, video_error)) {
        std::fprintf(stderr, "demo-capture: %s\n", video_error.c_str());
        return 1;
    }

    // The GIF is written as the frames come, into its output.
    output_file::Output* anim_out = nullptr;
    for (const auto& job : options.jobs) {
        anim_out = job->kind == Job::Kind::anim ? &job->out : anim_out;
    }
    std::string anim_error;  // the first failure, with the path
    media::GifStream gif(
        [&anim_out, &anim_error](const uint8_t* data, std::size_t size) {
            // A failed write leaves its message in anim_error, outside the stream, where the
            // callback and the final report find it.
            return anim_out->write(data, size, anim_error);
        },
        2 * model::dots_per_frame);
    // Not beside hash lines on the same terminal: they would run into it.
    progress::Line progress(options.frames, !(options.hash && isatty(STDOUT_FILENO) == 1));
    headless::Script script;
    // The key comes at frame N, one after the last frame wanted, so frames 0 to N-1 have been
    // shown by then.
    script.keys = {{options.frames, bios_keys::stop}};
    bool stopping = false;
    script.on_frame = [&](const model::Frame& frame) {
        // `stopping` makes sure that the key is pressed once for a signal, though frames keep
        // coming until the demo has ended.
        if (interrupted != 0 && !stopping) {
            model::press_key(bios_keys::stop);
            stopping = true;
        }
        // The demo still shows frames while it winds down after the key; these belong to no
        // output.
        if (frame.number >= options.frames || stopping) {
            return;
        }
        if (options.hash) {
            const std::string hex = media::sha256_hex(frame.pixels(), model::frame_pixels);
            std::printf("%llu %s\n", static_cast<unsigned long long>(frame.number), hex.c_str());
        }
        for (const auto& job : options.jobs) {
            // No early exit from the loop: the same frame may be wanted by several jobs, and each
            // keeps its own picture.
            if (job->is_still() && job->frame == frame.number) {
                job->still =
                    job->kind == Job::Kind::png ? media::keep(frame) : media::keep_pages(frame);
            }
        }
        std::string gif_error;
        // Odd frames only, each shown for two periods, which keeps the demo's speed. The default
        // 361 frames give frames 1, 3, ... 359: 180 pictures of two periods, 360 in all.
        if (options.anim && anim_error.empty() && frame.number % 2 == 1 &&
            !gif.add(media::keep(frame), gif_error)) {
            // If the sink failed, its message is already there and names the cause; this one is
            // for a failure inside the GIF stream itself.
            if (anim_error.empty()) {
                anim_error = "cannot write " + anim_out->name() + ": " + gif_error;
            }
            model::press_key(bios_keys::stop);  // nothing more can be written: end the run now
            stopping = true;
        }
        if (options.video != nullptr && video_ok && !encoder.add(frame, video_error)) {
            video_ok = false;
            model::press_key(bios_keys::stop);  // nothing more can be written: end the run now
            stopping = true;
        }
        // Frame numbers start at 0, so the count done is one more: after frame 0, one frame.
        progress.update(frame.number + 1);
    };
    const headless::Result result = headless::run(script);
    progress.finish();
    if (interrupted != 0) {
        return interrupted_status();  // the outputs' temporary files go with them
    }

    // Starts from the demo's own status; any failed output below turns it into 1, and the
    // remaining outputs are still handled.
    int status = result.status;
    const auto report = [&status](const std::string& message) {
        std::fprintf(stderr, "demo-capture: %s\n", message.c_str());
        status = 1;
    };
    std::vector<uint8_t> bytes;
    for (const auto& job : options.jobs) {
        output_file::Output& out = job->out;
        switch (job->kind) {
            case Job::Kind::png:
            case Job::Kind::vram:
                // check() made sure that the frame lies within the run, so a missing picture means
                // that the run was cut short, for instance by a GIF or video that could not be
                // written.
                if (!job->still.has_value()) {
                    report("cannot write " + out.name() + ": the run ended before frame " +
                           std::to_string(job->frame));
                } else if (!media::encode_png(*job->still, bytes)) {
                    // The order of the tests matters: commit is reached only if the whole PNG was
                    // written, and `error` holds the message of whichever step failed.
                    report("cannot write " + out.name() + ": PNG encoding failed");
                } else if (!out.write(bytes.data(), bytes.size(), error) || !out.commit(error)) {
                    report(error);
                }
                break;
            case Job::Kind::anim:
                if (!anim_error.empty()) {
                    report(anim_error);
                } else if (!gif.finish(error)) {
                    report(anim_error.empty() ? "cannot write " + out.name() + ": " + error
                                              : anim_error);
                } else if (!out.commit(error)) {
                    report(error);
                }
                break;
            case Job::Kind::video:
                // After a failed add, neither finish nor commit is called, and video_error still
                // holds that first failure.
                if (!video_ok || !encoder.finish(video_error) || !out.commit(video_error)) {
                    report(video_error);
                }
                break;
        }
    }
    // The console text would corrupt an image or video on standard output, so it moves to standard
    // error then. Hash lines are text, and it may follow them.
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
