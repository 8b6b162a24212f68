/*
 * Checks how many threads a phase of work gets, first by the amount of work alone, then by the
 * processors that are idle. The first tests feed fixed numbers to forWork and idleFrom; the later
 * ones read the real machine, so they narrow the affinity mask of the test thread and load chosen
 * processors with child processes. As other programs can disturb those readings, they check upper
 * bounds or compare readings with and without the load, and skip when the machine has too few
 * processors or is too busy.
 */
#include "thread/OvPhaseThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <thread>
#include <vector>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// Whole grains count, up to the limit: 7.5 grains give 7 threads, 1000 grains give 8. Less than
// two grains, a limit below 1, negative or NaN work and a grain of 0 all give one thread.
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
    // Below two grains the answer is 1 however many processors are idle, so this holds on any
    // machine.
    EXPECT_EQ(OvPhaseThreads::forWorkNow(1.999 * g, g, 8), 1);
}

// The expected count is the processors less the busy shares, where the caller's own time does not
// count as busy. Four processors busy for a third each leave 4 - 1.33 = 2.67, so 3; two busy ones
// with 2.0 of own time leave all 4. The result is at least 1, even without processors.
TEST(PhaseThreads, IdleFromTheMasksProcessorTimes)
{
    using Ticks = OvPhaseThreads::ProcessorTicks;
    // Each case: the busy and total ticks of every processor over the
    // window, from a common start of {100, 1000}.
    struct Case {
        const char* what;
        std::vector<Ticks> delta;
        double own;
        int expected;
    };
    const Ticks idle{0, 3}, busy{3, 3}, third{1, 3};
    const Case cases[] = {
        {"all idle", {idle, idle, idle, idle}, 0.0, 4},
        {"two kept busy", {busy, idle, busy, idle}, 0.0, 2},
        {"overloaded: at least one", {busy, busy, busy, busy}, 0.0, 1},
        {"our own spinning threads make way", {busy, busy, idle, idle}, 2.0, 4},
        {"own time beyond the busy share", {idle, idle, idle, idle}, 3.0, 4},
        {"shares add up", {third, third, third, third}, 0.0, 3},
        {"half a processor rounds to idle", {{1, 2}, idle, idle}, 0.0, 3},
        {"no tick in the window", {{0, 0}, {0, 0}}, 0.0, 2},
        {"counters that went back", {{-5, -5}, idle}, 0.0, 2},
        {"busy above the total", {{4, 3}, idle}, 0.0, 1},
        {"one processor", {busy}, 0.0, 1},
        {"no processors", {}, 0.0, 1},
    };
    for (const Case& c : cases) {
        std::vector<Ticks> start(c.delta.size(), Ticks{100, 1000}), end;
        // A delta of {-5, -5} ends at {95, 995}, below the start, as a counter that went back
        // would.
        for (const Ticks& d : c.delta)
            end.push_back(Ticks{100 + d.busy, 1000 + d.total});
        EXPECT_EQ(OvPhaseThreads::idleFrom(start, end, c.own), c.expected) << c.what;
    }
}

namespace {

std::vector<int> ownProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    // On failure the list stays empty, and the tests then skip for want of processors.
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                cpus.push_back(cpu);
    return cpus;
}

cpu_set_t setOf(const std::vector<int>& cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus)
        CPU_SET(cpu, &set);
    return set;
}

// Busy-looping children, each pinned to one processor; they end by
// themselves after 30 s should the test not end them first.
class Spinners
{
public:
    explicit Spinners(const std::vector<int>& cpus)
    {
        for (int cpu : cpus) {
            const pid_t pid = fork();
            // The child must not return into the test framework, or the remaining tests would run
            // twice; it spins and leaves through _exit, which skips the parent's exit handlers and
            // buffered output.
            if (pid == 0) {
                const cpu_set_t set = setOf({cpu});
                sched_setaffinity(0, sizeof(set), &set);
                const time_t end = time(nullptr) + 30;
                // volatile keeps the compiler from removing the increments.
                volatile unsigned long spins = 0;
                while (time(nullptr) < end)
                    ++spins;
                _exit(0);
            }
            // A failed fork adds no child, which the test notices through count().
            if (pid > 0)
                _pids.push_back(pid);
        }
        settle();
    }
    ~Spinners()
    {
        for (pid_t pid : _pids) {
            // SIGKILL also ends a child that is stopped by SIGSTOP, and waitpid then removes its
            // process entry.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    size_t count() const { return _pids.size(); }
    // Deals the children out in turn, so two children and a mask of four take the first two
    // processors. cpus must not be empty.
    void pinTo(const std::vector<int>& cpus)
    {
        for (size_t i = 0; i < _pids.size(); ++i) {
            const cpu_set_t set = setOf({cpus[i % cpus.size()]});
            sched_setaffinity(_pids[i], sizeof(set), &set);
        }
        settle();
    }
    void signal(int sig)
    {
        for (pid_t pid : _pids)
            kill(pid, sig);
    }

private:
    // Gives the children time to start or to move before the next reading.
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
    std::vector<pid_t> _pids;
};

}  // namespace

TEST(PhaseThreads, CountsOnlyTheProcessorsOfItsMask)
{
    const std::vector<int> all = ownProcessors();
    const int m = 4, k = 2;
    if (all.size() < size_t(m + k))
        GTEST_SKIP() << "needs " << m + k << " processors, has " << all.size();
    // With processors 0 to 7 the mask is 0 to 3 and the spinners get 6 and 7. The check for m + k
    // processors keeps the two sets apart.
    const std::vector<int> mask(all.begin(), all.begin() + m), outside(all.end() - k, all.end());
    const cpu_set_t original = setOf(all), pinned = setOf(mask);
    ASSERT_EQ(sched_setaffinity(0, sizeof(pinned), &pinned), 0);

    Spinners spinners(outside);
    ASSERT_EQ(spinners.count(), size_t(k));
    // Readings with the spinners running and stopped in turn: other work
    // that fills the mask now and then makes both fall short alike.
    int withSpinners = 0, without = 0;
    for (int round = 0; round < 40; ++round) {
        spinners.signal(SIGCONT);
        // Counts the readings that find the whole mask idle, which load outside the mask must not
        // prevent.
        withSpinners += OvPhaseThreads::idleProcessors() == m;
        spinners.signal(SIGSTOP);
        without += OvPhaseThreads::idleProcessors() == m;
    }

    // The loop left the children stopped; without this they would put no load on the mask.
    spinners.signal(SIGCONT);
    spinners.pinTo(mask);
    for (int reading = 0; reading < 3; ++reading)
        EXPECT_LE(OvPhaseThreads::idleProcessors(), m - k) << "busy processors of the mask not counted";
    // A million grains with a limit of 1000 leave the idle processors as the bound that decides.
    EXPECT_LE(OvPhaseThreads::forWorkNow(1e6, 1.0, 1000), m - k);
    sched_setaffinity(0, sizeof(original), &original);

    // With fewer than 8 of 40 idle readings even without the spinners, a count of zero with them
    // would prove nothing.
    if (without < 8)
        GTEST_SKIP() << "other processes keep the mask's processors busy (idle in " << without
                     << " of 40 readings without the spinners, " << withSpinners << " with them)";
    EXPECT_GT(withSpinners, 0) << "busy processors outside the mask counted (the mask idle in " << without
                               << " of 40 readings without them)";
}

// Pinned to a strict subset of its processors (one of two on a small CI
// machine, and all but one), the estimate counts that subset at most,
// however idle the rest of the machine is.
TEST(PhaseThreads, PinnedToSomeOfItsProcessorsCountsThoseAtMost)
{
    const std::vector<int> all = ownProcessors();
    if (all.size() < 2)
        GTEST_SKIP() << "needs two processors, has " << all.size();
    const cpu_set_t original = setOf(all);
    // With two processors both sizes are 1, and the same case runs twice.
    for (size_t m : {size_t(1), all.size() - 1}) {
        SCOPED_TRACE(::testing::Message() << m << " of " << all.size() << " processors");
        const cpu_set_t pinned = setOf(std::vector<int>(all.begin(), all.begin() + long(m)));
        ASSERT_EQ(sched_setaffinity(0, sizeof(pinned), &pinned), 0);
        for (int reading = 0; reading < 3; ++reading)
            EXPECT_LE(OvPhaseThreads::idleProcessors(), int(m));
        EXPECT_LE(OvPhaseThreads::forWorkNow(1e6, 1.0, 1000), int(m));
        sched_setaffinity(0, sizeof(original), &original);
    }
}
