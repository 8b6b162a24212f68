// OpenBLAS starts its thread pool when it is loaded, one thread per
// processor of the affinity mask, and each thread spins some 0.1 s before it
// sleeps: CPU time taken from every processor at the start of every run.
// This process runs BLAS on the calling thread, and a factorisation raises
// the count for its scope (OvpBlasThreads): OpenBLAS starts the pool again
// then, at the first call that wants more than one thread. So the pool
// stops as soon as this library is loaded, after OpenBLAS (which it links).
// OpenBLAS's own fork handler stops it the same way; another BLAS lacks the
// function.

extern "C" int blas_thread_shutdown_(void) __attribute__((weak));

namespace {

const bool blasPoolStopped = blas_thread_shutdown_ && blas_thread_shutdown_() == 0;

}  // namespace
