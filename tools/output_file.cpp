#include "tools/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace output_file {

namespace {

constexpr int max_links = 40;  // as the kernel's own limit on a path's symlinks

std::string folder_of(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a chain of symlinks ends (a path that need not exist yet). `magic` is set when a link
// of the chain lies in /proc, as /dev/stdout and /dev/fd/N do: such a link names an open file,
// not a path to replace. Empty with errno set when the chain is too long or unreadable.
std::string follow_links(std::string path, bool& magic)
{
    magic = false;
    for (int hop = 0; hop < max_links; ++hop) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        char* folder = realpath(folder_of(path).c_str(), nullptr);
        magic = folder != nullptr && std::strncmp(folder, "/proc/", 6) == 0;
        std::free(folder);
        if (magic) {
            return path;
        }
        std::string target(static_cast<std::size_t>(info.st_size) + 256, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            return {};
        }
        target.resize(static_cast<std::size_t>(length));
        if (target.front() == '/') {
            path = target;
        } else {
            path = folder_of(path).append("/").append(target);
        }
    }
    errno = ELOOP;
    return {};
}

// N when `link` is /proc/self/fd/N of this process, otherwise -1.
int own_descriptor(const std::string& link)
{
    char* folder = realpath(folder_of(link).c_str(), nullptr);
    const std::string own = "/proc/" + std::to_string(getpid()) + "/fd";
    const bool ours = folder != nullptr && own == folder;
    std::free(folder);
    const std::string base = base_of(link);
    if (!ours || base.empty() || base.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    return std::atoi(base.c_str());
}

}  // namespace

Output::~Output()
{
    abandon();
}

void Output::abandon()
{
    if (owns_fd_ && fd_ >= 0) {
        close(fd_);
    }
    fd_ = -1;
    owns_fd_ = false;
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
}

std::string Output::fail(const std::string& why) const
{
    return "cannot write " + name_ + ": " + why;
}

bool Output::open(const std::string& path, std::string& error)
{
    abandon();
    name_ = path == "-" ? std::string(stdout_name) : path;
    is_stdout_ = path == "-";
    seekable_ = false;
    if (is_stdout_) {
        fd_ = STDOUT_FILENO;
        return true;
    }
    if (path.empty()) {
        error = fail(std::strerror(ENOENT));
        return false;
    }
    bool magic = false;
    final_ = follow_links(path, magic);
    if (final_.empty()) {
        error = fail(std::strerror(errno));
        return false;
    }
    struct stat info {};
    const bool exists = stat(path.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) {
        error = fail(std::strerror(errno));
        return false;
    }
    if (exists && S_ISDIR(info.st_mode)) {
        error = fail(std::strerror(EISDIR));
        return false;
    }
    if (magic || (exists && !S_ISREG(info.st_mode))) {
        // A device, a FIFO, a terminal, an open file: written as it is, never replaced. A
        // descriptor of this process (/dev/stdout, /dev/fd/N) is used as it is open, since
        // opening it again may be refused where writing to it is allowed.
        const int own = magic ? own_descriptor(final_) : -1;
        fd_ = own >= 0 ? dup(own) : ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            error = fail(std::strerror(errno));
            return false;
        }
        owns_fd_ = true;
        // Standard output by another name (/dev/stdout, /dev/fd/1): write through standard
        // output itself, so that its position is shared and the caller knows.
        struct stat opened {};
        struct stat out {};
        if (magic && fstat(fd_, &opened) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
            opened.st_dev == out.st_dev && opened.st_ino == out.st_ino) {
            close(fd_);
            fd_ = STDOUT_FILENO;
            owns_fd_ = false;
            is_stdout_ = true;
        }
        return true;
    }

    // A new or regular file, perhaps behind symlinks: a temporary file beside the final one.
    std::string temp = folder_of(final_) + "/." + base_of(final_) + ".XXXXXX";
    fd_ = mkstemp(temp.data());
    if (fd_ < 0) {
        error = fail(std::strerror(errno));
        return false;
    }
    owns_fd_ = true;
    temp_ = temp;
    seekable_ = true;
    // mkstemp makes the file private: give it the mode of the file it replaces, or the one a new
    // file would have.
    mode_t mode = 0;
    if (exists) {
        mode = info.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd_, mode);
    return true;
}

bool Output::write(const void* data, std::size_t size, std::string& error)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd_, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = fail(std::strerror(errno));
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool Output::commit(std::string& error)
{
    if (temp_.empty()) {
        const bool closed = !owns_fd_ || close(fd_) == 0;
        const int saved = errno;
        owns_fd_ = false;
        fd_ = -1;
        if (!closed) {
            error = fail(std::strerror(saved));
            return false;
        }
        return true;
    }
    if (fsync(fd_) != 0) {
        error = fail(std::strerror(errno));
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    owns_fd_ = false;
    if (close(fd) != 0 || std::rename(temp_.c_str(), final_.c_str()) != 0) {
        error = fail(std::strerror(errno));
        return false;
    }
    temp_.clear();
    return true;
}

bool has_extension(const std::string& path, const std::string& extension)
{
    return path == "-" ||
           (path.size() >= extension.size() &&
            strcasecmp(path.c_str() + path.size() - extension.size(), extension.c_str()) == 0);
}

bool write_file(const std::string& path, const uint8_t* data, std::size_t size, std::string& error)
{
    Output out;
    return out.open(path, error) && out.write(data, size, error) && out.commit(error);
}

}  // namespace output_file
