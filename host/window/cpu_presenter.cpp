// The CPU way: the frame scaled by CpuScaler from its palette indices straight into the window's
// framebuffer (X shared memory under X11), only where the frame changed since the last one, and
// only the rectangles around that handed to the X server; the bars are drawn when the
// framebuffer is new.
#include <cstdint>
#include <vector>

#include "host/window/cpu_scale.hpp"
#include "host/window/presenter.hpp"

namespace window {
namespace {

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

class CpuPresenter final : public Presenter {
public:
    explicit CpuPresenter(SDL_Window* window) : window_(window) {}
    ~CpuPresenter() override
    {
        if (staging_ != nullptr) {
            SDL_FreeSurface(staging_);
        }
    }
    CpuPresenter(const CpuPresenter&) = delete;
    CpuPresenter& operator=(const CpuPresenter&) = delete;

    bool present(const media::PictureView& frame, std::string& error) override
    {
        if (!draw(frame, error)) {
            return false;
        }
        if (!whole_ && changed_.empty()) {
            return true;  // the same picture as before
        }
        const int status = whole_ ? SDL_UpdateWindowSurface(window_)
                                  : SDL_UpdateWindowSurfaceRects(window_, changed_.data(),
                                                                 static_cast<int>(changed_.size()));
        // A failure is a resize under way: the next frame draws into the new framebuffer.
        whole_ = status != 0;
        if (status != 0) {
            surface_ = nullptr;
        }
        return true;
    }

    void invalidate() override
    {
        surface_ = nullptr;  // SDL makes a new framebuffer after a resize
        whole_ = true;
    }

    std::string name() const override { return "framebuffer"; }

    void output_size(int& width, int& height) const override
    {
        width = 0;
        height = 0;
        if (surface_ != nullptr) {
            width = surface_w_;
            height = surface_h_;
        } else {
            SDL_GetWindowSizeInPixels(window_, &width, &height);
        }
    }

    bool start(std::string& error)
    {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) {
            error = std::string("cannot draw into the window's framebuffer: ") + SDL_GetError();
            return false;
        }
        SDL_FillRect(surface, nullptr, 0);
        SDL_UpdateWindowSurface(window_);
        return true;
    }

private:
    // Scales the frame into the framebuffer (through a 32-bit staging surface when the
    // framebuffer has another format) and notes the rectangles that changed.
    bool draw(const media::PictureView& frame, std::string& error)
    {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) {
            error = std::string("cannot draw into the window's framebuffer: ") + SDL_GetError();
            return false;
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
                    error = std::string("cannot make a 32-bit copy of the window's framebuffer: ") +
                            SDL_GetError();
                    surface_ = nullptr;
                    return false;
                }
            }
        }
        scaler_.set_layout(layout());  // the CPU's pre-scale is only arithmetic: no limit
        make_palette(frame.dac, format_, palette_);
        SDL_Surface* target = staging_ != nullptr ? staging_ : surface_;
        if (whole_) {
            SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));  // the bars
            scaler_.invalidate();
        }
        const bool lock = SDL_MUSTLOCK(target);
        if (lock && SDL_LockSurface(target) != 0) {
            error = std::string("cannot write into the window's framebuffer: ") + SDL_GetError();
            return false;
        }
        const std::vector<Rect>& drawn = scaler_.draw(
            frame.pixels, palette_, static_cast<uint8_t*>(target->pixels), target->pitch);
        if (lock) {
            SDL_UnlockSurface(target);
        }
        changed_.clear();
        for (const Rect& r : drawn) {
            changed_.push_back(SDL_Rect{r.x, r.y, r.w, r.h});
        }
        if (staging_ != nullptr && whole_) {
            SDL_BlitSurface(staging_, nullptr, surface_, nullptr);
        } else if (staging_ != nullptr) {
            for (const SDL_Rect& r : changed_) {
                SDL_Rect from = r;
                SDL_Rect to = r;  // the blit may clip it
                SDL_BlitSurface(staging_, &from, surface_, &to);
            }
        }
        return true;
    }

    SDL_Window* window_;
    CpuScaler scaler_;
    Palette palette_{};
    PixelFormat format_{};
    SDL_Surface* surface_ = nullptr;  // the framebuffer as last drawn
    SDL_Surface* staging_ = nullptr;  // 32-bit pixels when the framebuffer has another format
    int surface_w_ = 0;
    int surface_h_ = 0;
    bool whole_ = true;              // the bars to draw and all of the window to update
    std::vector<SDL_Rect> changed_;  // what the last conversion drew
};

}  // namespace

std::unique_ptr<Presenter> open_cpu_presenter(SDL_Window* window, std::string& error)
{
    // Without this SDL would build the framebuffer on an OpenGL renderer of its own, which costs
    // as much as the renderer would.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    auto presenter = std::make_unique<CpuPresenter>(window);
    if (!presenter->start(error)) {
        return nullptr;
    }
    return presenter;
}

}  // namespace window
