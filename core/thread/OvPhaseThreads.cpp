#include "thread/OvPhaseThreads.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#ifdef __linux__
#include <dirent.h>
#include <sched.h>
#endif

namespace {

#ifdef __linux__
int affinityProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return std::max(1, int(std::thread::hardware_concurrency()));
    return std::max(1, CPU_COUNT(&set));
}

// The runnable threads of the whole machine now: the first number of the
// fourth field of /proc/loadavg ("running/total"); -1 when unreadable.
int runnableThreads()
{
    FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f)
        return -1;
    double a1, a5, a15;
    int running = -1, total = 0;
    if (std::fscanf(f, "%lf %lf %lf %d/%d", &a1, &a5, &a15, &running, &total) != 5)
        running = -1;
    std::fclose(f);
    return running;
}

// This process's runnable threads (state R): the caller, and pool threads
// of a previous phase still spinning.
int ownRunnableThreads()
{
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return 1;
    int running = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        char path[300];
        std::snprintf(path, sizeof(path), "/proc/self/task/%s/stat", entry->d_name);
        FILE* f = std::fopen(path, "r");
        if (!f)
            continue;
        char buffer[512];
        const size_t n = std::fread(buffer, 1, sizeof(buffer) - 1, f);
        std::fclose(f);
        buffer[n] = '\0';
        // The state follows the command's closing parenthesis.
        const char* close = std::strrchr(buffer, ')');
        if (close && close[1] == ' ' && close[2] == 'R')
            ++running;
    }
    closedir(dir);
    return std::max(running, 1);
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

int OvPhaseThreads::idleProcessors()
{
#ifdef __linux__
    const int processors = affinityProcessors();
    // The median of five readings 2 ms apart: a burst of short-lived
    // threads (a build's, a test run's) passes, busy processes stay.
    int readings[5];
    for (int r = 0; r < 5; ++r) {
        if (r > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        readings[r] = runnableThreads();
        if (readings[r] < 0)
            return processors;
    }
    std::nth_element(readings, readings + 2, readings + 5);
    const int running = readings[2];
    const int others = std::max(0, running - ownRunnableThreads());
    return std::max(1, processors - others);
#else
    return std::max(1, int(std::thread::hardware_concurrency()));
#endif
}
