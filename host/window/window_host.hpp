// The window host: runs the software PC in real time and shows it in an SDL2 window.
//
// The machine's clock is the system's monotonic clock since the host was made, in dot clocks.
// A wait sleeps until its deadline (a stop signal ends the sleep early); key presses, window
// events and stop signals are taken in when a wait ends, so each pass of the demo sees them at
// its key test. Each retrace's frame is converted, uploaded and presented at once, without
// waiting for the monitor: a display slower than 70 Hz just shows the newest frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

#include "host/rgba.hpp"
#include "host/window/layout.hpp"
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
    explicit WindowHost(bool fullscreen = false);  // fullscreen: the window opens fullscreen
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    uint64_t now() override;
    void wait_until(uint64_t t) override;
    void on_frame(const model::Frame& frame) override;
    void on_mode_set(uint8_t mode) override;
    void on_console(const char* text, std::size_t length) override;

    // The steps of on_frame, public so that measurements can time them one by one.
    void convert(const model::Frame& frame);  // indices through the palette into RGBA pixels
    void upload();                             // the pixels into the streaming texture
    void present();                            // scale, letterbox, present

    // Takes in pending events and stop signals.
    void pump_events();

    bool has_window() const { return window_ != nullptr; }
    SDL_Window* sdl_window() const { return window_; }
    const char* renderer_name() const { return renderer_info_.name; }
    Layout layout() const;

    // Nanoseconds of the monotonic clock at the machine's time 0.
    uint64_t origin_ns() const { return origin_ns_; }

private:
    Layout layout_for(int out_w, int out_h) const;
    void create_window();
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
    bool stop_requested_ = false;
    rgba::Table table_{};
    std::vector<uint32_t> pixels_;
};

// Monotonic clock, nanoseconds.
uint64_t monotonic_ns();

}  // namespace window
