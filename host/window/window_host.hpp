// The window host: runs the software PC in real time and shows it in an SDL2 window.
//
// The machine's clock is the system's monotonic clock since the host was made, in dot clocks.
// A wait sleeps until its deadline (a stop signal ends the sleep early); key presses, window
// events and stop signals are taken in when a wait ends, so each pass of the demo sees them at
// its key test. Each retrace's frame is converted, uploaded and presented at once, without
// waiting for the monitor: a display slower than 70 Hz just shows the newest frame.
//
// Two ways present a frame (see Way): SDL's renderer, which pre-scales into a texture and fits
// that to the window on the GPU, and the CPU way, which does the same scaling in one pass from
// the frame's indices into the window's framebuffer and hands the X server (or compositor) just
// the rows of the picture that changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

#include "host/rgba.hpp"
#include "host/window/cpu_scale.hpp"
#include "host/window/layout.hpp"
#include "host/window/options.hpp"
#include "machine/model/pc.hpp"

namespace window {

inline constexpr const char* title = "Vorrendalquiniseth";

// SIGINT and SIGTERM: each asks once for the demo to stop (a second one has the default effect,
// so a program that no longer answers can still be ended).
void install_stop_signals();

// Starts SDL's video. False, with SDL's reason, when there is no display to open a window on.
bool open_video(std::string& error);

// The one line for standard error when no window can be opened, with how to run without one.
std::string no_display_message(const std::string& reason);

class WindowHost : public model::Host {
public:
    // Uses the options' fullscreen, way and verbose; the window opens at the first mode set.
    explicit WindowHost(const Options& options = {});
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    uint64_t now() override;
    void wait_until(uint64_t t) override;
    void on_frame(const model::Frame& frame) override;
    void on_mode_set(uint8_t mode) override;
    void on_console(const char* text, std::size_t length) override;

    // The steps of on_frame, public so that measurements can time them one by one.
    //   gpu: convert the indices through the palette into RGBA pixels, upload them into the
    //        streaming texture, present: pre-scale, fit, letterbox, present.
    //   cpu: convert the indices through the palette and scale them into the framebuffer in one
    //        pass, the rows that changed since the last frame only; upload does nothing;
    //        present: the update of those rows (all of the window when its size changed).
    void convert(const model::Frame& frame);
    void upload();
    void present();

    // Takes in pending events and stop signals.
    void pump_events();

    bool has_window() const { return window_ != nullptr; }
    SDL_Window* sdl_window() const { return window_; }
    // The way taken (gpu or cpu, once the window is open) and why, in a few words.
    Way way() const { return way_; }
    const std::string& why() const { return why_; }
    // The renderer's name, or "framebuffer" for the CPU way.
    const char* renderer_name() const;
    // The size of the drawable in pixels (the framebuffer's for the CPU way).
    void output_size(int& width, int& height) const;
    Layout layout() const;

    // Nanoseconds of the monotonic clock at the machine's time 0.
    uint64_t origin_ns() const { return origin_ns_; }

private:
    Layout layout_for(int out_w, int out_h) const;
    void create_window();
    SDL_Window* open_window(bool hidden);
    bool choose_renderer();
    void convert_cpu(const model::Frame& frame);
    void present_cpu();
    void create_textures();
    void destroy_textures();
    void toggle_fullscreen();
    void take_signals();
    void request_stop();
    [[noreturn]] void fail(const char* what);

    uint64_t origin_ns_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_RendererInfo renderer_info_{};
    SDL_Texture* frame_texture_ = nullptr;   // 320x200, nearest
    SDL_Texture* scaled_texture_ = nullptr;  // the whole-number pre-scale, linear
    int scaled_w_ = 0;
    int scaled_h_ = 0;
    bool fullscreen_ = false;
    bool verbose_ = false;
    bool stop_requested_ = false;
    Way way_;
    std::string why_;
    // gpu: the frame in RGBA
    rgba::Table table_{};
    std::vector<uint32_t> pixels_;
    // cpu: the framebuffer as last drawn, and whether it needs its bars and a full update
    CpuScaler scaler_;
    Palette palette_{};
    PixelFormat format_{};
    SDL_Surface* surface_ = nullptr;
    SDL_Surface* staging_ = nullptr;  // 32-bit pixels when the framebuffer has another format
    int surface_w_ = 0;
    int surface_h_ = 0;
    bool drawn_ = false;
    bool whole_ = true;
    SDL_Rect changed_{};  // the rows of the picture that the last conversion drew
};

// Monotonic clock, nanoseconds.
uint64_t monotonic_ns();

}  // namespace window
