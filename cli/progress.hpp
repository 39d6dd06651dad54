// A progress line for long runs, shown only when standard error is a terminal: frames done,
// frames per second and resident size, rewritten in place at most four times a second.
#pragma once

#include <chrono>
#include <cstdint>

namespace progress {

// Resident set size of this process in KiB, from /proc; -1 when it cannot be read.
long resident_kib();

class Line {
public:
    // `total` frames are expected (0: not known). Inactive when standard error is not a terminal
    // or the caller does not want it.
    explicit Line(uint64_t total, bool wanted = true);
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;
    ~Line() { finish(); }

    // Cheap when nothing is due: one clock read.
    void update(uint64_t done);
    // Clears the line, so that what follows starts on a clean line.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    bool active_;
    bool shown_ = false;
    uint64_t total_;
    Clock::time_point started_;
    Clock::time_point next_;
};

}  // namespace progress
