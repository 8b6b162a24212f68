#pragma once
// Bytes held between uses for the next one: a solver's kept factor and the
// copies it is compared with, the sparse build's kept pattern and slots.
// Each holder keeps its share here; the process's sum is what a large
// allocation beside them counts (the memory rule of the Cholesky
// factorisation), since none of it is given back for that allocation.

#include <QtGlobal>

#include <atomic>

class OvKeptMemory
{
public:
    OvKeptMemory() = default;
    ~OvKeptMemory() { set(0); }
    OvKeptMemory(const OvKeptMemory&) = delete;
    OvKeptMemory& operator=(const OvKeptMemory&) = delete;

    // This holder's share, in bytes.
    void set(quint64 bytes);
    quint64 bytes() const { return _bytes; }

    // The shares of every holder in the process.
    static quint64 total() { return _total.load(std::memory_order_relaxed); }

private:
    quint64 _bytes = 0;
    static std::atomic<quint64> _total;
};
