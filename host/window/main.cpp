// The demo on the software PC, in a window, in real time.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL.h>

#include "demo/demo.hpp"
#include "host/window/options.hpp"
#include "host/window/window_host.hpp"
#include "machine/model/pc.hpp"

int main(int argc, char** argv)
{
    const window::Options options =
        window::parse_options(argc, argv, std::getenv(window::way_variable));
    switch (options.action) {
        case window::Options::Action::error:
            std::fprintf(stderr, "%s\n", options.error.c_str());
            return args::usage_status;
        case window::Options::Action::help:
            std::fputs(window::help_text().c_str(), stdout);
            return 0;
        case window::Options::Action::version:
            std::puts(args::version_line(window::program).c_str());
            return 0;
        case window::Options::Action::run:
            break;
    }
    window::install_stop_signals();
    std::string error;
    if (!window::open_video(error)) {
        std::fprintf(stderr, "%s\n", window::no_display_message(error).c_str());
        return 1;
    }
    {
        window::WindowHost host(options);
        model::reset(&host);
        demo_main();
        model::reset(nullptr);
    }
    SDL_Quit();
    return 0;
}
