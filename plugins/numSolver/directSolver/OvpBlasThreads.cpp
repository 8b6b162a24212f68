#include "OvpBlasThreads.h"

#include "thread/OvThreadManager.h"

#include <algorithm>

// OpenBLAS's own control (Debian's libblas.so.3 of OpenBLAS forwards to the
// same library, so this is the pool Armadillo and SuperLU call).
extern "C" void openblas_set_num_threads(int threads);

namespace {

std::mutex& scopeMutex()
{
    static std::mutex m;
    return m;
}

}  // namespace

OvpBlasThreads::OvpBlasThreads(int threads) : _lock(scopeMutex())
{
    openblas_set_num_threads(std::max(threads, 1));
}

void OvpBlasThreads::setThreads(int threads)
{
    openblas_set_num_threads(std::max(threads, 1));
}

OvpBlasThreads::~OvpBlasThreads()
{
    openblas_set_num_threads(1);
}

void OvpBlasThreads::useCallingThread()
{
    const std::lock_guard<std::mutex> lock(scopeMutex());
    openblas_set_num_threads(1);
}

int OvpBlasThreads::denseThreads()
{
    return std::max(1, std::min(OvThreadManager::maxWorkerThreads(), OvThreadManager::numProcCores()));
}
