// The way frames reach the screen (presenter.hpp), chosen once by one rule: the way asked for;
// automatically, SDL's renderer where it draws on a GPU, the CPU way where it would draw in
// software or none opens. The rule is applied twice over: before the window opens, by a probe in
// a short-lived child process (choose_way), and when the window opens, to the renderer opened
// there (open_presenter), for what the probe could not settle.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <SDL.h>

#include "host/window/options.hpp"
#include "host/window/presenter.hpp"

namespace window {

// A way and why it was taken, in a few words.
struct Choice {
    Way way = Way::automatic;
    std::string why;
};

// For the automatic way: opens SDL's renderer on a hidden window in a short-lived child process
// and takes the CPU way when the renderer would draw in software or none opens (`why` says
// which). A process that has loaded an OpenGL driver keeps it, its threads and its memory to the
// end, so the program itself loads one only to use it. A renderer on a GPU is left to the window
// to open (the way stays automatic). Any other way is returned as asked. Call before open_video.
Choice choose_way(Way asked);

// The automatic way's rule for SDL's renderer as it opened on a window (`opened` false: it did
// not, for `error`): gpu where it draws on a GPU, otherwise cpu.
Choice judge_renderer(bool opened, const RendererName& renderer, const std::string& error);

// The presenter for `window` as `choice` says, with its way and why settled in `choice`; null
// with what failed. Where the automatic way turns down a renderer that opened, the window is
// made again by `reopen` (free of the renderer's context) for the CPU way.
std::unique_ptr<Presenter> open_presenter(SDL_Window*& window,
                                          const std::function<SDL_Window*()>& reopen,
                                          Choice& choice, std::string& error);

}  // namespace window
