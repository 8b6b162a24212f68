#include "thread/OvPhaseThreads.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

#ifdef __linux__
// Two clock ticks of /proc/stat (100 a second): a busy processor's time is
// counted by tick, an idle one's measured. The phases that read it take a
// second or more (two grains of a factorisation).
constexpr std::chrono::milliseconds window(20);

// The processors of this thread's affinity mask; empty when unreadable.
std::vector<int> maskProcessors()
{
    std::vector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    return cpus;
}

// The times of the given processors (ascending) from /proc/stat; false when
// it is unreadable or lacks one of them (taken offline).
bool readTicks(const std::vector<int>& cpus, std::vector<OvPhaseThreads::ProcessorTicks>& ticks)
{
    FILE* f = std::fopen("/proc/stat", "r");
    if (!f)
        return false;
    ticks.assign(cpus.size(), {});
    size_t found = 0;
    char line[512];
    while (found < cpus.size() && std::fgets(line, sizeof(line), f)) {
        int cpu = -1, consumed = 0;
        if (std::strncmp(line, "cpu", 3) != 0 || std::sscanf(line + 3, "%d%n", &cpu, &consumed) != 1)
            continue;
        if (cpu != cpus[found])
            continue;
        // user nice system idle iowait irq softirq steal guest guest_nice;
        // guest time is counted in user time already.
        long long v[10] = {};
        const char* p = line + 3 + consumed;
        for (int field = 0; field < 10; ++field) {
            char* next = nullptr;
            v[field] = std::strtoll(p, &next, 10);
            if (next == p)
                break;
            p = next;
        }
        const long long total = v[0] + v[1] + v[2] + v[3] + v[4] + v[5] + v[6] + v[7];
        ticks[found].total = total;
        ticks[found].busy = total - v[3] - v[4];
        ++found;
    }
    std::fclose(f);
    return found == cpus.size();
}

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}
#endif

}  // namespace

int OvPhaseThreads::forWork(double work, double grain, int limit)
{
    if (!(work > 0.0) || !(grain > 0.0) || limit <= 1)
        return 1;
    const double threads = std::floor(work / grain);
    return threads < 2.0 ? 1 : int(std::min(threads, double(limit)));
}

int OvPhaseThreads::forWorkNow(double work, double grain, int limit)
{
    const int threads = forWork(work, grain, limit);
    return threads > 1 ? std::min(threads, idleProcessors()) : 1;
}

int OvPhaseThreads::idleFrom(const std::vector<ProcessorTicks>& start, const std::vector<ProcessorTicks>& end,
                             double ownBusy)
{
    const size_t n = std::min(start.size(), end.size());
    double busy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const long long total = end[i].total - start[i].total;
        const long long used = end[i].busy - start[i].busy;
        // A processor without a tick in the window (or whose counters went
        // back) tells nothing: idle.
        if (total > 0 && used > 0)
            busy += std::min(1.0, double(used) / double(total));
    }
    // This process's own threads (pool members still spinning after the
    // last phase) will make way for the phase's.
    const double others = std::max(0.0, busy - std::max(0.0, ownBusy));
    return std::max(1, int(std::floor(double(n) - others + 0.5)));
}

int OvPhaseThreads::idleProcessors()
{
#ifdef __linux__
    const std::vector<int> cpus = maskProcessors();
    if (cpus.empty())
        return std::max(1, int(std::thread::hardware_concurrency()));
    std::vector<ProcessorTicks> start, end;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();
    const double own0 = processSeconds();
    if (!readTicks(cpus, start))
        return int(cpus.size());
    std::this_thread::sleep_for(window);
    if (!readTicks(cpus, end))
        return int(cpus.size());
    const double own = processSeconds() - own0;
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return idleFrom(start, end, seconds > 0.0 ? own / seconds : 0.0);
#else
    return std::max(1, int(std::thread::hardware_concurrency()));
#endif
}
