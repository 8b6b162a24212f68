#ifndef OVSINGLEAPPENDBUFFER_H
#define OVSINGLEAPPENDBUFFER_H

#include <QVector>
#include <atomic>

#include "solver/OvAppendBuffer.h"

/*! Low-memory buffer shared by all threads: a list of blocks that never move,
    growing geometrically by the resize factor. An append takes its global
    index atomically; adding a block is serialised by a flag. reserve() must
    precede the first append after construction or clear(). */
template <typename T, typename Base>
class OvSingleAppendBuffer : public Base
{
public:
    OvSingleAppendBuffer(quint64 reserve, double resizeFactor, int numThreads);
    ~OvSingleAppendBuffer() override;

    void clear() override;
    void reserve(quint64 n) override;
    void append(const T& value) override;
    void appendFromThread(int thread, const T& value) override;
    quint64 size() const override;
    T* data() override;
    quint64 usedMemory() const override;

    //! Capacities of the blocks, first to last.
    QVector<quint64> blockCapacities() const;

protected:
    struct Block
    {
        T*      items;
        quint64 capacity;
        quint64 start;
        Block*  prev;
        Block*  next;
    };

    void freeBlocks();
    //! Number of entries stored in block b.
    quint64 blockCount(const Block* b) const;

    Block*  _head = nullptr;
    double  _resizeFactor;
    alignas(64) std::atomic<quint64> _count{0};
    alignas(64) std::atomic<Block*> _current{nullptr};
    std::atomic<int> _growing{0};
    T*      _merged = nullptr;
    int     _numThreads;
};

#endif
