#ifndef OVAPPENDBUFFER_H
#define OVAPPENDBUFFER_H

#include <QtGlobal>
#include <atomic>

/*! Append-only buffer filled from several threads and read back as one array.
    Entries that could not be stored (a slot at its size limit, a thread
    without a slot) are dropped and remembered in loss(), which the owner
    checks when it reads the buffer. */
template <typename T>
class OvAppendBuffer
{
public:
    enum Loss { NoLoss = 0, TooLarge = 1, UnknownThread = 2 };

    OvAppendBuffer() = default;
    OvAppendBuffer(const OvAppendBuffer&) = delete;
    OvAppendBuffer& operator=(const OvAppendBuffer&) = delete;
    virtual ~OvAppendBuffer() = default;

    virtual void clear() = 0;
    virtual void reserve(quint64 n) = 0;
    virtual void append(const T& value) = 0;
    virtual void appendFromThread(int thread, const T& value) = 0;
    virtual quint64 size() const = 0;
    //! All entries in one array, or null when its memory is missing.
    virtual T* data() = 0;
    virtual quint64 usedMemory() const = 0;

    Loss loss() const { return Loss(_loss.load(std::memory_order_relaxed)); }

protected:
    void setLoss(Loss loss) { _loss.store(loss, std::memory_order_relaxed); }

private:
    std::atomic<int> _loss{NoLoss};
};

#endif
