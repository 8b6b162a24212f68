#pragma once
// The thread count of OpenBLAS, the BLAS and LAPACK under Armadillo and
// SuperLU. Its threads spin while they wait, so a count above the idle cores
// (a build, a second run, our own workers) makes each call many times slower.
// The process runs it on the calling thread: SuperLU's supernode kernels are
// small, and element kernels on worker threads must not start threads of
// their own. A dense factorisation raises the count for its scope, to the
// worker threads, which wait meanwhile. The pool OpenBLAS starts at load is
// stopped when the core is loaded (core/thread/OvBlasPoolAtLoad.cpp): a
// raised count starts it again.

#include <mutex>

class OvpBlasThreads
{
public:
    // Raises the count to threads (at least one) until the scope ends; one
    // scope at a time in the process.
    explicit OvpBlasThreads(int threads);
    ~OvpBlasThreads();
    OvpBlasThreads(const OvpBlasThreads&) = delete;
    OvpBlasThreads& operator=(const OvpBlasThreads&) = delete;
    // Another count within the scope (at least one).
    void setThreads(int threads);

    // Every BLAS call on its calling thread from now on.
    static void useCallingThread();
    // The count a dense factorisation takes: the worker threads, bounded by
    // the physical cores.
    static int denseThreads();

private:
    std::lock_guard<std::mutex> _lock;
};
