#include "solver/OvPerThreadAppendBuffer.h"

#include <omp.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "solver/OvRadixSort.h"
#include "solver/OvSparseMatrixTripletBuffer.h"
#include "thread/OvThreadManager.h"

namespace {

int bufferThreads(int numThreads)
{
    const int maxThreads = omp_get_max_threads();
    return (numThreads < 1 || numThreads > maxThreads) ? maxThreads : numThreads;
}

int checkedSlotSize(quint64 n, quint64 limit)
{
    if (n > limit)
        throw std::length_error("append buffer slot beyond its size limit");
    return int(n);
}

} // namespace

template <typename T, typename Base>
OvPerThreadAppendBuffer<T, Base>::OvPerThreadAppendBuffer(quint64 reserve, double, int numThreads)
    // Without a thread manager every thread has id 0: one slot serves.
    : _slots(new Slot[std::max(OvThreadManager::maxWorkerThreads(), 0) + 1]),
      _numSlots(std::max(OvThreadManager::maxWorkerThreads(), 0) + 1),
      _singleSlot(numThreads == 0),
      _numThreads(bufferThreads(numThreads))
{
    if (reserve)
        this->reserve(reserve);
}

template <typename T, typename Base>
OvPerThreadAppendBuffer<T, Base>::~OvPerThreadAppendBuffer()
{
    if (!_mergedIsSlot0)
        delete[] _merged;
    delete[] _slots;
}

template <typename T, typename Base>
void OvPerThreadAppendBuffer<T, Base>::releaseSlots()
{
    for (int i = 0; i < _numSlots; ++i) {
        _slots[i].items.clear();
        _slots[i].items.squeeze();
    }
    _phaseEnds.clear();
}

template <typename T, typename Base>
void OvPerThreadAppendBuffer<T, Base>::endPhase()
{
    if (_merged)
        return;
    for (int i = 0; i < _numSlots; ++i)
        _phaseEnds.push_back(_slots[i].items.size());
}

template <typename T, typename Base>
void OvPerThreadAppendBuffer<T, Base>::clear()
{
    if (!_mergedIsSlot0)
        delete[] _merged;
    _merged = nullptr;
    _mergedCount = 0;
    _mergedIsSlot0 = false;
    releaseSlots();
    this->setLoss(Base::NoLoss);
}

template <typename T, typename Base>
void OvPerThreadAppendBuffer<T, Base>::reserve(quint64 n)
{
    if (_singleSlot || _numSlots == 1) {
        _slots[0].items.reserve(checkedSlotSize(n, MaxSlotCapacity));
        return;
    }
    // The inserting threads are the workers 1 to numThreads; each gets its share.
    const int inserting = std::min(_numThreads, _numSlots - 1);
    const int share = checkedSlotSize((n + quint64(inserting) - 1) / quint64(inserting), MaxSlotCapacity);
    for (int i = 1; i <= inserting; ++i)
        _slots[i].items.reserve(share);
}

template <typename T, typename Base>
void OvPerThreadAppendBuffer<T, Base>::append(const T& value)
{
    appendFromThread(OvThreadManager::currentId(), value);
}

template <typename T, typename Base>
quint64 OvPerThreadAppendBuffer<T, Base>::size() const
{
    if (_merged)
        return _mergedCount;
    quint64 total = 0;
    for (int i = 0; i < _numSlots; ++i)
        total += quint64(_slots[i].items.size());
    return total;
}

template <typename T, typename Base>
T* OvPerThreadAppendBuffer<T, Base>::data()
{
    if (_merged)
        return _merged;
    const quint64 total = size();
    if (total == quint64(_slots[0].items.size())) {
        _merged = _slots[0].items.data();
        _mergedIsSlot0 = true;
        _mergedCount = total;
        return _merged;
    }
    T* merged = new (std::nothrow) T[total];
    if (!merged)
        return nullptr;
    // Each slot freed once its last part is copied.
    quint64 offset = 0;
    int part = 0;
    const int parts = int(_phaseEnds.size()) + _numSlots;
    forEachPart([&](const T* entries, quint64 n) {
        OvParallelMemcpy(merged + offset, entries, n * sizeof(T), _numThreads, OvParallelMemcpyMinBytes);
        offset += n;
        if (++part > parts - _numSlots) {
            QVarLengthArray<T, 256>& items = _slots[part - 1 - (parts - _numSlots)].items;
            items.clear();
            items.squeeze();
        }
    });
    _phaseEnds.clear();
    _merged = merged;
    _mergedCount = total;
    return _merged;
}

template <typename T, typename Base>
quint64 OvPerThreadAppendBuffer<T, Base>::usedMemory() const
{
    if (_merged)
        return (_mergedIsSlot0 ? quint64(_slots[0].items.capacity()) : _mergedCount) * sizeof(T);
    quint64 capacity = 0;
    for (int i = 0; i < _numSlots; ++i)
        capacity += quint64(_slots[i].items.capacity());
    return capacity * sizeof(T);
}

template class OvPerThreadAppendBuffer<double, OvAppendBuffer<double>>;
template class OvPerThreadAppendBuffer<quint64, OvAppendBuffer<quint64>>;
template class OvPerThreadAppendBuffer<OvSparseMatrixTripletData<0>, OvSparseMatrixTripletBuffer<0>>;
template class OvPerThreadAppendBuffer<OvSparseMatrixTripletData<1>, OvSparseMatrixTripletBuffer<1>>;
