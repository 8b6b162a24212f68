#include "thread/OvPhaseThreads.h"

#include <gtest/gtest.h>

#include <limits>
#include <algorithm>
#include <thread>

TEST(PhaseThreads, OneThreadPerGrainFromTwoGrainsOn)
{
    const double g = 1e6;
    struct Case {
        double work;
        int limit, expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0.0, 8, 1},        {g, 8, 1},      {1.999 * g, 8, 1}, {2 * g, 8, 2}, {7.5 * g, 8, 7},
        {1e3 * g, 8, 8},    {1e3 * g, 0, 1}, {1e3 * g, -1, 1},  {-g, 8, 1},    {nan, 8, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OvPhaseThreads::forWork(c.work, g, c.limit), c.expected) << c.work / g << " grains";
    EXPECT_EQ(OvPhaseThreads::forWork(1e3 * g, 0.0, 8), 1);
    EXPECT_EQ(OvPhaseThreads::forWorkNow(1.999 * g, g, 8), 1);
}

TEST(PhaseThreads, NoMoreThanTheProcessorsNow)
{
    const int processors = int(std::max(1u, std::thread::hardware_concurrency()));
    const int idle = OvPhaseThreads::idleProcessors();
    EXPECT_GE(idle, 1);
    EXPECT_LE(idle, processors);
    const int now = OvPhaseThreads::forWorkNow(1e6, 1.0, 1000);
    EXPECT_GE(now, 1);
    EXPECT_LE(now, processors);
}
