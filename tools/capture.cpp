// demo-capture: runs the demo headless and keeps what it showed: frame hashes, PNGs of chosen
// frames, both pages of video memory, an animated GIF.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/headless/headless.hpp"
#include "tools/frame_io.hpp"

namespace {

constexpr uint64_t default_frames = 361;  // the start-up frame and one whole 360-pass cycle
constexpr uint64_t max_frames = 100'000'000;
constexpr uint64_t max_anim_frames = 7'201;  // about 100 s of animation held in memory
constexpr uint16_t stop_key = 0x3920;        // space bar: scan code 0x39, character ' '

const char usage_text[] =
    "usage: demo-capture [--frames N] [--hash] [--png K PATH]... [--vram K PATH]...\n"
    "                    [--anim PATH]\n"
    "\n"
    "Runs the demo on the software PC with a virtual clock until N frames have been displayed\n"
    "(frames 0 to N-1; frame 0 is the black start-up frame, frame k shows the page drawn in\n"
    "pass k-1), then presses a key so that the demo ends as it always does.\n"
    "\n"
    "  --frames N     frames to display, 1 to 100000000 (default 361: one whole cycle)\n"
    "  --hash         print 'K HEX' per frame, HEX the sha256 of its 64,000 palette indices\n"
    "  --png K PATH   write frame K as an 8-bit indexed PNG (may be given several times)\n"
    "  --vram K PATH  write both pages of video memory as they stand at frame K's retrace as\n"
    "                 one 320x400 8-bit indexed PNG with frame K's palette: page 0x0000 in\n"
    "                 rows 0-199 above page 0x4000 in rows 200-399, each in screen layout\n"
    "                 (may be given several times)\n"
    "  --anim PATH    write frames 1 to N-1 as a looping animated GIF at the demo's speed\n"
    "                 (every second frame, each shown for two retrace periods)\n"
    "  --help         show this text\n"
    "\n"
    "Palette levels are widened from 6 to 8 bits as (v << 2) | (v >> 4).\n"
    "The demo's console output follows on standard output. Exit status: 0 on success, 1 when an\n"
    "output file cannot be written (nothing is left behind), 2 for bad arguments.\n";

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "demo-capture: %s\n\n%s", message.c_str(), usage_text);
    return 2;
}

// Whole decimal number without sign, within [0, limit].
bool parse_count(const char* text, uint64_t limit, uint64_t& value)
{
    if (text == nullptr || *text < '0' || *text > '9') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed > limit) {
        return false;
    }
    value = parsed;
    return true;
}

struct Options {
    uint64_t frames = default_frames;
    bool hash = false;
    std::map<uint64_t, std::vector<std::string>> pngs;   // frame -> paths
    std::map<uint64_t, std::vector<std::string>> vrams;  // frame -> paths
    std::string anim;
};

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    bool any_output = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage_text, stdout);
            return 0;
        }
        if (arg == "--frames") {
            if (!parse_count(next, max_frames, options.frames) || options.frames == 0) {
                return usage_error("--frames needs a whole number from 1 to 100000000");
            }
            ++i;
        } else if (arg == "--hash") {
            options.hash = true;
            any_output = true;
        } else if (arg == "--png" || arg == "--vram") {
            uint64_t k = 0;
            if (!parse_count(next, max_frames, k)) {
                return usage_error(arg + " needs a frame number and a path");
            }
            if (i + 2 >= argc || argv[i + 2][0] == '\0') {
                return usage_error(arg + " needs a path after the frame number");
            }
            (arg == "--png" ? options.pngs : options.vrams)[k].push_back(argv[i + 2]);
            any_output = true;
            i += 2;
        } else if (arg == "--anim") {
            if (next == nullptr || next[0] == '\0') {
                return usage_error("--anim needs a path");
            }
            options.anim = next;
            any_output = true;
            ++i;
        } else {
            return usage_error("unknown argument '" + arg + "'");
        }
    }
    if (!any_output) {
        return usage_error("nothing to do: give --hash, --png, --vram or --anim");
    }
    for (const auto* stills : {&options.pngs, &options.vrams}) {
        if (!stills->empty() && stills->rbegin()->first >= options.frames) {
            return usage_error((stills == &options.pngs ? "--png" : "--vram") +
                               std::string(" frame ") + std::to_string(stills->rbegin()->first) +
                               " is not displayed: frames run from 0 to " +
                               std::to_string(options.frames - 1));
        }
    }
    if (!options.anim.empty() && (options.frames < 2 || options.frames > max_anim_frames)) {
        return usage_error("--anim needs --frames from 2 to " + std::to_string(max_anim_frames));
    }

    // Outputs that cannot be written fail now, not after the run.
    std::string error;
    std::vector<std::string> outputs;
    for (const auto* stills : {&options.pngs, &options.vrams}) {
        for (const auto& [k, paths] : *stills) {
            outputs.insert(outputs.end(), paths.begin(), paths.end());
        }
    }
    if (!options.anim.empty()) {
        outputs.push_back(options.anim);
    }
    for (const std::string& path : outputs) {
        if (!frame_io::can_write(path, error)) {
            std::fprintf(stderr, "demo-capture: %s\n", error.c_str());
            return 1;
        }
    }

    std::map<uint64_t, frame_io::Picture> kept;
    std::map<uint64_t, frame_io::Picture> kept_pages;
    std::vector<frame_io::Picture> anim;
    headless::Script script;
    script.keys = {{options.frames, stop_key}};
    script.on_frame = [&](const model::Frame& frame) {
        if (frame.number >= options.frames) {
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
    };
    const headless::Result result = headless::run(script);

    int status = result.status;
    for (const auto& [stills, pictures] :
         {std::pair{&options.pngs, &kept}, {&options.vrams, &kept_pages}}) {
        for (const auto& [k, paths] : *stills) {
            for (const std::string& path : paths) {
                if (!frame_io::write_png(path, pictures->at(k), error)) {
                    std::fprintf(stderr, "demo-capture: %s\n", error.c_str());
                    status = 1;
                }
            }
        }
    }
    if (!options.anim.empty() &&
        !frame_io::write_gif(options.anim, anim, 2 * model::dots_per_frame, error)) {
        std::fprintf(stderr, "demo-capture: %s\n", error.c_str());
        status = 1;
    }
    std::fwrite(result.console.data(), 1, result.console.size(), stdout);
    std::fflush(stdout);
    return status;
}
