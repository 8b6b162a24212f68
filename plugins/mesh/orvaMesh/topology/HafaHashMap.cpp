/*
 * Keeps keys and values in one malloc'ed table and searches it from a key's home slot onwards,
 * wrapping at the end, until the key or an empty slot turns up. That search ends only because
 * slot() grows the table before it can fill up. Growing moves the entries, so a pointer from
 * slot() or find() must not be used after a later slot() or reserve() call that may rehash, nor
 * after clear().
 */
#include "HafaHashMap.h"

#include <cstdlib>

namespace {

// Each step can be undone, so different 64-bit inputs give different results. The high bits, which
// home() relies on, depend on the whole key.
quint64 mix(quint64 h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

quint64 hashOf(quint64 key) { return mix(key); }

quint64 hashOf(const HafaFaceKey& key)
{
    quint64 lo, hi;
    std::memcpy(&lo, key.v, 8);
    std::memcpy(&hi, key.v + 2, 8);
    return mix(lo ^ mix(hi + 0x9E3779B97F4A7C15ull));
}

}  // namespace

template <class Key>
HafaHashMap<Key>::~HafaHashMap()
{
    clear();
}

template <class Key>
void HafaHashMap<Key>::clear()
{
    std::free(_slots);
    _slots = nullptr;
    _size = _capacity = 0;
}

template <class Key>
bool HafaHashMap<Key>::isEmptyKey(const Key& key)
{
    static const Key empty = [] {
        Key k;
        std::memset(static_cast<void*>(&k), 0xFF, sizeof k);
        return k;
    }();
    return key == empty;
}

template <class Key>
quint64 HafaHashMap<Key>::home(const Key& key) const
{
    // Maps the hash onto any capacity, not only powers of two.
    return quint64((unsigned __int128)hashOf(key) * _capacity >> 64);
}

template <class Key>
bool HafaHashMap<Key>::rehash(quint64 capacity)
{
    // Allocated before any member changes, so a failure leaves the old table usable.
    auto* table = static_cast<Slot*>(std::malloc(capacity * sizeof(Slot)));
    if (!table)
        return false;
    std::memset(static_cast<void*>(table), 0xFF, capacity * sizeof(Slot));
    Slot* old = _slots;
    const quint64 oldCapacity = _capacity;
    // The new table must be in place before the loop, as probe() searches the members.
    _slots = table;
    _capacity = capacity;
    for (quint64 i = 0; i < oldCapacity; ++i)
        if (!isEmptyKey(old[i].key))
            _slots[probe(old[i].key)] = old[i];
    std::free(old);
    return true;
}

template <class Key>
bool HafaHashMap<Key>::reserve(quint64 n)
{
    // At most about 60% full: short probe runs.
    const quint64 wanted = n + n * 2 / 3 + 16;
    // For n = 100, wanted is 100 + 66 + 16 = 182.
    return wanted <= _capacity || rehash(wanted);
}

template <class Key>
quint64 HafaHashMap<Key>::probe(const Key& key) const
{
    quint64 i = home(key);
    while (!isEmptySlot(i) && !(_slots[i].key == key))
        i = i + 1 == _capacity ? 0 : i + 1;
    return i;
}

template <class Key>
quint32* HafaHashMap<Key>::slot(const Key& key)
{
    // Tested before the search, so even a call for a key already present can grow the table. An
    // unallocated map gets 16 slots; with 14 entries in them, 150 > 144 and the next call grows to
    // 48.
    if ((_size + 1) * 10 > _capacity * 9 && !rehash(_capacity * 2 + 16))
        return nullptr;
    const quint64 i = probe(key);
    if (isEmptySlot(i)) {
        _slots[i].key = key;
        _slots[i].value = 0xFFFFFFFFu;
        ++_size;
    }
    return &_slots[i].value;
}

template <class Key>
const quint32* HafaHashMap<Key>::find(const Key& key) const
{
    // Without a table probe() would read through a null pointer.
    if (_capacity == 0)
        return nullptr;
    const quint64 i = probe(key);
    return isEmptySlot(i) ? nullptr : &_slots[i].value;
}

// The member bodies are visible here alone, so another key type needs its own hashOf() and a line
// here.
template class HafaHashMap<quint64>;
template class HafaHashMap<HafaFaceKey>;
