// The web page's clock: continuous across changes of rate and time, and its inverse.
#include <gtest/gtest.h>

#include "host/web/clock.hpp"

namespace {

constexpr double dots_per_ms = 25'175.0;  // 25.175 MHz, written out independently

TEST(WebClock, RunsAtItsRateAndStaysContinuousAcrossChanges)
{
    web::Clock clock;
    clock.start(1000.0, 1.0);
    EXPECT_EQ(clock.dots(1000.0), 0u);
    EXPECT_EQ(clock.dots(1010.0), static_cast<uint64_t>(10 * dots_per_ms));
    // Page time before the start reads the start. The time is read at run time: a conversion of
    // a negative count that the compiler works out itself could come out as anything.
    volatile double before_start = 900.0;
    EXPECT_EQ(clock.dots(before_start), 0u);

    struct Case {
        double at_ms;
        double rate;
    };
    // Each change keeps the time it is made at; then the time grows at the new rate.
    const Case changes[] = {{1010.0, 0.5}, {1030.0, 0.1}, {1130.0, 0.0}, {5000.0, 1.0}};
    uint64_t expected = clock.dots(1010.0);
    double last_ms = 1010.0;
    double last_rate = 1.0;
    for (const Case& c : changes) {
        expected += static_cast<uint64_t>(last_rate * (c.at_ms - last_ms) * dots_per_ms);
        clock.set_rate(c.at_ms, c.rate);
        EXPECT_EQ(clock.dots(c.at_ms), expected) << "at " << c.at_ms;
        last_ms = c.at_ms;
        last_rate = c.rate;
    }
    // Paused from 1130 to 5000 ms: 10 + 10 + 10 ms of model time in all.
    EXPECT_EQ(expected, static_cast<uint64_t>(30 * dots_per_ms));
}

TEST(WebClock, PageTimeOfAModelTimeIsTheInverse)
{
    web::Clock clock;
    clock.start(50.0, 0.5);
    const uint64_t target = 1'000'000;
    const double ms = clock.page_ms_at(target);
    EXPECT_GE(clock.dots(ms + 1e-6), target - 1);
    EXPECT_LT(clock.dots(ms - 0.01), target);
    EXPECT_EQ(clock.page_ms_at(0), 50.0);  // already reached

    clock.set_time(100.0, 2'000'000);  // a run on the virtual clock hands its time over
    EXPECT_EQ(clock.dots(100.0), 2'000'000u);
    clock.set_rate(100.0, 0.0);
    EXPECT_TRUE(std::isinf(clock.page_ms_at(2'000'001)));
    EXPECT_EQ(clock.dots(1e9), 2'000'000u);
}

}  // namespace
