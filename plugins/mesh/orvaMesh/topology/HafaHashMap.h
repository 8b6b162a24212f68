#pragma once
// Open-addressing map from side or edge keys to 32-bit half-sides, with
// linear probing; the flat arrays the side matching and the edge half-face
// map need instead of a node per entry. A key of all one-bits marks an empty
// slot (no side or edge key has it). Entries are never removed: a caller
// that is done with one stores 0xFFFFFFFF and may take the slot again.

#include <QtGlobal>

#include <cstring>

// The full sorted vertex list of a face, -1 in the fourth entry for a
// triangle.
struct HafaFaceKey {
    qint32 v[4];
    bool operator==(const HafaFaceKey& o) const { return std::memcmp(v, o.v, sizeof v) == 0; }
};

template <class Key>
class HafaHashMap
{
public:
    HafaHashMap() = default;
    ~HafaHashMap();
    HafaHashMap(const HafaHashMap&) = delete;
    HafaHashMap& operator=(const HafaHashMap&) = delete;

    // Room for n keys without growing; false when out of memory.
    bool reserve(quint64 n);
    void clear();
    // The value of key, inserting it with value 0xFFFFFFFF when absent;
    // null when the map can not grow.
    quint32* slot(const Key& key);
    // A hint that key will be looked up soon.
    void prefetch(const Key& key) const
    {
        if (_capacity)
            __builtin_prefetch(_slots + home(key));
    }
    // Null when absent.
    const quint32* find(const Key& key) const;
    quint32* find(const Key& key) { return const_cast<quint32*>(static_cast<const HafaHashMap*>(this)->find(key)); }

    quint64 size() const { return _size; }
    quint64 capacity() const { return _capacity; }
    bool isEmptySlot(quint64 i) const { return isEmptyKey(_slots[i].key); }
    const Key& keyAt(quint64 i) const { return _slots[i].key; }
    quint32 valueAt(quint64 i) const { return _slots[i].value; }

private:
    static bool isEmptyKey(const Key& key);
    quint64 home(const Key& key) const;
    // The slot holding key, or the empty slot where it would go.
    quint64 probe(const Key& key) const;
    bool rehash(quint64 capacity);

    // Key and value side by side: one cache line per probe.
    struct Slot {
        Key key;
        quint32 value;
    };
    Slot* _slots = nullptr;
    quint64 _size = 0;
    quint64 _capacity = 0;
};

extern template class HafaHashMap<quint64>;
extern template class HafaHashMap<HafaFaceKey>;
