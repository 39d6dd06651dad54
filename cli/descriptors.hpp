// Standard input, output and error for the programs: each main calls open_standard() before it
// opens anything else. A program started with one of them closed (`prog >&-`) would otherwise
// hand that number to the next file or socket it opens, and then write its banner into an X
// connection or an output file. Closed ones are opened on /dev/null; what a program then has to
// say there is an error, reported once on standard error by stdout_error().
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace descriptors {

// Which of descriptors 0, 1 and 2 were closed when the program started.
struct Closed {
    bool in = false;
    bool out = false;
    bool err = false;
};

// Opens /dev/null on each of descriptors 0 to 2 that is closed (an open returns the lowest free
// number, and the lower ones are open by then). False when /dev/null cannot be opened; the
// program cannot then keep its files off those numbers and should stop.
inline bool open_standard(Closed& closed)
{
    bool* const flags[3] = {&closed.in, &closed.out, &closed.err};
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        *flags[fd] = true;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            if (opened >= 0) {
                close(opened);
            }
            return false;
        }
    }
    return true;
}

// Flushes standard output and says why what was written there did not arrive: it was closed
// when the program started, or a write failed (a full disk, /dev/full). Empty when all is well.
inline std::string stdout_error(const Closed& closed)
{
    errno = 0;
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (closed.out) {
        return "it is closed";
    }
    if (failed) {
        return errno != 0 ? std::strerror(errno) : "a write failed";
    }
    return "";
}

}  // namespace descriptors
