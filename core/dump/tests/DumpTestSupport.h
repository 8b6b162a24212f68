/*
 * Gives the dump tests whole-file reads and writes, and an item whose buffers point straight into
 * a caller's QByteArray. A save takes the header and then the data range from the item; a load
 * asks it for room first, and the item may resize the array or refuse.
 */
#pragma once
// The log fixture and a plain byte-array item shared by the dump tests.

#include "dump/OvMemoryBufferList.h"
#include "dump/OvMemoryDumpItem.h"
#include "log/tests/OvLogTestFixture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <cstring>
#include <ostream>

class DumpTest : public OvLogTest
{
protected:
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
};

// An item over a byte array; a whole load resizes it, a partial load needs the room.
class BytesItem : public OvMemoryDumpItem
{
public:
    BytesItem(const QString& name, qint32 type, QByteArray* data, bool compress = true,
              bool fixed = false)
        : _name(name), _type(type), _data(data), _compress(compress), _fixed(fixed)
    {
    }
    QString itemName() const override { return _name; }
    qint32 itemType() const override { return _type; }
    bool canCompress() const override { return _compress; }
    bool partialOp() const override { return true; }
    bool fixedSize() const override { return _fixed; }
    qint64 size() const override { return _data->size(); }
    bool fillDataHeader(char* header) override
    {
        const qint32 n = _data->size();
        // The first four header bytes hold the array length in native byte order.
        std::memcpy(header, &n, 4);
        return false;
    }
    void getDataBuffer(OvMemoryBufferList& list, qint64 size, qint64 offset) override
    {
        // A size of 0 means everything from the offset on: 64 bytes with offset 16 give a buffer
        // of 48.
        list.addBuffer(_data->data() + offset, size ? size : _data->size() - offset);
    }
    bool setDataBuffer(OvMemoryBufferList& list, const char*, qint64 size, qint64 offset) override
    {
        // A load from offset 0 with another size counts as a whole load and resizes the array.
        // Setting partialLoad prevents that, since a short range at the start would otherwise cut
        // the array.
        if (offset == 0 && size != _data->size() && !partialLoad)
            _data->resize(int(size));
        // Refusing here keeps the buffer inside the array.
        if (offset + size > _data->size())
            return false;
        list.addBuffer(_data->data() + offset, size);
        return true;
    }
    void bufferReleased(int op, bool ok) override { released.append({op, ok}); }

    bool partialLoad = false;
    QList<QPair<int, bool>> released;

private:
    QString _name;
    qint32 _type;
    // Not owned; the array must outlive the item.
    QByteArray* _data;
    bool _compress;
    bool _fixed;
};
