#include "host/window/options.hpp"

#include <cstring>

namespace window {

Options parse_options(int argc, const char* const* argv)
{
    Options options;
    bool help = false;
    bool version = false;
    const auto error = [&](const std::string& what) {
        options.action = Options::Action::error;
        options.error = what + " (see demo --help)";
        return options;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        bool* flag = nullptr;
        if (arg == "--fullscreen") {
            flag = &options.fullscreen;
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
    }
    return options;
}

std::string help_text()
{
    return "usage: demo [--fullscreen]\n"
           "       demo --help | --version\n"
           "Runs the demo on the software PC in a window, in real time at the adapter's 70.086 "
           "Hz,\n"
           "until a key is pressed.\n"
           "\n"
           "  --fullscreen   start in fullscreen\n"
           "  --help         print this help and exit\n"
           "  --version      print the version and exit\n"
           "\n"
           "Keys: Alt+Enter or F11 toggles fullscreen; Shift, Ctrl, Alt, the Windows keys and the\n"
           "lock keys alone do nothing; any other key ends the demo, as do closing the window,\n"
           "Ctrl+C and SIGTERM.\n"
           "Exit status: 0 when the demo ends, 1 when no window can be opened (demo-capture runs\n"
           "the demo without a display), 2 for a bad argument.\n";
}

}  // namespace window
