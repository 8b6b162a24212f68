#include "OvpBlasThreads.h"

#include <armadillo>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <dirent.h>
#include <sched.h>

namespace {

int processThreads()
{
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return -1;
    int n = 0;
    while (const dirent* entry = readdir(dir))
        n += entry->d_name[0] != '.';
    closedir(dir);
    return n;
}

int maskProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 0;
}

// What a process started afresh finds, as a bit mask: 1 a thread per
// processor at the start (OpenBLAS's pool still there; a sanitizer's runtime
// may hold one thread of its own), 2 a scope of three threads that started
// none or computed a wrong product.
int freshProcessFaults()
{
    int faults = processThreads() < maskProcessors() ? 0 : 1;
    OvpBlasThreads threads(3);
    const arma::mat a(400, 400, arma::fill::ones);
    const arma::mat b = a * a;
    if (b(0, 0) != 400.0 || b(399, 399) != 400.0 || processThreads() < 3)
        faults |= 2;
    return faults;
}

}  // namespace

// In a child that re-executes this binary (a death test), so that OpenBLAS
// is loaded afresh, without a thread count in the environment: it would
// start a thread per processor.
TEST(BlasThreads, NoPoolAtStartThreadsForAScope)
{
    if (maskProcessors() < 3)
        GTEST_SKIP() << "OpenBLAS starts no pool on fewer than three processors";
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const char* inherited = std::getenv("OPENBLAS_NUM_THREADS");
    const std::string saved = inherited ? inherited : "";
    unsetenv("OPENBLAS_NUM_THREADS");
    EXPECT_EXIT(std::exit(freshProcessFaults()), ::testing::ExitedWithCode(0), "");
    if (!saved.empty())
        setenv("OPENBLAS_NUM_THREADS", saved.c_str(), 1);
}
