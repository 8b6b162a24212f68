// The thread team of the factorisation and the solves: an exception of a
// job on any thread, the calling one or a helper, leaves run() on the
// calling thread once every thread is out, and the team runs the next loop
// whole.

#include "OvpThreadTeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(ThreadTeam, AJobThatThrowsOnAnyThreadLeavesRunOnTheCaller)
{
    OvpThreadTeam team(4);
    ASSERT_EQ(team.size(), 4);
    // Which item throws: the first (the caller's or a helper's), one
    // halfway, every item a helper takes, every item the caller takes.
    const struct {
        const char* name;
        bool (*throws)(size_t item, int thread);
    } cases[] = {{"first item", [](size_t item, int) { return item == 0; }},
                 {"item 300", [](size_t item, int) { return item == 300; }},
                 {"on helpers", [](size_t, int thread) { return thread != 0; }},
                 {"on the caller", [](size_t, int thread) { return thread == 0; }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> ran{0};
        EXPECT_THROW(team.run(1000,
                              [&](size_t item, int thread) {
                                  ++ran;
                                  // Long enough that every thread takes items.
                                  std::this_thread::sleep_for(std::chrono::microseconds(50));
                                  if (c.throws(item, thread))
                                      throw std::runtime_error("job failed");
                              }),
                     std::runtime_error);
        EXPECT_LT(ran.load(), 1000);
        std::vector<std::atomic<int>> counts(1000);
        team.run(counts.size(), [&](size_t item, int) { ++counts[item]; });
        for (const std::atomic<int>& n : counts)
            ASSERT_EQ(n.load(), 1);
    }
}
