// The window program's command line.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cli/args.hpp"

namespace window {

// How frames reach the screen: through SDL's accelerated renderer (two scaling passes on the GPU)
// or scaled on the CPU into the window's own framebuffer. Automatic: the renderer where it runs on
// a GPU, the CPU where it would be a software rasterizer or no renderer opens.
enum class Way : uint8_t { automatic, gpu, cpu };
// Their names on the command line, in the order of Way.
inline constexpr std::array<const char*, 3> way_names = {"auto", "gpu", "cpu"};

// The program's name, in its messages and usage lines, and the window's title.
inline constexpr const char* program = DEMO_PROGRAM;
inline constexpr const char* title = DEMO_TITLE;

// The environment variable that chooses the way when --present does not.
inline constexpr const char* way_variable = "DEMO_PRESENT";

struct Options {
    enum class Action { run, help, version, error };
    Action action = Action::run;
    bool fullscreen = false;  // start in fullscreen
    bool verbose = false;     // say on standard error which way frames are presented, and why
    Way way = Way::automatic;
    std::string error;  // for Action::error: the line that says what is wrong
};

// Reads the arguments after the program name. Every argument is checked before any is acted on:
// one unknown, unexpected or repeated argument makes the whole line an error. `way_env` is the
// value of way_variable (nullptr or empty when unset); --present overrides it.
Options parse_options(int argc, const char* const* argv, const char* way_env);

// Reads a way, one of way_names (`automatic` too unless `with_auto` is false), from an option's
// or the environment variable's value.
bool read_way(args::Values& values, Way& way, bool with_auto = true);

// The text of --help.
std::string help_text();

}  // namespace window
