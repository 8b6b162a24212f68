#include "solver/OvKeptMemory.h"

std::atomic<quint64> OvKeptMemory::_total{0};

void OvKeptMemory::set(quint64 bytes)
{
    // Unsigned wrap-around makes the difference exact either way.
    _total.fetch_add(bytes - _bytes, std::memory_order_relaxed);
    _bytes = bytes;
}
