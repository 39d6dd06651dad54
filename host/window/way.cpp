/*
 * Settles whether frames are drawn by SDL's renderer or by the CPU. The early probe runs in a
 * forked child, which sends a letter and a reason back through a pipe; only a 'c' settles the
 * matter there, and anything else leaves the way automatic. When the real window opens, a way
 * still automatic is judged again on the renderer opened there. Both places use judge_renderer, so
 * they cannot come to follow different rules.
 */
#include "host/window/way.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "host/window/display.hpp"
#include "host/window/layout.hpp"

namespace window {
namespace {

// The probe's answer: the rule's way for the renderer, 'g' or 'c', then why. Nothing: no display.
std::string probe_renderer()
{
    std::string error;
    if (!open_video(error)) {
        return "";
    }
    SDL_Window* window = SDL_CreateWindow(title, 0, 0, unit_width, unit_height, SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        return "";
    }
    RendererName renderer;
    const bool opened = open_gpu_presenter(window, renderer, error) != nullptr;
    const Choice judged = judge_renderer(opened, renderer, error);
    return (judged.way == Way::gpu ? "g" : "c") + judged.why;
}

}  // namespace

Choice choose_way(Way asked)
{
    if (asked != Way::automatic) {
        return Choice{asked, "asked for"};
    }
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return Choice{};  // the window probes the renderer itself
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        const std::string answer = probe_renderer();
        std::size_t done = 0;
        // A write to a pipe may take fewer bytes than it was given, so the rest is sent from where
        // it stopped.
        while (done < answer.size()) {
            const ssize_t n = write(pipe_fds[1], answer.data() + done, answer.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        _exit(0);  // no exit handlers: they belong to the parent
    }
    // The parent's copy of the write end has to go before the reading starts: while it is open,
    // read never reports the end of the stream and the loop below would not finish.
    close(pipe_fds[1]);
    std::string answer;
    // When fork fails, child is -1 and the answer stays empty, which leaves the way automatic.
    if (child > 0) {
        char buffer[512];
        for (;;) {
            const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
            if (n > 0) {
                answer.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
        // Collects the child so that it does not stay behind as a zombie; a signal that interrupts
        // the wait just starts it again.
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    close(pipe_fds[0]);
    if (answer.empty() || answer[0] != 'c') {
        return Choice{};  // on a GPU, or not known: the window opens the renderer and sees
    }
    return Choice{Way::cpu, answer.substr(1)};
}

Choice judge_renderer(bool opened, const RendererName& renderer, const std::string& error)
{
    if (!opened) {
        return Choice{Way::cpu, "no renderer opens: " + error};
    }
    if (renderer.draws_in_software()) {
        return Choice{Way::cpu, renderer.software_reason()};
    }
    return Choice{Way::gpu, renderer.described()};
}

std::unique_ptr<Presenter> open_presenter(SDL_Window*& window,
                                          const std::function<SDL_Window*()>& reopen,
                                          Choice& choice, std::string& error)
{
    if (choice.way != Way::cpu) {
        RendererName renderer;
        std::unique_ptr<Presenter> presenter = open_gpu_presenter(window, renderer, error);
        // A renderer asked for by name is not judged: it is kept even if it draws in software, and
        // a failure to open returns null instead of falling back to the CPU.
        if (choice.way == Way::gpu) {
            if (presenter != nullptr) {
                choice.why = "asked for; " + renderer.described();
            }
            return presenter;
        }
        choice = judge_renderer(presenter != nullptr, renderer, error);
        if (choice.way == Way::gpu) {
            return presenter;
        }
        if (presenter != nullptr) {
            // Turned down: the CPU way starts on a window of its own, free of the renderer's
            // context.
            presenter.reset();
            SDL_DestroyWindow(window);
            // window is the caller's own pointer, so the caller now holds the new window, or null
            // if none opened, and not the destroyed one.
            window = reopen();
            if (window == nullptr) {
                error = std::string("cannot open the window: ") + SDL_GetError();
                return nullptr;
            }
        }
    }
    choice.way = Way::cpu;
    return open_cpu_presenter(window, error);
}

}  // namespace window
