#pragma once
// Bytes held between uses for the next one: a solver's kept factor and
// analysis, the sparse build's kept pattern and slots.
// Each holder keeps its share here; the process's sum is what a large
// allocation beside them counts (the memory rule of the Cholesky
// factorisation).
// A share its holder can give back on request (a kept factor, which only
// saves the time of a factorisation) is releasable: where an allocation
// would not fit beside what is kept, the oldest releasable shares of the
// process go first, so that what is kept never costs an allocation.

#include <QtGlobal>

#include <atomic>
#include <functional>

class OvKeptMemory
{
public:
    // Gives the holder's share back; false where the holder is busy (its
    // share stays). Called on any thread, never while the holder's own lock
    // is taken by that thread (see releaseOldest).
    using Release = std::function<bool()>;

    OvKeptMemory() = default;
    explicit OvKeptMemory(Release release);
    ~OvKeptMemory();
    OvKeptMemory(const OvKeptMemory&) = delete;
    OvKeptMemory& operator=(const OvKeptMemory&) = delete;

    // This holder's share, in bytes. A releasable share that grows from
    // nothing is the newest of the process.
    void set(quint64 bytes);
    quint64 bytes() const { return _bytes; }

    // The shares of every holder in the process.
    static quint64 total() { return _total.load(std::memory_order_relaxed); }
    // The releasable shares of every holder but except.
    static quint64 releasable(const OvKeptMemory* except = nullptr);
    // Asks the holders of releasable shares, oldest first, to give them
    // back until enough(bytes given back so far) holds or none is left to
    // ask (except's is not); returns the bytes given back. A holder busy
    // on another thread is passed over.
    static quint64 releaseOldest(const std::function<bool(quint64 released)>& enough,
                                 const OvKeptMemory* except = nullptr);

private:
    quint64 _bytes = 0;
    Release _release;
    quint64 _age = 0;  // order in which releasable shares were kept
    static std::atomic<quint64> _total;
};
