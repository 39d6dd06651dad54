// The GPU way: the frame converted through the palette straight into a streaming 320x200
// texture, pre-scaled by whole numbers (nearest) into a target texture, and that fitted to the
// window with linear filtering, between black bars.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/window/presenter.hpp"
#include "media/rgba.hpp"

namespace window {
namespace {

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

class GpuPresenter final : public Presenter {
public:
    GpuPresenter(SDL_Renderer* renderer, const SDL_RendererInfo& info)
        : renderer_(renderer), info_(info)
    {
    }
    ~GpuPresenter() override
    {
        destroy_textures();
        SDL_DestroyRenderer(renderer_);
    }
    GpuPresenter(const GpuPresenter&) = delete;
    GpuPresenter& operator=(const GpuPresenter&) = delete;

    bool create_textures(std::string& error)
    {
        frame_texture_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                              source_width, source_height);
        if (frame_texture_ == nullptr) {
            error = std::string("cannot make the frame's texture: ") + SDL_GetError();
            return false;
        }
        SDL_SetTextureScaleMode(frame_texture_, SDL_ScaleModeNearest);
        return true;
    }

    bool present(const media::PictureView& frame, std::string& error) override
    {
        if (!upload(frame, error)) {
            return false;
        }
        int out_w = 0;
        int out_h = 0;
        output_size(out_w, out_h);
        const Layout l = fit(out_w, out_h, max_prescale());
        SDL_Texture* picture = frame_texture_;
        if (!l.direct() && (info_.flags & SDL_RENDERER_TARGETTEXTURE) != 0) {
            picture = prescale(l);
        }
        const SDL_Rect target{l.target.x, l.target.y, l.target.w, l.target.h};
        if (l.target.w != out_w || l.target.h != out_h) {
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);  // the bars; the picture covers everything else
        }
        SDL_RenderCopy(renderer_, picture, nullptr, &target);
        SDL_RenderPresent(renderer_);
        return true;
    }

    void invalidate() override {}  // every frame is drawn whole

    bool device_reset(std::string& error) override
    {
        destroy_textures();
        if (!create_textures(error)) {
            error = "after the graphics device was reset, " + error;
            return false;
        }
        return true;
    }

    std::string name() const override { return info_.name; }

    void output_size(int& width, int& height) const override
    {
        width = 0;
        height = 0;
        SDL_GetRendererOutputSize(renderer_, &width, &height);
    }

protected:
    int max_prescale() const override
    {
        const int max_texture = std::min(info_.max_texture_width, info_.max_texture_height);
        return max_texture > 0 ? max_texture : Presenter::max_prescale();  // 0: no stated limit
    }

private:
    // The frame through the palette, straight into the streaming texture's memory.
    bool upload(const media::PictureView& frame, std::string& error)
    {
        const rgba::Table table = rgba::table(frame.dac);
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(frame_texture_, nullptr, &pixels, &pitch) != 0) {
            error = std::string("cannot write into the frame's texture: ") + SDL_GetError();
            return false;
        }
        constexpr int row_bytes = source_width * static_cast<int>(sizeof(uint32_t));
        if (pitch == row_bytes) {
            rgba::convert(frame.pixels, table, static_cast<uint32_t*>(pixels));
        } else {
            // Rows padded: converted aside, then copied row by row.
            rows_.resize(model::frame_pixels);
            rgba::convert(frame.pixels, table, rows_.data());
            for (int y = 0; y < source_height; ++y) {
                SDL_memcpy(static_cast<uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch,
                           rows_.data() + static_cast<std::size_t>(y) * source_width, row_bytes);
            }
        }
        SDL_UnlockTexture(frame_texture_);
        return true;
    }

    // The whole-number pre-scale into a target texture of that size; the frame's texture itself
    // when the renderer cannot make one.
    SDL_Texture* prescale(const Layout& l)
    {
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
        if (scaled_texture_ == nullptr || SDL_SetRenderTarget(renderer_, scaled_texture_) != 0) {
            return frame_texture_;
        }
        SDL_RenderCopy(renderer_, frame_texture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        return scaled_texture_;
    }

    void destroy_textures()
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

    SDL_Renderer* renderer_;
    SDL_RendererInfo info_;
    SDL_Texture* frame_texture_ = nullptr;   // 320x200, nearest
    SDL_Texture* scaled_texture_ = nullptr;  // the whole-number pre-scale, linear
    int scaled_w_ = 0;
    int scaled_h_ = 0;
    std::vector<uint32_t> rows_;  // only for a texture whose rows are padded
};

}  // namespace

bool RendererName::draws_in_software() const
{
    return name == "software" || is_software_gl(gl);
}

std::string RendererName::described() const
{
    return "SDL's " + name + " renderer" + (gl.empty() ? "" : " on " + gl);
}

std::string RendererName::software_reason() const
{
    return name == "software" ? "SDL's renderer would be its software renderer"
                              : "SDL's " + name + " renderer would draw" +
                                    (gl.empty() ? "" : " on " + gl) + ", in software";
}

std::unique_ptr<Presenter> open_gpu_presenter(SDL_Window* window, RendererName& renderer,
                                              std::string& error)
{
    // No vsync: frames come at the machine's 70.086 Hz, not the monitor's rate.
    SDL_Renderer* sdl = SDL_CreateRenderer(window, -1, 0);
    SDL_RendererInfo info{};
    if (sdl == nullptr || SDL_GetRendererInfo(sdl, &info) != 0) {
        error = std::string("SDL's renderer does not open: ") + SDL_GetError();
        if (sdl != nullptr) {
            SDL_DestroyRenderer(sdl);
        }
        return nullptr;
    }
    renderer.name = info.name;
    renderer.gl = renderer.name.rfind("opengl", 0) == 0 ? gl_renderer() : "";
    auto presenter = std::make_unique<GpuPresenter>(sdl, info);
    if (!presenter->create_textures(error)) {
        return nullptr;
    }
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    SDL_RenderPresent(sdl);
    return presenter;
}

}  // namespace window
