/*
 * Turns the command line and one environment variable into an Options value, and builds the help
 * text. read_way serves both sources of the presentation way, so they accept the same words. The
 * argument parser goes first and the environment is consulted only for a run without --present; an
 * error from either ends in the same error result.
 */
#include "host/window/options.hpp"

#include <span>

namespace window {

bool read_way(args::Values& values, Way& way, bool with_auto)
{
    const std::span<const char* const> names(way_names);
    std::size_t index = 0;
    // Without auto the list starts at its second name, which relies on "auto" being the first
    // entry of way_names.
    if (!values.choice(with_auto ? names : names.subspan(1), index)) {
        return false;
    }
    // Shifts the index back to the full list: with auto left out, "cpu" is found at 1 and becomes
    // 2, Way::cpu. The cast holds only while Way and way_names keep the same order.
    way = static_cast<Way>(index + (with_auto ? 0 : 1));
    return true;
}

Options parse_options(int argc, const char* const* argv, const char* way_env)
{
    Options options;
    args::Parser parser(program);
    parser.flag("--fullscreen", options.fullscreen);
    parser.flag("--verbose", options.verbose);
    // The reader writes straight into options through a reference, so it must not be used after
    // this function returns. The option and the environment variable share it.
    const args::Reader way = [&options](args::Values& v) { return read_way(v, options.way); };
    parser.option("--present", way);
    switch (parser.parse(argc, argv)) {
        // Help and version return before the environment is looked at, so a bad value there cannot
        // keep the user from reading the help.
        case args::Action::help:
            options.action = Options::Action::help;
            return options;
        case args::Action::version:
            options.action = Options::Action::version;
            return options;
        case args::Action::error:
            break;
        case args::Action::run: {
            bool set = false;
            // The order matters: when --present was given, the environment is not read at all, and
            // a bad value in it cannot spoil a valid command line. A value that is read and
            // refused leaves the switch for the error result below.
            if (parser.given("--present") || parser.environment(way_variable, way_env, way, set)) {
                return options;
            }
            break;
        }
    }
    options.action = Options::Action::error;
    options.error = parser.error_line();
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
        "ends the demo (a paused one goes on to see it), as do closing the window, Ctrl+C,\n"
        "SIGTERM, SIGQUIT and SIGHUP. Saved files are named on standard error; a recording\n"
        "keeps every frame it got, whatever ends the program.\n"
        "Exit status: 0 when the demo ends, 1 when no window can be opened (demo-capture runs\n"
        "the demo without a display) or drawn into, or the banner cannot be written, 2 for a\n"
        "bad argument.\n";
    // The head stops in the middle of a sentence, and the 17 spaces carry on its text column: two
    // of indent, 13 for "--present WAY" and two more. Taking the name from way_variable keeps the
    // help in step with what main looks up.
    return head + "                 " + way_variable + tail;
}

}  // namespace window
