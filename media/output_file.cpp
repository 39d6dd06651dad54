#include "media/output_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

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

std::string file_identity(const struct stat& info)
{
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

// Whether a rename into `folder` may replace the file there (`info`, when there is one): the
// folder writable and, when it is sticky, the file or the folder the user's own (root may).
bool may_rename_over(const std::string& folder, const struct stat* info)
{
    struct stat dir {};
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 ||
        stat(folder.c_str(), &dir) != 0) {
        return false;
    }
    if (info == nullptr || (dir.st_mode & S_ISVTX) == 0) {
        return true;
    }
    const uid_t user = geteuid();
    return user == 0 || info->st_uid == user || dir.st_uid == user;
}

// A free-looking name for a temporary file of `final`: ".NAME.XXXXXX" beside it.
std::string temporary_name(const std::string& final)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        const uint64_t mix = static_cast<uint64_t>(getpid()) * 2654435761u ^
                             static_cast<uint64_t>(std::time(nullptr));
        std::memcpy(bytes, &mix, sizeof bytes);
    }
    std::string name = folder_of(final) + "/." + base_of(final) + ".";
    for (const unsigned char b : bytes) {
        name += letters[b % (sizeof letters - 1)];
    }
    return name;
}

// The named temporary files of `final` (".NAME.XXXXXX", regular) that no writer holds locked:
// left by a run that was killed. `own` is the caller's own. Their paths, or empty.
std::string stale_temporaries(const std::string& final, const std::string& own)
{
    const std::string folder = folder_of(final);
    const std::string prefix = "." + base_of(final) + ".";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return {};
    }
    std::string found;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const std::string path = std::string(folder).append("/").append(name);
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0 ||
            path == own) {
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (!found.empty()) {
                found += ", ";
            }
            found += quoted(path);
        }
        if (fd >= 0) {
            close(fd);
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

std::string standard_output_identity()
{
    struct stat out {};
    return fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) ? file_identity(out) : "";
}

Output::~Output()
{
    abandon();
}

void Output::abandon()
{
    if (owns_fd_ && fd_ >= 0) {
        close(fd_);  // an unnamed temporary file goes with it
    }
    fd_ = -1;
    owns_fd_ = false;
    unnamed_ = false;
    if (target_fd_ >= 0) {
        close(target_fd_);
        target_fd_ = -1;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
}

std::string Output::fail(const std::string& why) const
{
    return "cannot write " + name_ + ": " + why;
}

void Output::resolve(const std::string& path)
{
    abandon();
    path_ = path;
    name_ = path == "-" ? std::string(stdout_name) : quoted(path);
    is_stdout_ = path == "-";
    seekable_ = false;
    identity_.clear();
    error_.clear();
    stale_note_.clear();
    way_ = Way::error;
    if (is_stdout_) {
        way_ = Way::standard_output;
        return;
    }
    if (path.empty()) {
        error_ = fail(std::strerror(ENOENT));
        return;
    }
    final_ = follow_links(path, magic_);
    if (final_.empty()) {
        error_ = fail(std::strerror(errno));
        return;
    }
    exists_ = stat(path.c_str(), &info_) == 0;
    if (!exists_ && errno != ENOENT) {
        error_ = fail(std::strerror(errno));
        return;
    }
    if (exists_ && S_ISDIR(info_.st_mode)) {
        error_ = fail(std::strerror(EISDIR));
        return;
    }
    if (magic_ || (exists_ && !S_ISREG(info_.st_mode))) {
        // A device, a FIFO, a terminal, an open file: written as it is, never replaced.
        // Standard output by another name (/dev/stdout, /dev/fd/1) is written through standard
        // output itself, so that its position is shared and the caller knows.
        struct stat out {};
        is_stdout_ = magic_ && exists_ && fstat(STDOUT_FILENO, &out) == 0 &&
                     out.st_dev == info_.st_dev && out.st_ino == info_.st_ino;
        way_ = is_stdout_ ? Way::standard_output : Way::through;
        return;
    }
    way_ = Way::file;
    if (exists_) {
        identity_ = file_identity(info_);
    } else {
        char* folder = realpath(folder_of(final_).c_str(), nullptr);
        identity_ =
            (folder != nullptr ? std::string(folder) : folder_of(final_)) + "/" + base_of(final_);
        std::free(folder);
    }
}

bool Output::open(std::string& error)
{
    switch (way_) {
        case Way::error:
            error = error_;
            return false;
        case Way::standard_output:
            fd_ = STDOUT_FILENO;
            return true;
        case Way::file:
            return open_file(error);
        case Way::through:
            break;
    }
    // A descriptor of this process (/dev/fd/N) is used as it is open, since opening it again
    // may be refused where writing to it is allowed.
    const int own = magic_ ? own_descriptor(final_) : -1;
    fd_ = own >= 0 ? dup(own) : ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        error = fail(std::strerror(errno));
        return false;
    }
    owns_fd_ = true;
    return true;
}

bool Output::open_in_place(const std::string& path, std::string& error)
{
    abandon();
    path_ = path;
    name_ = quoted(path);
    is_stdout_ = false;
    identity_.clear();
    way_ = Way::through;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                 0666);
    struct stat info {};
    if (fd_ < 0 || fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = fail(fd_ < 0 ? std::strerror(errno) : "not a regular file");
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
        return false;
    }
    owns_fd_ = true;
    seekable_ = true;
    return true;
}

// A new or regular file, perhaps behind symlinks: a temporary file beside the final one.
bool Output::open_file(std::string& error)
{
    // The rename would replace a file that the user may not write; a redirection would not.
    if (exists_ && faccessat(AT_FDCWD, final_.c_str(), W_OK, AT_EACCESS) != 0) {
        error = fail(std::strerror(errno));
        return false;
    }
    // A redirection would write a file that a rename may not replace.
    if (exists_ && !may_rename_over(folder_of(final_), &info_)) {
        return open_through_copy(error);
    }
    if (!open_temporary(folder_of(final_), error)) {
        return false;
    }
    // The temporary file is private and the user's: give it the owner, group and mode of the
    // file it replaces, as far as the user may (the owner first: a change of owner clears the
    // set-user-ID bit), or the mode a new file would have.
    mode_t mode = 0;
    if (exists_) {
        const bool owner = fchown(fd_, info_.st_uid, info_.st_gid) == 0;
        const bool group = owner || fchown(fd_, static_cast<uid_t>(-1), info_.st_gid) == 0;
        static_cast<void>(group);  // otherwise the user's own group, as for a new file
        mode = info_.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd_, mode);
    return true;
}

// An unnamed temporary file in `folder` where its file system makes one and this process can
// link it in later through /proc; otherwise a named one, locked while it is written.
bool Output::open_temporary(const std::string& folder, std::string& error)
{
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0 && access(("/proc/self/fd/" + std::to_string(fd_)).c_str(), F_OK) == 0) {
        owns_fd_ = true;
        unnamed_ = true;
        seekable_ = true;
        return true;
    }
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        error = fail(std::strerror(errno));
        return false;
    }
    if (fd_ >= 0) {
        close(fd_);
    }
    std::string temp = folder + "/." + base_of(final_) + ".XXXXXX";
    fd_ = mkstemp(temp.data());
    if (fd_ < 0) {
        error = fail(std::strerror(errno));
        return false;
    }
    flock(fd_, LOCK_EX | LOCK_NB);
    owns_fd_ = true;
    temp_ = temp;
    seekable_ = true;
    const std::string stale = stale_temporaries(final_, temp_);
    if (!stale.empty()) {
        stale_note_ = "temporary files of " + quoted(final_) +
                      " that a killed run left (nothing writes them): " + stale;
    }
    return true;
}

// The file itself, opened now (so that a refusal comes before the run), with the output kept
// apart until complete: in an unnamed temporary file beside it or in the temporary folder, or,
// where neither can be made, written into the file straight away as a redirection does.
bool Output::open_through_copy(std::string& error)
{
    target_fd_ = ::open(final_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (target_fd_ < 0) {
        error = fail(std::strerror(errno));
        return false;
    }
    const char* tmpdir = std::getenv("TMPDIR");
    for (const std::string& folder :
         {folder_of(final_), std::string(tmpdir != nullptr ? tmpdir : "/tmp"),
          std::string("/tmp")}) {
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            owns_fd_ = true;
            seekable_ = true;
            return true;
        }
    }
    if (ftruncate(target_fd_, 0) != 0) {
        error = fail(std::strerror(errno));
        return false;
    }
    fd_ = target_fd_;
    target_fd_ = -1;
    owns_fd_ = true;
    seekable_ = true;
    return true;
}

// Gives the unnamed temporary file the final name: linked there when the name is free,
// otherwise linked under a temporary name and renamed over the file it replaces.
bool Output::link_in_place(std::string& error)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    bool linked = !exists_ &&
                  linkat(AT_FDCWD, self.c_str(), AT_FDCWD, final_.c_str(), AT_SYMLINK_FOLLOW) == 0;
    int saved = errno;
    for (int attempt = 0; !linked && (attempt == 0 || saved == EEXIST) && attempt < 100;
         ++attempt) {
        const std::string temp = temporary_name(final_);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            saved = errno;
            continue;
        }
        linked = std::rename(temp.c_str(), final_.c_str()) == 0;
        saved = errno;
        if (!linked) {
            unlink(temp.c_str());
            break;
        }
    }
    const bool closed = close(fd_) == 0;
    saved = linked && !closed ? errno : saved;
    fd_ = -1;
    owns_fd_ = false;
    unnamed_ = false;
    if (!linked || !closed) {
        error = fail(std::strerror(saved));
        return false;
    }
    return true;
}

// Copies the complete output over the contents of the file written through.
bool Output::copy_over(std::string& error)
{
    std::vector<uint8_t> buffer(1 << 20);
    bool ok = lseek(fd_, 0, SEEK_SET) == 0 && ftruncate(target_fd_, 0) == 0;
    while (ok) {
        ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n == 0) {
            break;
        }
        ok = n > 0 || errno == EINTR;
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t written =
                ::write(target_fd_, buffer.data() + done, static_cast<std::size_t>(n - done));
            ok = written > 0 || (written < 0 && errno == EINTR);
            done += written > 0 ? written : 0;
        }
    }
    ok = ok && fsync(target_fd_) == 0;
    const int saved = errno;
    const bool closed = close(target_fd_) == 0;
    target_fd_ = -1;
    close(fd_);
    fd_ = -1;
    owns_fd_ = false;
    if (!ok || !closed) {
        error = fail(std::strerror(ok ? errno : saved));
        return false;
    }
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
    if (target_fd_ >= 0) {
        return copy_over(error);
    }
    if (unnamed_) {
        if (fsync(fd_) != 0) {
            error = fail(std::strerror(errno));
            return false;
        }
        return link_in_place(error);
    }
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

std::string quoted(const std::string& path)
{
    const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; };
    if (std::none_of(path.begin(), path.end(), control)) {
        return path;
    }
    std::string out = "$'";
    for (const char c : path) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\'':
                out += "\\'";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (control(c)) {
                    char octal[8];
                    std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
                    out += octal;
                } else {
                    out += c;
                }
        }
    }
    return out + "'";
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
