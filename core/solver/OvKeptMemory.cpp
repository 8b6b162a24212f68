#include "solver/OvKeptMemory.h"

#include <algorithm>
#include <mutex>
#include <vector>

std::atomic<quint64> OvKeptMemory::_total{0};

namespace {

// The releasable holders. Recursive: a holder giving its share back sets
// it to nothing, or goes, inside releaseOldest.
std::recursive_mutex& registryMutex()
{
    static std::recursive_mutex m;
    return m;
}

std::vector<OvKeptMemory*>& registry()
{
    static std::vector<OvKeptMemory*> holders;
    return holders;
}

quint64 nextAge = 0;

}  // namespace

OvKeptMemory::OvKeptMemory(Release release) : _release(std::move(release))
{
    const std::lock_guard<std::recursive_mutex> lock(registryMutex());
    registry().push_back(this);
}

OvKeptMemory::~OvKeptMemory()
{
    set(0);
    if (!_release)
        return;
    const std::lock_guard<std::recursive_mutex> lock(registryMutex());
    std::vector<OvKeptMemory*>& holders = registry();
    holders.erase(std::remove(holders.begin(), holders.end(), this), holders.end());
}

void OvKeptMemory::set(quint64 bytes)
{
    if (_release) {
        const std::lock_guard<std::recursive_mutex> lock(registryMutex());
        if (_bytes == 0 && bytes > 0)
            _age = ++nextAge;
        _total.fetch_add(bytes - _bytes, std::memory_order_relaxed);
        _bytes = bytes;
        return;
    }
    // Unsigned wrap-around makes the difference exact either way.
    _total.fetch_add(bytes - _bytes, std::memory_order_relaxed);
    _bytes = bytes;
}

quint64 OvKeptMemory::releasable(const OvKeptMemory* except)
{
    const std::lock_guard<std::recursive_mutex> lock(registryMutex());
    quint64 sum = 0;
    for (const OvKeptMemory* holder : registry())
        if (holder != except)
            sum += holder->_bytes;
    return sum;
}

quint64 OvKeptMemory::releaseOldest(const std::function<bool(quint64 released)>& enough,
                                    const OvKeptMemory* except)
{
    const std::lock_guard<std::recursive_mutex> lock(registryMutex());
    quint64 released = 0;
    std::vector<const OvKeptMemory*> busy;
    while (!enough(released)) {
        OvKeptMemory* oldest = nullptr;
        for (OvKeptMemory* holder : registry())
            if (holder != except && holder->_bytes > 0 &&
                std::find(busy.begin(), busy.end(), holder) == busy.end() && (!oldest || holder->_age < oldest->_age))
                oldest = holder;
        if (!oldest)
            break;
        const quint64 before = oldest->_bytes;
        // The holder may go while it gives its share back: nothing of it is
        // read after the call but through the registry.
        const Release release = oldest->_release;
        if (!release()) {
            busy.push_back(oldest);
            continue;
        }
        const auto& holders = registry();
        const bool stays = std::find(holders.begin(), holders.end(), oldest) != holders.end();
        const quint64 after = stays ? oldest->_bytes : 0;
        released += before > after ? before - after : 0;
        if (stays && after > 0)
            busy.push_back(oldest);
    }
    return released;
}
