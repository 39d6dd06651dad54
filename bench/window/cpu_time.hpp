// CPU time of this process and of the calling thread, for the window measurements.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <cstdint>

inline uint64_t cpu_ns()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ns = [](const timeval& t) {
        return static_cast<uint64_t>(t.tv_sec) * 1'000'000'000u +
               static_cast<uint64_t>(t.tv_usec) * 1000u;
    };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// CPU time of the calling thread: the one that runs the machine, the demo and the host.
inline uint64_t thread_cpu_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(ts.tv_nsec);
}
