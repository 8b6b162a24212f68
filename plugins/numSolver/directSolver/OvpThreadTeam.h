#pragma once
// The threads of one factorisation or solve, started once: run() gives the
// items of a loop to every thread, the calling one included, and returns
// when all are done. An exception of a job, on any thread, stops the items
// not yet begun and leaves run() on the calling thread once the others are
// done, so that the solve reports it. A pool of our own, so that every BLAS call runs on the
// thread that makes it and no OpenMP or OpenBLAS team spins beside it.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class OvpThreadTeam
{
public:
    using Job = std::function<void(size_t item, int thread)>;

    // Fewer threads than asked where the system starts no more: the others
    // take the work.
    explicit OvpThreadTeam(int threads);
    ~OvpThreadTeam();
    OvpThreadTeam(const OvpThreadTeam&) = delete;
    OvpThreadTeam& operator=(const OvpThreadTeam&) = delete;

    int size() const { return int(_helpers.size()) + 1; }

    // job(item, thread) for items 0 .. count - 1, thread in [0, size()).
    // Throws the first exception a job threw.
    void run(size_t count, const Job& job);

private:
    void work(int thread);
    void serve(int thread);

    // On the heap: libstdc++'s mutex has no destructor ThreadSanitizer
    // sees, so a team's lock on the stack would share its identity with the
    // next lock made at that address (a solver's), and their two orders
    // would read as a deadlock.
    struct Sync {
        std::mutex mutex;
        std::condition_variable wake, done;
    };

    std::vector<std::thread> _helpers;
    const std::unique_ptr<Sync> _sync = std::make_unique<Sync>();
    const Job* _job = nullptr;
    size_t _count = 0;
    std::atomic<size_t> _next{0};
    std::exception_ptr _error;  // the first a job threw, under the mutex
    int _busy = 0;
    unsigned _generation = 0;
    bool _quit = false;
};
