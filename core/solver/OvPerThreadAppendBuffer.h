#ifndef OVPERTHREADAPPENDBUFFER_H
#define OVPERTHREADAPPENDBUFFER_H

#include <QVarLengthArray>

#include <climits>
#include <vector>

#include "solver/OvAppendBuffer.h"

/*! One growable array per thread-manager id (0 to maxWorkerThreads()), so
    concurrent appends from different threads share nothing. Base is
    OvAppendBuffer<T> or a class derived from it. */
template <typename T, typename Base>
class OvPerThreadAppendBuffer : public Base
{
public:
    //! numThreads 0 selects single-slot reservation; below 0 or above the
    //! OpenMP maximum it becomes omp_get_max_threads() (threads of the copies).
    OvPerThreadAppendBuffer(quint64 reserve, double resizeFactor, int numThreads);
    ~OvPerThreadAppendBuffer() override;

    void clear() override;
    void reserve(quint64 n) override;
    void append(const T& value) override;
    void appendFromThread(int thread, const T& value) override;
    quint64 size() const override;
    T* data() override;
    quint64 usedMemory() const override;

    int numSlots() const { return _numSlots; }
    //! Ends a phase of appends (called while no thread appends): the entries
    //! appended after it come after every entry appended before it in the
    //! joined order, whichever slots hold them. Within a phase the slots
    //! follow each other by id.
    void endPhase();
    //! f(const T* entries, quint64 count) for each part in order, as data()
    //! would join them, without the joined copy: phase by phase, and in a
    //! phase slot by slot.
    template <class F>
    void forEachPart(F&& f) const
    {
        if (_merged) {
            f(static_cast<const T*>(_merged), _mergedCount);
            return;
        }
        const size_t phases = _phaseEnds.size() / size_t(_numSlots);
        for (size_t p = 0; p <= phases; ++p)
            for (int i = 0; i < _numSlots; ++i) {
                const int begin = p == 0 ? 0 : _phaseEnds[(p - 1) * size_t(_numSlots) + size_t(i)];
                const int end = p == phases ? _slots[i].items.size() : _phaseEnds[p * size_t(_numSlots) + size_t(i)];
                f(_slots[i].items.constData() + begin, quint64(end - begin));
            }
    }
    int slotCapacity(int slot) const { return _slots[slot].items.capacity(); }

protected:
    //! A QVarLengthArray doubles its int capacity; beyond this it would overflow.
    static constexpr int MaxSlotCapacity = INT_MAX / 2 + 1;

    struct alignas(64) Slot
    {
        QVarLengthArray<T, 256> items;
    };

    //! Empties every slot and gives back its heap storage.
    void releaseSlots();

    Slot*   _slots;
    int     _numSlots;
    bool    _singleSlot;
    int     _numThreads;
    std::vector<int> _phaseEnds;  // per ended phase, each slot's size at its end
    T*      _merged = nullptr;
    quint64 _mergedCount = 0;
    bool    _mergedIsSlot0 = false;
};

// Inline: every gathered add of an assembly passes here.
template <typename T, typename Base>
inline void OvPerThreadAppendBuffer<T, Base>::appendFromThread(int thread, const T& value)
{
    if (Q_UNLIKELY(unsigned(thread) >= unsigned(_numSlots))) {
        this->setLoss(Base::UnknownThread);
        return;
    }
    QVarLengthArray<T, 256>& items = _slots[thread].items;
    if (Q_UNLIKELY(items.size() == items.capacity() && items.capacity() >= MaxSlotCapacity)) {
        this->setLoss(Base::TooLarge);
        return;
    }
    items.append(value);
}

#endif
