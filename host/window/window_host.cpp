#include "host/window/window_host.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/window/keys.hpp"
#include "host/window/timing.hpp"

namespace window {
namespace {

std::atomic<int> pending_stop{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_stop_signal(int)
{
    pending_stop.store(1, std::memory_order_relaxed);
}

constexpr int min_window_w = 320;
constexpr int min_window_h = 240;

// The name of the OpenGL implementation behind the current context, or "" when there is none.
std::string gl_renderer()
{
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int gl_renderer_name = 0x1F01;  // GL_RENDERER
    const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get != nullptr ? get(gl_renderer_name) : nullptr;
    return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

// Whether an OpenGL implementation draws in software: Mesa's llvmpipe, softpipe and swrast, and
// the one that Windows falls back to.
bool is_software_gl(const std::string& name)
{
    for (const char* software :
         {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "GDI Generic"}) {
        if (name.find(software) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The shifts of a 32-bit format whose red, green and blue are whole bytes; false for any other.
bool byte_channels(const SDL_PixelFormat& f, PixelFormat& out)
{
    const auto whole_byte = [](uint32_t mask, int shift) {
        return shift % 8 == 0 && mask == (0xFFu << shift);
    };
    if (f.BytesPerPixel != 4 || !whole_byte(f.Rmask, f.Rshift) || !whole_byte(f.Gmask, f.Gshift) ||
        !whole_byte(f.Bmask, f.Bshift)) {
        return false;
    }
    out = PixelFormat{f.Rshift, f.Gshift, f.Bshift, f.Amask};
    return true;
}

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
        const bool wayland_reachable =
            SDL_getenv("XDG_RUNTIME_DIR") != nullptr || SDL_getenv("WAYLAND_SOCKET") != nullptr ||
            (SDL_getenv("WAYLAND_DISPLAY") != nullptr && SDL_getenv("WAYLAND_DISPLAY")[0] == '/');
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
            error =
                std::string("no display reachable at ") +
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
    return std::string(program) + ": cannot open a window (" + reason +
           "); without a display, run the demo headless with demo-capture (see demo-capture "
           "--help)";
}

WindowHost::WindowHost(const Options& options)
    : origin_ns_(monotonic_ns()),
      fullscreen_(options.fullscreen),
      verbose_(options.verbose),
      way_(options.way),
      pixels_(model::frame_pixels)
{
}

WindowHost::~WindowHost()
{
    destroy_textures();
    if (staging_ != nullptr) {
        SDL_FreeSurface(staging_);
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
}

uint64_t WindowHost::now()
{
    return dots_from_ns(monotonic_ns() - origin_ns_);
}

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
    // Nothing to show while minimized or hidden: the frame is not even converted. Shown again,
    // the window is exposed and the next frame draws it whole.
    if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) {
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
    if (way_ == Way::cpu) {
        convert_cpu(frame);
        return;
    }
    table_ = rgba::table(frame.dac);
    rgba::convert(frame.pixels(), table_, pixels_.data());
}

void WindowHost::upload()
{
    if (way_ == Way::cpu) {
        return;  // the conversion wrote straight into the framebuffer
    }
    SDL_UpdateTexture(frame_texture_, nullptr, pixels_.data(),
                      source_width * static_cast<int>(sizeof(uint32_t)));
}

const char* WindowHost::renderer_name() const
{
    return way_ == Way::cpu ? "framebuffer" : renderer_info_.name;
}

void WindowHost::output_size(int& width, int& height) const
{
    width = 0;
    height = 0;
    if (way_ != Way::cpu) {
        SDL_GetRendererOutputSize(renderer_, &width, &height);
    } else if (surface_ != nullptr) {
        width = surface_w_;
        height = surface_h_;
    } else {
        SDL_GetWindowSizeInPixels(window_, &width, &height);
    }
}

Layout WindowHost::layout() const
{
    int out_w = 0;
    int out_h = 0;
    output_size(out_w, out_h);
    return layout_for(out_w, out_h);
}

Layout WindowHost::layout_for(int out_w, int out_h) const
{
    if (way_ == Way::cpu) {
        return fit(out_w, out_h);  // the CPU's pre-scale is only arithmetic: no texture limit
    }
    const int max_texture =
        std::min(renderer_info_.max_texture_width, renderer_info_.max_texture_height);
    return fit(out_w, out_h, max_texture > 0 ? max_texture : 16384);  // 0: no stated limit
}

void WindowHost::present()
{
    if (way_ == Way::cpu) {
        present_cpu();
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
                } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    surface_ = nullptr;  // SDL makes a new framebuffer at the new size
                } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    whole_ = true;  // the bars may have been lost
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
                if (renderer_ != nullptr) {
                    destroy_textures();
                    create_textures();
                }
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

SDL_Window* WindowHost::open_window(bool hidden)
{
    SDL_Rect usable{};
    int multiple = 3;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        multiple = default_multiple(usable.w, usable.h);
    }
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          min_window_w * multiple, min_window_h * multiple,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                              (hidden ? SDL_WINDOW_HIDDEN : 0) |
                                              (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (window == nullptr) {
        fail("cannot open the window");
    }
    SDL_SetWindowMinimumSize(window, min_window_w, min_window_h);
    return window;
}

// Opens SDL's renderer unless the CPU way was asked for; for the automatic choice, keeps it only
// when it draws on a GPU. True when the renderer is kept.
bool WindowHost::choose_renderer()
{
    if (way_ == Way::cpu) {
        why_ = "asked for";
        return false;
    }
    // No vsync: frames come at the machine's 70.086 Hz, not the monitor's rate.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr || SDL_GetRendererInfo(renderer_, &renderer_info_) != 0) {
        if (way_ == Way::gpu) {
            fail("cannot draw into the window");
        }
        why_ = std::string("no renderer opens: ") + SDL_GetError();
        return false;
    }
    const std::string name = renderer_info_.name;
    const std::string gl = name.rfind("opengl", 0) == 0 ? gl_renderer() : "";
    const std::string on = gl.empty() ? "" : " on " + gl;
    if (way_ == Way::gpu) {
        why_ = "asked for; SDL's " + name + " renderer" + on;
        return true;
    }
    if (name == "software" || is_software_gl(gl)) {
        why_ = name == "software" ? "SDL's renderer would be its software renderer"
                                  : "SDL's " + name + " renderer would draw" + on + ", in software";
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        renderer_info_ = SDL_RendererInfo{};
        return false;
    }
    why_ = "SDL's " + name + " renderer" + on;
    return true;
}

void WindowHost::create_window()
{
    // The automatic choice tries the renderer on a hidden window and shows it only when it keeps
    // the renderer; the CPU way then opens a window of its own, free of the renderer's context.
    const bool probe = way_ == Way::automatic;
    window_ = open_window(probe);
    if (choose_renderer()) {
        way_ = Way::gpu;
        if (probe) {
            SDL_ShowWindow(window_);
        }
        create_textures();
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
    } else {
        way_ = Way::cpu;
        if (probe) {
            SDL_DestroyWindow(window_);
            window_ = open_window(false);
        }
        // Without this SDL would build the framebuffer on an OpenGL renderer of its own, which
        // costs as much as the renderer would.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) {
            fail("cannot draw into the window's framebuffer");
        }
        SDL_FillRect(surface, nullptr, 0);
        SDL_UpdateWindowSurface(window_);
    }
    if (fullscreen_) {
        SDL_ShowCursor(SDL_DISABLE);
    }
    if (verbose_) {
        if (way_ == Way::cpu) {
            std::fprintf(stderr,
                         "%s: frames scaled on the CPU into the window's framebuffer (%s)\n",
                         program, why_.c_str());
        } else {
            std::fprintf(stderr, "%s: frames scaled by SDL's renderer (%s)\n", program,
                         why_.c_str());
        }
    }
}

void WindowHost::convert_cpu(const model::Frame& frame)
{
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
        fail("cannot draw into the window's framebuffer");
    }
    if (surface != surface_ || surface->w != surface_w_ || surface->h != surface_h_) {
        surface_ = surface;
        surface_w_ = surface->w;
        surface_h_ = surface->h;
        whole_ = true;
        if (staging_ != nullptr) {
            SDL_FreeSurface(staging_);
            staging_ = nullptr;
        }
        if (!byte_channels(*surface->format, format_)) {
            // A framebuffer of 15, 16 or 24 bits: scale into 32 bits and let SDL convert.
            staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface_w_, surface_h_, 32,
                                                      SDL_PIXELFORMAT_XRGB8888);
            if (staging_ == nullptr || !byte_channels(*staging_->format, format_)) {
                fail("cannot draw into the window's framebuffer");
            }
        }
    }
    scaler_.set_layout(fit(surface_w_, surface_h_));
    make_palette(frame.dac, format_, palette_);
    SDL_Surface* target = staging_ != nullptr ? staging_ : surface_;
    if (whole_) {
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));  // the bars
        scaler_.invalidate();
    }
    const bool lock = SDL_MUSTLOCK(target);
    if (lock && SDL_LockSurface(target) != 0) {
        return;
    }
    const CpuScaler::Rows rows = scaler_.draw(frame.pixels(), palette_,
                                              static_cast<uint8_t*>(target->pixels), target->pitch);
    if (lock) {
        SDL_UnlockSurface(target);
    }
    const Rect& t = scaler_.layout().target;
    changed_ = SDL_Rect{t.x, t.y + rows.first, t.w, rows.end - rows.first};
    if (staging_ != nullptr) {
        SDL_Rect from = changed_;
        SDL_Rect to = changed_;  // the blit may clip it
        SDL_BlitSurface(staging_, whole_ ? nullptr : &from, surface_, whole_ ? nullptr : &to);
    }
    drawn_ = true;
}

void WindowHost::present_cpu()
{
    if (!drawn_ || surface_ == nullptr) {
        return;
    }
    if (!whole_ && changed_.h == 0) {
        return;  // the same picture as before
    }
    const int status = whole_ ? SDL_UpdateWindowSurface(window_)
                              : SDL_UpdateWindowSurfaceRects(window_, &changed_, 1);
    if (status != 0) {
        surface_ = nullptr;  // resized under us: the next frame draws into a new framebuffer
        whole_ = true;
        return;
    }
    whole_ = false;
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
    std::fprintf(stderr, "%s\n",
                 no_display_message(std::string(what) + ": " + SDL_GetError()).c_str());
    SDL_Quit();
    std::exit(1);
}

}  // namespace window
