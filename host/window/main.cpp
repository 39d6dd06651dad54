// demo: the demo on the software PC, in a window, in real time.
#include <cstdio>
#include <string>

#include <SDL.h>

#include "demo/demo.hpp"
#include "host/window/window_host.hpp"
#include "machine/model/pc.hpp"

int main(int, char**)
{
    window::install_stop_signals();
    std::string error;
    if (!window::open_video(error)) {
        std::fprintf(stderr, "%s\n", window::no_display_message(error).c_str());
        return 1;
    }
    {
        window::WindowHost host;
        model::reset(&host);
        demo_main();
        model::reset(nullptr);
    }
    SDL_Quit();
    return 0;
}
