#include "host/window/options.hpp"

#include <cstring>

namespace window {

bool parse_way(const std::string& text, Way& way)
{
    if (text == "auto") {
        way = Way::automatic;
    } else if (text == "gpu") {
        way = Way::gpu;
    } else if (text == "cpu") {
        way = Way::cpu;
    } else {
        return false;
    }
    return true;
}

Options parse_options(int argc, const char* const* argv, const char* way_env)
{
    Options options;
    bool help = false;
    bool version = false;
    bool present = false;
    const auto error = [&](const std::string& what) {
        options.action = Options::Action::error;
        options.error = what + " (see " + program + " --help)";
        return options;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        bool* flag = nullptr;
        if (arg == "--fullscreen") {
            flag = &options.fullscreen;
        } else if (arg == "--verbose") {
            flag = &options.verbose;
        } else if (arg == "--present") {
            if (i + 1 >= argc || !parse_way(argv[i + 1], options.way)) {
                return error("--present needs auto, gpu or cpu");
            }
            ++i;
            flag = &present;
        } else if (arg == "--help" || arg == "-h") {
            flag = &help;
        } else if (arg == "--version") {
            flag = &version;
        } else if (!arg.empty() && arg[0] == '-') {
            return error("unknown option '" + arg + "'");
        } else {
            return error("unexpected argument '" + arg + "'");
        }
        if (*flag) {
            return error(arg + " is given twice");
        }
        *flag = true;
    }
    if (help) {
        options.action = Options::Action::help;
    } else if (version) {
        options.action = Options::Action::version;
    } else if (!present && way_env != nullptr && !parse_way(way_env, options.way)) {
        return error(std::string(way_variable) + "='" + way_env + "' is not auto, gpu or cpu");
    }
    return options;
}

std::string help_text()
{
    const std::string name = program;
    const std::string head =
        "usage: " + name +
        " [--fullscreen] [--present auto|gpu|cpu] [--verbose]\n"
        "       " +
        name +
        " --help | --version\n"
        "Runs the demo on the software PC in a window, in real time at the adapter's 70.086 Hz,\n"
        "until a key is pressed.\n"
        "\n"
        "  --fullscreen   start in fullscreen\n"
        "  --present WAY  how frames reach the screen: gpu scales them with SDL's renderer, cpu\n"
        "                 scales them on the CPU into the window's framebuffer (cheaper without\n"
        "                 a GPU); auto, the default, takes gpu unless the renderer would be a\n"
        "                 software rasterizer or none opens. The environment variable\n";
    const std::string tail =
        std::string() +
        "=WAY does the same; --present overrides it.\n"
        "  --verbose      say on standard error which way was taken, and why\n"
        "  --help         print this help and exit\n"
        "  --version      print the version and exit\n"
        "\n"
        "Keys of the window itself, which never reach the PC:\n"
        "  Alt+Enter, F11   toggle fullscreen\n"
        "  Ctrl+F5          save the frame on screen as an indexed PNG, as demo-capture --png\n"
        "                   writes it, into the current folder (" +
        name +
        "-NNNN.png)\n"
        "  Alt+Pause        pause the machine, and go on\n"
        "  Ctrl+F6          start and stop a lossless recording of every frame, as\n"
        "                   demo-capture --video writes an .mkv (" +
        name +
        "-NNNN.mkv); also\n"
        "                   Ctrl+Alt+F5 where the X server lets it through\n"
        "Shift, Ctrl, Alt, the Windows keys and the lock keys alone do nothing; any other key\n"
        "ends the demo (a paused one goes on to see it), as do closing the window, Ctrl+C and\n"
        "SIGTERM. Saved files are named on standard error.\n"
        "Exit status: 0 when the demo ends, 1 when no window can be opened (demo-capture runs\n"
        "the demo without a display) or drawn into, or the banner cannot be written, 2 for a\n"
        "bad argument.\n";
    return head + "                 " + way_variable + tail;
}

}  // namespace window
