/*
 * Draws a status line on standard error from the caller's frame count, dropping updates that come
 * before the next due time, and erases it at the end if it was ever drawn.
 */
#include "cli/progress.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace progress {

namespace {

constexpr std::chrono::milliseconds interval{250};

}  // namespace

long resident_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // Skips the six characters of the label; strtol passes over the blanks and stops at
            // the unit.
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// The first update is due at once, since `next_` starts at the start time.
Line::Line(uint64_t total, bool wanted)
    : active_(wanted && isatty(STDERR_FILENO) == 1),
      total_(total),
      started_(Clock::now()),
      next_(started_)
{
}

void Line::update(uint64_t done)
{
    if (!active_) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (now < next_) {
        return;
    }
    // Counted from now, so a long pause is not followed by a burst of redraws.
    next_ = now + interval;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    char of_total[48] = "";
    if (total_ != 0) {
        // With 50 of 200 done this gives " of 200 (25%)"; an unknown total leaves the text empty
        // and avoids dividing by zero.
        std::snprintf(of_total, sizeof of_total, " of %llu (%.0f%%)",
                      static_cast<unsigned long long>(total_), 100.0 * done / total_);
    }
    // \r returns to the line's start, \033[K clears what a longer earlier line left.
    std::fprintf(stderr, "\rframes %llu%s  %.0f fps  resident %.1f MiB\033[K",
                 static_cast<unsigned long long>(done), of_total, done / seconds,
                 resident_kib() / 1024.0);
    std::fflush(stderr);
    shown_ = true;
}

void Line::finish()
{
    if (shown_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        shown_ = false;
    }
}

}  // namespace progress
