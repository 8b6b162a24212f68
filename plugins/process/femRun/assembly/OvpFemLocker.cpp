#include "assembly/OvpFemLocker.h"

#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define OVP_CPU_PAUSE() _mm_pause()
#else
#define OVP_CPU_PAUSE() std::this_thread::yield()
#endif

OvpFemLocker::~OvpFemLocker()
{
    qDeleteAll(_words);
}

void OvpFemLocker::setNumPartitions(int numDof, int partitions)
{
    if (partitions < 1)
        partitions = 1;
    while (_words.size() < partitions + 1)
        _words.append(new Word);
    for (Word* w : _words)
        w->value.store(0, std::memory_order_release);
    _numLocks = partitions + 1;
    _dofsPerPartition = std::max(1, (numDof + partitions - 1) / partitions);
}

void OvpFemLocker::lockDof(int equation)
{
    std::atomic<int>& w = _words[dofToLockIndex(equation)]->value;
    int expected = 0;
    while (!w.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
        expected = 0;
        // Wait on plain reads, pausing, before the next exchange.
        while (w.load(std::memory_order_relaxed) != 0)
            OVP_CPU_PAUSE();
    }
}

void OvpFemLocker::unlockDof(int equation)
{
    _words[dofToLockIndex(equation)]->value.store(0, std::memory_order_release);
}

bool OvpFemLocker::isLocked(int lockIndex) const
{
    return _words[lockIndex]->value.load(std::memory_order_acquire) != 0;
}
