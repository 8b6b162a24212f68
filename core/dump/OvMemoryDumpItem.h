#pragma once
// What the memory dump asks of an item: a name and type for the item table,
// its size, and its own buffers to write from or read into.

#include <QString>
#include <QtGlobal>

class OvMemoryBufferList;

class OvMemoryDumpItem
{
public:
    virtual ~OvMemoryDumpItem();
    virtual QString itemName() const = 0;
    virtual qint32 itemType() const = 0;
    virtual bool canCompress() const = 0;
    // The item accepts saves and loads of a byte range.
    virtual bool partialOp() const = 0;
    // The item never changes size: its chunks get no growth reserve.
    virtual bool fixedSize() const = 0;
    // op 0 = save, 1 = load.
    virtual bool opStart(int op);
    virtual bool opEnd(int op);
    virtual qint64 size() const = 0;
    // Writes the 16-byte data header; true when the item uses one.
    virtual bool fillDataHeader(char* header) = 0;
    // Appends the buffers holding [offset, offset + size), all data for size 0.
    virtual void getDataBuffer(OvMemoryBufferList& list, qint64 size, qint64 offset) = 0;
    // Prepares to receive size bytes at offset and appends the receiving buffers.
    virtual bool setDataBuffer(OvMemoryBufferList& list, const char* header, qint64 size,
                               qint64 offset) = 0;
    virtual void bufferReleased(int op, bool ok);
};
