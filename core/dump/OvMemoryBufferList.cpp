/*
 * Moves bytes between a list of borrowed buffers and a device or plain memory, with a cursor that
 * persists across calls, so one item can be transferred in several pieces. The buffers must
 * outlive the list's use, as only their pointers are kept.
 */
#include "dump/OvMemoryBufferList.h"

#include <QIODevice>

#include <cstring>

void OvMemoryBufferList::addBuffer(void* data, qint64 byteCount)
{
    // Rejected buffers add nothing to size(), which lets a caller notice missing data.
    if (!data || byteCount <= 0)
        return;
    _entries.append({static_cast<char*>(data), byteCount});
    _size += byteCount;
}

void OvMemoryBufferList::clear()
{
    _entries.clear();
    _size = 0;
    _current = 0;
    _offset = 0;
}

template <typename Step>
qint64 OvMemoryBufferList::transfer(qint64 n, Step step)
{
    qint64 done = 0;
    while (done < n && _current < _entries.size()) {
        const Entry& e = _entries[_current];
        const qint64 want = qMin(n - done, e.size - _offset);
        const qint64 moved = step(e.data + _offset, want);
        if (moved > 0) {
            done += moved;
            _offset += moved;
        }
        // Stepping on before the short-transfer test keeps the cursor off the end of an entry,
        // which isDone() relies on.
        if (_offset == e.size) {
            ++_current;
            _offset = 0;
        }
        if (moved != want)
            break;
    }
    return done;
}

qint64 OvMemoryBufferList::writeTo(QIODevice& device, qint64 n)
{
    return transfer(n, [&device](char* p, qint64 k) { return device.write(p, k); });
}

qint64 OvMemoryBufferList::readFrom(QIODevice& device, qint64 n)
{
    return transfer(n, [&device](char* p, qint64 k) { return device.read(p, k); });
}

qint64 OvMemoryBufferList::writeTo(char* dst, qint64 n)
{
    return transfer(n, [&dst](char* p, qint64 k) {
        std::memcpy(dst, p, size_t(k));
        dst += k;
        return k;
    });
}

qint64 OvMemoryBufferList::readFrom(const char* src, qint64 n)
{
    return transfer(n, [&src](char* p, qint64 k) {
        std::memcpy(p, src, size_t(k));
        src += k;
        return k;
    });
}
