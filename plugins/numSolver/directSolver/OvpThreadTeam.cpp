#include "OvpThreadTeam.h"

#include <system_error>
#include <utility>

OvpThreadTeam::OvpThreadTeam(int threads)
{
    try {
        for (int t = 1; t < threads; ++t)
            _helpers.emplace_back([this, t] { serve(t); });
    } catch (const std::system_error&) {
        // Fewer threads than asked: the others take the work.
    }
}

OvpThreadTeam::~OvpThreadTeam()
{
    {
        const std::lock_guard<std::mutex> lock(_sync->mutex);
        _quit = true;
    }
    _sync->wake.notify_all();
    for (std::thread& helper : _helpers)
        helper.join();
}

void OvpThreadTeam::run(size_t count, const Job& job)
{
    if (count == 0)
        return;
    if (count == 1 || _helpers.empty()) {
        for (size_t i = 0; i < count; ++i)
            job(i, 0);
        return;
    }
    _error = nullptr;
    {
        const std::lock_guard<std::mutex> lock(_sync->mutex);
        _job = &job;
        _count = count;
        _next = 0;
        _busy = int(_helpers.size());
        ++_generation;
    }
    _sync->wake.notify_all();
    work(0);
    std::unique_lock<std::mutex> lock(_sync->mutex);
    _sync->done.wait(lock, [this] { return _busy == 0; });
    if (_error)
        std::rethrow_exception(std::exchange(_error, nullptr));
}

void OvpThreadTeam::work(int thread)
{
    try {
        for (size_t i = _next++; i < _count; i = _next++)
            (*_job)(i, thread);
    } catch (...) {
        // On a helper an exception would end the process; the items left
        // are given to no one.
        _next = _count;
        const std::lock_guard<std::mutex> lock(_sync->mutex);
        if (!_error)
            _error = std::current_exception();
    }
}

void OvpThreadTeam::serve(int thread)
{
    unsigned seen = 0;
    std::unique_lock<std::mutex> lock(_sync->mutex);
    for (;;) {
        _sync->wake.wait(lock, [&] { return _quit || _generation != seen; });
        if (_quit)
            return;
        seen = _generation;
        lock.unlock();
        work(thread);
        lock.lock();
        if (--_busy == 0)
            _sync->done.notify_one();
    }
}
