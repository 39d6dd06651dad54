#include "host/window/window_host.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "host/window/keys.hpp"
#include "host/window/timing.hpp"

namespace window {
namespace {

std::atomic<int> pending_stop{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_stop_signal(int) { pending_stop.store(1, std::memory_order_relaxed); }

constexpr int min_window_w = 320;
constexpr int min_window_h = 240;

}  // namespace

uint64_t monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(ts.tv_nsec);
}

void install_stop_signals()
{
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // no SA_RESTART: the signal ends a sleep at once
    for (const int signal : {SIGINT, SIGTERM}) {
        // A signal the parent chose to ignore (a shell's background job) stays ignored.
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
}

bool open_video(std::string& error)
{
    // The host turns signals into a key itself; SDL must not install its own handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Frames are presented without waiting for vsync; a compositor then shows the newest one
    // at its own refresh, without tearing, so the window should not bypass it.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        // Only drivers that show a window somebody can see, and Wayland only when a compositor
        // can be reached at all (probing it otherwise makes libwayland complain on stderr).
        const bool wayland_reachable = SDL_getenv("XDG_RUNTIME_DIR") != nullptr ||
                                       SDL_getenv("WAYLAND_SOCKET") != nullptr ||
                                       (SDL_getenv("WAYLAND_DISPLAY") != nullptr &&
                                        SDL_getenv("WAYLAND_DISPLAY")[0] == '/');
        std::string drivers;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            const std::string name = SDL_GetVideoDriver(i);
            if (name == "offscreen" || name == "dummy" || name == "evdev" ||
                (name == "wayland" && !wayland_reachable)) {
                continue;
            }
            drivers += (drivers.empty() ? "" : ",") + name;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        const char* x11 = SDL_getenv("DISPLAY");
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        if (x11 == nullptr && wayland == nullptr) {
            error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        } else {
            error = std::string("no display reachable at ") +
                    (x11 != nullptr ? std::string("DISPLAY=") + x11 : std::string()) +
                    (x11 != nullptr && wayland != nullptr ? ", " : "") +
                    (wayland != nullptr ? std::string("WAYLAND_DISPLAY=") + wayland : std::string()) +
                    "; SDL: " + SDL_GetError();
        }
        return false;
    }
    return true;
}

std::string no_display_message(const std::string& reason)
{
    return "demo: cannot open a window (" + reason +
           "); without a display, run the demo headless with demo-capture (see demo-capture --help)";
}

WindowHost::WindowHost(bool fullscreen)
    : origin_ns_(monotonic_ns()), fullscreen_(fullscreen), pixels_(model::frame_pixels)
{
}

WindowHost::~WindowHost()
{
    destroy_textures();
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
}

uint64_t WindowHost::now() { return dots_from_ns(monotonic_ns() - origin_ns_); }

void WindowHost::wait_until(uint64_t t)
{
    const uint64_t deadline = origin_ns_ + ns_until_dots(t);
    for (uint64_t ns = monotonic_ns(); ns < deadline; ns = monotonic_ns()) {
        const timespec until{static_cast<time_t>(deadline / 1'000'000'000u),
                             static_cast<long>(deadline % 1'000'000'000u)};
        if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
            take_signals();
        }
    }
    pump_events();
}

void WindowHost::on_frame(const model::Frame& frame)
{
    if (window_ == nullptr) {
        return;
    }
    convert(frame);
    upload();
    present();
}

void WindowHost::on_mode_set(uint8_t)
{
    if (window_ == nullptr) {
        create_window();
    }
}

void WindowHost::on_console(const char* text, std::size_t length)
{
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

void WindowHost::convert(const model::Frame& frame)
{
    table_ = rgba::table(frame.dac);
    rgba::convert(frame.pixels(), table_, pixels_.data());
}

void WindowHost::upload()
{
    SDL_UpdateTexture(frame_texture_, nullptr, pixels_.data(),
                      source_width * static_cast<int>(sizeof(uint32_t)));
}

Layout WindowHost::layout() const
{
    int out_w = 0;
    int out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    return layout_for(out_w, out_h);
}

Layout WindowHost::layout_for(int out_w, int out_h) const
{
    const int max_texture = std::min(renderer_info_.max_texture_width,
                                     renderer_info_.max_texture_height);
    return fit(out_w, out_h, max_texture > 0 ? max_texture : 16384);  // 0: no stated limit
}

void WindowHost::present()
{
    if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) {
        return;
    }
    int out_w = 0;
    int out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    const Layout l = layout_for(out_w, out_h);
    SDL_Texture* picture = frame_texture_;
    if (!l.direct() && (renderer_info_.flags & SDL_RENDERER_TARGETTEXTURE) != 0) {
        const int w = source_width * l.scale_x;
        const int h = source_height * l.scale_y;
        if (scaled_texture_ == nullptr || scaled_w_ != w || scaled_h_ != h) {
            if (scaled_texture_ != nullptr) {
                SDL_DestroyTexture(scaled_texture_);
            }
            scaled_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                                SDL_TEXTUREACCESS_TARGET, w, h);
            scaled_w_ = w;
            scaled_h_ = h;
            if (scaled_texture_ != nullptr) {
                SDL_SetTextureScaleMode(scaled_texture_, SDL_ScaleModeLinear);
            }
        }
        if (scaled_texture_ != nullptr && SDL_SetRenderTarget(renderer_, scaled_texture_) == 0) {
            SDL_RenderCopy(renderer_, frame_texture_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            picture = scaled_texture_;
        }
    }
    const SDL_Rect target{l.target.x, l.target.y, l.target.w, l.target.h};
    if (l.target.w != out_w || l.target.h != out_h) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);  // the bars; the picture covers everything else
    }
    SDL_RenderCopy(renderer_, picture, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

void WindowHost::pump_events()
{
    take_signals();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT:
            request_stop();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                request_stop();  // also when SDL is told not to quit on the last window's close
            }
            break;
        case SDL_KEYDOWN: {
            const KeyDecision key = decide_key(event.key.keysym.scancode, event.key.keysym.mod,
                                               event.key.repeat != 0);
            if (key.use == KeyUse::toggle_fullscreen) {
                toggle_fullscreen();
            } else if (key.use == KeyUse::press) {
                model::press_key(key.code);
            }
            break;
        }
        case SDL_RENDER_DEVICE_RESET:
            destroy_textures();
            create_textures();
            break;
        default:
            break;
        }
    }
}

void WindowHost::request_stop()
{
    // A close button and the quit request it brings are one request: one key.
    if (!stop_requested_) {
        stop_requested_ = true;
        model::press_key(stop_key);
    }
}

void WindowHost::take_signals()
{
    if (pending_stop.exchange(0, std::memory_order_relaxed) != 0) {
        model::press_key(stop_key);
    }
}

void WindowHost::create_window()
{
    SDL_Rect usable{};
    int multiple = 3;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        multiple = default_multiple(usable.w, usable.h);
    }
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               min_window_w * multiple, min_window_h * multiple,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                   (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (window_ == nullptr) {
        fail("cannot open the window");
    }
    if (fullscreen_) {
        SDL_ShowCursor(SDL_DISABLE);
    }
    SDL_SetWindowMinimumSize(window_, min_window_w, min_window_h);
    // No vsync: frames come at the machine's 70.086 Hz, not the monitor's rate.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr || SDL_GetRendererInfo(renderer_, &renderer_info_) != 0) {
        fail("cannot draw into the window");
    }
    create_textures();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
}

void WindowHost::create_textures()
{
    frame_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                       SDL_TEXTUREACCESS_STREAMING, source_width, source_height);
    if (frame_texture_ == nullptr) {
        fail("cannot make the frame texture");
    }
    SDL_SetTextureScaleMode(frame_texture_, SDL_ScaleModeNearest);
}

void WindowHost::destroy_textures()
{
    if (scaled_texture_ != nullptr) {
        SDL_DestroyTexture(scaled_texture_);
        scaled_texture_ = nullptr;
    }
    if (frame_texture_ != nullptr) {
        SDL_DestroyTexture(frame_texture_);
        frame_texture_ = nullptr;
    }
}

void WindowHost::toggle_fullscreen()
{
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
}

void WindowHost::fail(const char* what)
{
    std::fprintf(stderr, "%s\n", no_display_message(std::string(what) + ": " + SDL_GetError()).c_str());
    SDL_Quit();
    std::exit(1);
}

}  // namespace window
