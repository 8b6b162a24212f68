#ifndef OVSPINLOCK_H
#define OVSPINLOCK_H

#include <atomic>

// Busy-waiting lock for very short critical sections (a map lookup).
// Not re-entrant: the holder must not acquire it again.
class OvSpinLock
{
public:
  OvSpinLock() = default;
  OvSpinLock(const OvSpinLock&) = delete;
  OvSpinLock& operator=(const OvSpinLock&) = delete;

  void acquire()
  {
    int expected = 0;
    while (!_state.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                         std::memory_order_relaxed))
      expected = 0;
  }
  void release() { _state.store(0, std::memory_order_release); }

  // Holds the lock for the lifetime of the guard, also when an exception passes.
  class Guard
  {
  public:
    explicit Guard(OvSpinLock& lock) : _lock(lock) { _lock.acquire(); }
    ~Guard() { _lock.release(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

  private:
    OvSpinLock& _lock;
  };

private:
  std::atomic<int> _state{0};
};

#endif
