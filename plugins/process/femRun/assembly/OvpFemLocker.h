#pragma once
// Per-partition locks on the rows of the global system: lock 0 guards every
// fixed dof, lock p + 1 the equations of partition p. Locks are busy-wait
// words, each on its own cache line, for the short critical section of one
// element row.

#include <QVector>

#include <atomic>

class OvpFemLocker
{
public:
    OvpFemLocker() = default;
    ~OvpFemLocker();
    OvpFemLocker(const OvpFemLocker&) = delete;
    OvpFemLocker& operator=(const OvpFemLocker&) = delete;

    // Also releases every lock: a word left held by an interrupted
    // assembly must not stall the next one.
    void setNumPartitions(int numDof, int partitions);
    int numPartitions() const { return _numLocks - 1; }
    int numLockWords() const { return _words.size(); }

    int dofToLockIndex(int equation) const
    {
        return equation < 0 ? 0 : equation / _dofsPerPartition + 1;
    }
    void lockDof(int equation);
    void unlockDof(int equation);
    bool isLocked(int lockIndex) const;

    // Holds the lock of one equation for its scope.
    class Guard
    {
    public:
        Guard(OvpFemLocker* locker, int equation) : _locker(locker), _equation(equation)
        {
            if (_locker)
                _locker->lockDof(equation);
        }
        ~Guard()
        {
            if (_locker)
                _locker->unlockDof(_equation);
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        OvpFemLocker* _locker;
        int _equation;
    };

private:
    struct alignas(64) Word
    {
        std::atomic<int> value{0};
    };

    int _dofsPerPartition = 1;
    int _numLocks = 0;
    QVector<Word*> _words;
};
