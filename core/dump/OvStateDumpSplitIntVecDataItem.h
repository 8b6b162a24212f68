#pragma once
// A list of int32 arrays kept by the caller. A resizable item loads whatever
// was saved into one array (allocated with new[]; the arrays it replaces are
// freed with delete[]), so the caller's lists must follow that convention.

#include "dump/OvStateDumpBaseDataItem.h"

#include <QList>

class OvStateDumpSplitIntVecDataItem : public OvStateDumpBaseDataItem
{
public:
    OvStateDumpSplitIntVecDataItem(qint32 id, QList<qint32*>* arrays, QList<qint32>* counts,
                                   bool resizable, const OvLogCategory& logger, bool fixedSize,
                                   const QString& name = QString());

    qint32 itemType() const override { return 0x0B000000; }
    bool canCompress() const override { return true; }
    bool partialOp() const override { return false; }
    bool fixedSize() const override { return _fixedSize; }
    bool opStart(int op) override;
    qint64 size() const override { return _total; }
    bool fillDataHeader(char* header) override;
    void getDataBuffer(OvMemoryBufferList& list, qint64 size, qint64 offset) override;
    bool setDataBuffer(OvMemoryBufferList& list, const char* header, qint64 size,
                       qint64 offset) override;

private:
    void offerArrays(OvMemoryBufferList& list);

    bool _resizable;
    QList<qint32*>& _arrays;  // the caller's lists
    QList<qint32>& _counts;
    qint64 _total = 0;
    bool _fixedSize;
};
