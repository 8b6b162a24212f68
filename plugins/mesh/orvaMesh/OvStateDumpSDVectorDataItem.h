#pragma once
// State-dump item of one single or dual vector, saved as its entries in
// logical order whatever their split between blocks. The vector is
// referenced, not owned.

#include "dump/OvStateDumpBaseDataItem.h"

template <class V>
class OvStateDumpSDVectorDataItem : public OvStateDumpBaseDataItem
{
public:
    // An empty name becomes "SDVector". A strict item refuses data of
    // another entry count; otherwise the vector is reallocated to fit.
    OvStateDumpSDVectorDataItem(qint32 id, V& vector, bool strictSize, const OvLogCategory& logger, bool fixedSize,
                                const QString& name = QString());

    qint32 itemType() const override { return 0x0C000000; }
    bool canCompress() const override { return true; }
    bool partialOp() const override { return false; }
    bool fixedSize() const override { return _fixedSize; }
    qint64 size() const override;
    // Two 64-bit words: the number of blocks and the byte size.
    bool fillDataHeader(char* header) override;
    void getDataBuffer(OvMemoryBufferList& list, qint64 size, qint64 offset) override;
    bool setDataBuffer(OvMemoryBufferList& list, const char* header, qint64 size, qint64 offset) override;

private:
    void addBlocks(OvMemoryBufferList& list) const;

    V& _vector;
    bool _fixedSize;
    bool _strictSize;
};
