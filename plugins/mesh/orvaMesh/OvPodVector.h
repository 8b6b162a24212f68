#pragma once
// Growable arrays of plain values under every storage class of the mesh
// plugin. OvSingleVector keeps one block; OvDualVector allocates a first
// block once for the bulk of a mesh and sends every later append to a second
// block, so that growing a large mesh never moves its bulk. Entries are never
// constructed or zeroed; blocks live in realloc/free memory.

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Growth policies: (requested entries, current capacity) -> new capacity.
using OvGrowthPolicy = quint64 (*)(quint64 requested, quint64 capacity);
quint64 growExact(quint64 requested, quint64 capacity);
quint64 growByHalf(quint64 requested, quint64 capacity);
// For arrays whose size and capacity are 32-bit.
quint64 growDouble32(quint64 requested, quint64 capacity);

template <class T>
class OvPodVector
{
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");

public:
    OvPodVector() = default;
    ~OvPodVector() { release(); }
    OvPodVector(const OvPodVector&) = delete;
    OvPodVector& operator=(const OvPodVector&) = delete;

    // Capacity never shrinks; new entries are not initialised. False (the
    // vector unchanged, a panic-log warning) when the block cannot grow.
    bool resize(quint64 newSize, OvGrowthPolicy growth);
    void release();

    T& operator[](quint64 i) { return _data[i]; }
    const T& operator[](quint64 i) const { return _data[i]; }
    T* data() const { return _data; }
    quint64 size() const { return _size; }
    quint64 capacity() const { return _capacity; }
    quint64 memory() const { return _capacity * sizeof(T); }

protected:
    T* _data = nullptr;
    quint64 _size = 0;
    quint64 _capacity = 0;
};

template <class T>
class OvSingleVector : public OvPodVector<T>
{
public:
    static constexpr bool isDual = false;

    // Grows the size by n, exactly when asked or when the vector is empty.
    bool addValues(quint64 n, bool exact);
    // Rollback of a failed growth: a resize that keeps the capacity.
    void truncate(quint64 length);

    quint64 numBlocks() const { return 1; }
    T* block(int) const { return this->_data; }
    quint64 blockSize(int) const { return this->_size; }
};

template <class T>
class OvDualVector
{
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");

public:
    static constexpr bool isDual = true;

    OvDualVector() = default;
    ~OvDualVector() { release(); }
    OvDualVector(const OvDualVector&) = delete;
    OvDualVector& operator=(const OvDualVector&) = delete;

    bool addValues(quint64 n, bool exact);
    // Length 0 releases both blocks; otherwise only the second block shrinks.
    void truncate(quint64 length);
    void release();

    T& operator[](quint64 i) { return i < _firstSize ? _first[i] : _second[i - _firstSize]; }
    const T& operator[](quint64 i) const { return i < _firstSize ? _first[i] : _second[i - _firstSize]; }
    quint64 size() const { return _firstSize + _second.size(); }
    quint64 memory() const { return (_firstSize + _second.capacity()) * sizeof(T); }
    quint64 firstSize() const { return _firstSize; }
    const OvPodVector<T>& second() const { return _second; }

    // The blocks in logical order; the second counts only when it holds entries.
    quint64 numBlocks() const { return _second.size() ? 2 : 1; }
    T* block(int b) const { return b == 0 ? _first : _second.data(); }
    quint64 blockSize(int b) const { return b == 0 ? _firstSize : _second.size(); }

private:
    T* _first = nullptr;
    quint64 _firstSize = 0;
    OvPodVector<T> _second;
};

class OvCell;
extern template class OvPodVector<qint32>;
extern template class OvPodVector<quint32>;
extern template class OvPodVector<double>;
extern template class OvPodVector<OvCell*>;
extern template class OvSingleVector<qint32>;
extern template class OvSingleVector<quint32>;
extern template class OvSingleVector<double>;
extern template class OvSingleVector<OvCell*>;
extern template class OvDualVector<qint32>;
extern template class OvDualVector<quint32>;
extern template class OvDualVector<double>;
extern template class OvDualVector<OvCell*>;
