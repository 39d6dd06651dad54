// How a frame reaches the window. Two presenters do it: SDL's renderer, which pre-scales the
// frame into a texture and fits that to the window on the GPU (gpu_presenter), and the CPU way,
// which does the same scaling in one pass from the frame's indices into the window's own
// framebuffer and hands the X server (or compositor) only the rows of the picture that changed
// (cpu_presenter). The host owns the window; a presenter draws into it at whatever size it has
// when a frame comes, so a size change of any origin is laid out for the window's real size.
#pragma once

#include <memory>
#include <string>

#include <SDL.h>

#include "host/window/layout.hpp"
#include "machine/model/pc.hpp"
#include "media/picture.hpp"

namespace window {

class Presenter {
public:
    virtual ~Presenter() = default;

    // Shows the frame, scaled to the window's current size between black bars. False, with
    // what failed in `error`, when it cannot.
    virtual bool present(const media::PictureView& frame, std::string& error) = 0;

    // The window's contents were lost or its size changed: the next frame draws all of it.
    virtual void invalidate() = 0;

    // The graphics device was reset and its textures lost. False, with what failed, when they
    // cannot be made again.
    virtual bool device_reset(std::string& /*error*/) { return true; }

    // The renderer's name, or "framebuffer" for the CPU way.
    virtual std::string name() const = 0;

    // The size of what is drawn into, in pixels (the drawable, not window coordinates).
    virtual void output_size(int& width, int& height) const = 0;

    // The picture's place there.
    Layout layout() const
    {
        int width = 0;
        int height = 0;
        output_size(width, height);
        return fit(width, height, max_prescale());
    }

protected:
    // The largest side of the pre-scaled picture (a renderer's texture limit).
    virtual int max_prescale() const { return no_texture_limit; }
};

// What SDL's renderer is: its name ("opengl", "software", ...) and, for OpenGL, the name of the
// implementation behind it ("llvmpipe (LLVM 15.0.6, 256 bits)", or "" when it says none).
struct RendererName {
    std::string name;
    std::string gl;
    // SDL's software renderer, or OpenGL on Mesa's llvmpipe, softpipe or swrast.
    bool draws_in_software() const;
    // "SDL's opengl renderer on llvmpipe (...)".
    std::string described() const;
    // Why the automatic way does not take it when it draws in software, in a few words.
    std::string software_reason() const;
};

// SDL's renderer on `window`, or null with the reason; `renderer` says which it is.
std::unique_ptr<Presenter> open_gpu_presenter(SDL_Window* window, RendererName& renderer,
                                              std::string& error);

// The CPU way on `window`, or null with the reason. The window must not have a renderer.
std::unique_ptr<Presenter> open_cpu_presenter(SDL_Window* window, std::string& error);

}  // namespace window
