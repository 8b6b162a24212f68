#pragma once
// Raw buffers, given directly (pointer, bytes) or indirectly (addresses of a
// pointer and of an element count, read at every operation). With two or more
// buffers the stored bytes start with one int32 size per buffer.

#include "dump/OvStateDumpBaseDataItem.h"

#include <QVector>

class OvStateDumpBufferDataItem : public OvStateDumpBaseDataItem
{
public:
    // A null pointer adds no buffer.
    OvStateDumpBufferDataItem(qint32 id, char* data, qint64 byteCount, bool sizeCheck,
                              const OvLogCategory& logger, bool fixedSize,
                              const QString& name = QString());
    OvStateDumpBufferDataItem(qint32 id, char** data, qint32* count, qint32 elementSize,
                              bool sizeCheck, const OvLogCategory& logger, bool fixedSize,
                              const QString& name = QString());

    void addBuffer(char* data, qint64 byteCount);
    void addBuffer(char** data, qint32* count, qint32 elementSize);
    void clearBuffers();

    qint32 itemType() const override { return 0x05000000; }
    bool canCompress() const override { return true; }
    bool partialOp() const override { return false; }
    bool fixedSize() const override { return _fixedSize; }
    bool opStart(int op) override;
    bool opEnd(int op) override;
    qint64 size() const override { return _total; }
    bool fillDataHeader(char* header) override;
    void getDataBuffer(OvMemoryBufferList& list, qint64 size, qint64 offset) override;
    bool setDataBuffer(OvMemoryBufferList& list, const char* header, qint64 size,
                       qint64 offset) override;

private:
    struct Buffer {
        char* data;
        qint64 byteCount;
        char** indirect;
        qint32* count;
        qint32 elementSize;
        char* pointer() const { return indirect ? *indirect : data; }
        qint64 bytes() const { return indirect ? qint64(*count) * elementSize : byteCount; }
    };
    void offerBuffers(OvMemoryBufferList& list);

    QVector<Buffer> _buffers;
    QVector<qint32> _sizes;    // stored sizes: what is written, and what a load reads
    QVector<qint32> _current;  // sizes at the start of the operation
    qint64 _total = 0;
    bool _fixedSize;
    bool _sizeCheck;
};
