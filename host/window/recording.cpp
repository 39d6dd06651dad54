#include "host/window/recording.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/window/options.hpp"
#include "host/window/saving.hpp"
#include "media/output_file.hpp"

extern char** environ;

namespace window {
namespace {

// The recorder: beside this program (the build tree), or in the helper programs' folder of the
// prefix it is installed under. Empty when it is in neither.
std::string recorder_path(std::string& looked)
{
    const std::string name = std::string(program) + "-record";
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        looked = "/proc/self/exe cannot be read";
        return {};
    }
    const std::string exe(self, static_cast<std::size_t>(n));
    const std::string folder = exe.substr(0, exe.rfind('/') + 1);
    for (const std::string& candidate :
         {folder + name, std::string(folder).append(DEMO_RECORDER_FOLDER "/").append(name)}) {
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        looked += (looked.empty() ? "not in " : " nor in ") + output_file::quoted(candidate);
    }
    return {};
}

}  // namespace

Recording::~Recording()
{
    abandon();
}

bool Recording::start(const media::PictureView& first, std::string& error)
{
    abandon();
    if (!claim_name("mkv", claimed_, error)) {
        return false;
    }
    path_ = current_folder() + "/" + claimed_;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        error = "cannot start a recording: " + std::string(std::strerror(errno));
        abandon();
        return false;
    }
    // The recorder reads the stream on its standard input and writes nothing on its standard
    // output; in a process group of its own, a Ctrl+C at the terminal reaches only the window,
    // which then ends the recording properly.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // It starts with the signals it takes care of blocked, so that one sent while it loads
    // FFmpeg's libraries waits until it has set them up.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : recording::recorder_signals) {
        sigaddset(&blocked, signal);
    }
    posix_spawnattr_setsigmask(&attributes, &blocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::string looked;
    const std::string recorder = recorder_path(looked);
    std::string target = path_;
    char* arguments[] = {const_cast<char*>(recorder.c_str()), target.data(), nullptr};
    const int spawned = recorder.empty() ? ENOENT
                                         : posix_spawn(&recorder_, recorder.c_str(), &actions,
                                                       &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[1]);
    socket_ = fds[0];
    if (spawned != 0) {
        recorder_ = -1;
        error = recorder.empty() ? "cannot start the recorder " + std::string(program) +
                                       "-record: it is " + looked
                                 : "cannot start the recorder " + output_file::quoted(recorder) +
                                       ": " + std::strerror(spawned);
        abandon();
        return false;
    }
    frames_ = 0;
    return add(first, error);
}

bool Recording::send(const uint8_t* data, std::size_t size, std::string& error)
{
    std::size_t done = 0;
    while (done < size) {
        // No SIGPIPE if the recorder has gone: its reason is on standard error already.
        const ssize_t n = ::send(socket_, data + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            const std::string why = std::strerror(errno);
            abandon();
            error = "the recording into " + output_file::quoted(path_) +
                    " failed: the recorder stopped (" + why + ")" + kept_note();
            return false;
        }
    }
    return true;
}

bool Recording::add(const media::PictureView& frame, std::string& error)
{
    record_.resize(1 + recording::frame_bytes);
    record_[0] = recording::frame_tag;
    recording::pack(frame, record_.data() + 1);
    if (!send(record_.data(), record_.size(), error)) {
        return false;
    }
    ++frames_;
    return true;
}

bool Recording::stop(std::string& error)
{
    if (!send(&recording::end_tag, 1, error)) {
        return false;
    }
    close(socket_);
    socket_ = -1;
    const std::string why = reap();
    if (!why.empty()) {
        abandon();
        error = "the recording into " + output_file::quoted(path_) + " failed (" + why + ")" +
                kept_note();
        return false;
    }
    claimed_.clear();  // the finished file took the name's place
    return true;
}

std::string Recording::reap()
{
    int status = 0;
    pid_t done = -1;
    do {
        done = waitpid(recorder_, &status, 0);
    } while (done < 0 && errno == EINTR);
    recorder_ = -1;
    if (done < 0) {
        return "the recorder cannot be waited for: " + std::string(std::strerror(errno));
    }
    if (WIFSIGNALED(status)) {
        return "the recorder was ended by signal " + std::to_string(WTERMSIG(status)) + ", " +
               strsignal(WTERMSIG(status));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "the recorder said why";
}

void Recording::abandon()
{
    if (socket_ >= 0) {
        close(socket_);  // without the end tag: the recorder ends the file with what it has
        socket_ = -1;
    }
    if (recorder_ > 0) {
        reap();
    }
    // The recorder keeps every frame it wrote (even killed, its file plays up to its last
    // cluster) and removes a file it wrote nothing into; left to the window is a name the
    // recorder never took, or one it left empty when it died.
    kept_ = false;
    if (!claimed_.empty()) {
        struct stat info {};
        kept_ = stat(claimed_.c_str(), &info) == 0 && info.st_size > 0;
        if (!kept_) {
            unlink(claimed_.c_str());
        }
        claimed_.clear();
    }
}

std::string Recording::kept_note() const
{
    return kept_ ? "; what it wrote is kept there" : "; nothing was kept";
}

}  // namespace window
