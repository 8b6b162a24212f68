#pragma once
// The (pointer, byte count) pieces of one item transfer. An item appends its
// own buffers; the dump then moves bytes through them with a cursor, so no
// intermediate copy of the item's data is made.

#include <QVarLengthArray>
#include <QtGlobal>

class QIODevice;

class OvMemoryBufferList
{
public:
    void addBuffer(void* data, qint64 byteCount);
    qint64 size() const { return _size; }
    int count() const { return _entries.size(); }
    void clear();

    // Cursor transfers; each returns the bytes moved, fewer when the entries
    // are exhausted or the device transferred less.
    qint64 writeTo(QIODevice& device, qint64 n);
    qint64 readFrom(QIODevice& device, qint64 n);
    qint64 writeTo(char* dst, qint64 n);
    qint64 readFrom(const char* src, qint64 n);
    bool isDone() const { return _current == _entries.size() && _offset == 0; }

private:
    struct Entry {
        char* data;
        qint64 size;
    };
    // Calls step(entryPointer, bytes) piecewise until n bytes or the entries
    // are used up, or step moves fewer bytes than asked.
    template <typename Step>
    qint64 transfer(qint64 n, Step step);

    QVarLengthArray<Entry, 5> _entries;
    qint64 _size = 0;
    int _current = 0;
    qint64 _offset = 0;
};
