// The demo on the software PC, in a window, in real time.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL.h>

#include "cli/descriptors.hpp"
#include "demo/demo.hpp"
#include "host/window/display.hpp"
#include "host/window/options.hpp"
#include "host/window/window_host.hpp"
#include "machine/model/pc.hpp"

namespace {

// What went to standard output (help, version) is checked like the banner: status 1 when lost.
int written(const descriptors::Closed& closed)
{
    // The text may still sit in stdio's buffer when the printing call returns, so success is
    // decided by this check and not by that call.
    const std::string lost = descriptors::stdout_error(closed);
    if (lost.empty()) {
        return 0;
    }
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", window::program, lost.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    descriptors::Closed closed;
    // This comes before any other work, so that a file or socket opened later cannot take the
    // number of a closed standard descriptor and receive output meant for it. What was closed is
    // remembered for the checks at the end.
    if (!descriptors::open_standard(closed)) {
        std::fprintf(stderr, "%s: cannot open /dev/null for a closed standard descriptor\n",
                     window::program);
        return 1;
    }
    // getenv gives null when the variable is unset, which parse_options accepts as no choice.
    const window::Options options =
        window::parse_options(argc, argv, std::getenv(window::way_variable));
    switch (options.action) {
        case window::Options::Action::error:
            std::fprintf(stderr, "%s\n", options.error.c_str());
            return args::usage_status;
        case window::Options::Action::help:
            std::fputs(window::help_text().c_str(), stdout);
            return written(closed);
        case window::Options::Action::version:
            std::puts(args::version_line(window::program).c_str());
            return written(closed);
        case window::Options::Action::run:
            break;
    }
    window::install_stop_signals();
    const window::Choice choice = window::choose_way(options.way);
    std::string error;
    if (!window::open_video(error)) {
        std::fprintf(stderr, "%s\n", window::no_display_message(error).c_str());
        return 1;
    }
    int status = 0;
    {
        // The inner block ends the host's life before SDL_Quit below; a host that outlived it
        // would be destroyed after SDL had shut down.
        window::WindowHost host(options, choice);
        model::reset(&host);
        demo_main();
        // Detaches the model first, so that it no longer points to the host when the block
        // destroys it.
        model::reset(nullptr);
        host.finish();
        if (!host.error().empty()) {
            std::fprintf(stderr, "%s: %s\n", window::program, host.error().c_str());
            status = 1;
        }
        // A closed standard output was replaced by /dev/null, where writes succeed, so the host
        // would see no error; the remembered flag reports the loss instead.
        const std::string lost = closed.out ? "it is closed" : host.console_error();
        if (!lost.empty()) {
            std::fprintf(stderr, "%s: cannot write the banner to standard output: %s\n",
                         window::program, lost.c_str());
            status = 1;
        }
    }
    SDL_Quit();
    return status;
}
