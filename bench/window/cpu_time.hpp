// CPU time of this process, for the window measurements.
#pragma once

#include <sys/resource.h>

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
