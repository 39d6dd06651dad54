// The window program's command line.
#pragma once

#include <string>

namespace window {

struct Options {
    enum class Action { run, help, version, error };
    Action action = Action::run;
    bool fullscreen = false;  // start in fullscreen
    std::string error;        // for Action::error: the one line that says what is wrong
};

// Reads the arguments after the program name. Every argument is checked before any is acted on:
// one unknown, unexpected or repeated argument makes the whole line an error.
Options parse_options(int argc, const char* const* argv);

// The text of --help.
std::string help_text();

}  // namespace window
