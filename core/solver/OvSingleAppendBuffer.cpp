/*
 * Collects elements from many threads in a linked list of arrays and hands them out as one
 * contiguous array. An element's index, taken from _count, fixes its slot: the block whose range
 * holds it, at offset index minus start. _current points at the newest block and prev leads back
 * to older ones, while next serves the walks made once appending has stopped. data() gives the
 * blocks up, so clear() has to come before further appends.
 */
#include "solver/OvSingleAppendBuffer.h"

#include <omp.h>

#include <memory>
#include <new>
#include <thread>

#include "solver/OvRadixSort.h"
#include "solver/OvSparseMatrixTripletBuffer.h"

template <typename T, typename Base>
OvSingleAppendBuffer<T, Base>::OvSingleAppendBuffer(quint64 reserve, double resizeFactor, int numThreads)
    : _resizeFactor(resizeFactor > 1.0 ? resizeFactor : 2.0),
      _numThreads((numThreads < 1 || numThreads > omp_get_max_threads()) ? omp_get_max_threads() : numThreads)
{
    if (reserve)
        this->reserve(reserve);
}

template <typename T, typename Base>
OvSingleAppendBuffer<T, Base>::~OvSingleAppendBuffer()
{
    freeBlocks();
    delete[] _merged;
}

// _count stays as it is, since data() calls this and size() must still give the number of merged
// elements.
template <typename T, typename Base>
void OvSingleAppendBuffer<T, Base>::freeBlocks()
{
    for (Block* b = _head; b;) {
        Block* next = b->next;
        delete[] b->items;
        delete b;
        b = next;
    }
    _head = nullptr;
    _current.store(nullptr, std::memory_order_relaxed);
}

// Blocks before the last are full, because indices are handed out without gaps. With blocks
// starting at 0 and 100 and 130 elements, the last holds 130 - 100 = 30.
template <typename T, typename Base>
quint64 OvSingleAppendBuffer<T, Base>::blockCount(const Block* b) const
{
    return b->next ? b->capacity : _count.load(std::memory_order_relaxed) - b->start;
}

template <typename T, typename Base>
void OvSingleAppendBuffer<T, Base>::clear()
{
    freeBlocks();
    delete[] _merged;
    _merged = nullptr;
    _count.store(0, std::memory_order_relaxed);
    this->setLoss(Base::NoLoss);
}

template <typename T, typename Base>
void OvSingleAppendBuffer<T, Base>::reserve(quint64 n)
{
    if (_head)
        return;  // only an empty buffer takes a first block
    _head = new Block{new T[n], n, 0, nullptr, nullptr};
    _current.store(_head, std::memory_order_release);
}

template <typename T, typename Base>
void OvSingleAppendBuffer<T, Base>::append(const T& value)
{
    const quint64 i = _count.fetch_add(1, std::memory_order_relaxed);
    for (;;) {
        Block* current = _current.load(std::memory_order_acquire);
        if (current && i < current->start + current->capacity) {
            Block* b = current;
            while (i < b->start)  // another thread added a block meanwhile
                b = b->prev;
            b->items[i - b->start] = value;
            return;
        }
        int expected = 0;
        if (!_growing.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
            std::this_thread::yield();
            continue;
        }
        // The newest block may have changed before the flag was won; growing from the old one
        // would create two blocks with the same start.
        if (_current.load(std::memory_order_acquire) != current) {
            _growing.store(0, std::memory_order_release);
            continue;
        }
        const quint64 total = current ? current->start + current->capacity : 0;
        const quint64 newTotal = quint64(double(total) * _resizeFactor);
        // With 100 slots, factor 1.5 and index 100 the new block gets 150 - 100 = 50 slots; index
        // 170 needs max(150, 171) - 100 = 71.
        const quint64 capacity = std::max(newTotal, i + 1) - total;
        Block* block;
        try {
            std::unique_ptr<T[]> items(new T[capacity]);
            block = new Block{items.get(), capacity, total, current, nullptr};
            items.release();
        } catch (...) {
            // A flag left set would keep other threads that need a block spinning for ever.
            _growing.store(0, std::memory_order_release);
            throw;
        }
        block->items[i - total] = value;
        if (current)
            current->next = block;
        else
            _head = block;
        // Release pairs with the acquire loads above: a thread that sees the block also sees its
        // start, items and prev.
        _current.store(block, std::memory_order_release);
        _growing.store(0, std::memory_order_release);
        return;
    }
}

template <typename T, typename Base>
void OvSingleAppendBuffer<T, Base>::appendFromThread(int, const T& value)
{
    append(value);
}

template <typename T, typename Base>
quint64 OvSingleAppendBuffer<T, Base>::size() const
{
    return _count.load(std::memory_order_relaxed);
}

template <typename T, typename Base>
T* OvSingleAppendBuffer<T, Base>::data()
{
    if (_merged)
        return _merged;
    const quint64 count = size();
    // A single block becomes the result without a copy; its array may be longer than size().
    if (_head && !_head->next) {
        _merged = _head->items;
        delete _head;
        _head = nullptr;
        _current.store(nullptr, std::memory_order_relaxed);
        return _merged;
    }
    // On failure the blocks stay untouched, so the elements are still there.
    T* merged = new (std::nothrow) T[count];
    if (!merged)
        return nullptr;
    for (const Block* b = _head; b; b = b->next)
        OvParallelMemcpy(merged + b->start, b->items, blockCount(b) * sizeof(T), _numThreads,
                         OvParallelMemcpyMinBytes);
    freeBlocks();
    _merged = merged;
    return _merged;
}

template <typename T, typename Base>
quint64 OvSingleAppendBuffer<T, Base>::usedMemory() const
{
    if (_merged)
        return size() * sizeof(T);
    const Block* current = _current.load(std::memory_order_relaxed);
    return current ? (current->start + current->capacity) * sizeof(T) : 0;
}

template <typename T, typename Base>
QVector<quint64> OvSingleAppendBuffer<T, Base>::blockCapacities() const
{
    QVector<quint64> capacities;
    for (const Block* b = _head; b; b = b->next)
        capacities.append(b->capacity);
    return capacities;
}

template class OvSingleAppendBuffer<OvSparseMatrixTripletData<0>, OvSparseMatrixTripletBuffer<0>>;
template class OvSingleAppendBuffer<OvSparseMatrixTripletData<1>, OvSparseMatrixTripletBuffer<1>>;
