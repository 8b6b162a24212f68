#include "dump/OvStateDumpSplitIntVecDataItem.h"

#include "dump/OvMemoryBufferList.h"

#include <cstring>
#include <limits>
#include <new>

OvStateDumpSplitIntVecDataItem::OvStateDumpSplitIntVecDataItem(
    qint32 id, QList<qint32*>* arrays, QList<qint32>* counts, bool resizable,
    const OvLogCategory& logger, bool fixedSize, const QString& name)
    : OvStateDumpBaseDataItem(id, name.isEmpty() ? QStringLiteral("SplitIntVec") : name, logger),
      _resizable(resizable), _arrays(*arrays), _counts(*counts), _fixedSize(fixedSize)
{
}

bool OvStateDumpSplitIntVecDataItem::opStart(int op)
{
    _total = 0;
    if (op == 0 || !_resizable)
        for (qint32 c : _counts)
            _total += 4 * qint64(c);
    return true;
}

bool OvStateDumpSplitIntVecDataItem::fillDataHeader(char* header)
{
    const qint32 n = _arrays.size();
    std::memset(header, 0, 16);
    std::memcpy(header, &n, 4);
    return true;
}

void OvStateDumpSplitIntVecDataItem::offerArrays(OvMemoryBufferList& list)
{
    for (int i = 0; i < _arrays.size(); ++i)
        if (_counts[i] > 0)
            list.addBuffer(_arrays[i], 4 * qint64(_counts[i]));
}

void OvStateDumpSplitIntVecDataItem::getDataBuffer(OvMemoryBufferList& list, qint64, qint64)
{
    offerArrays(list);
}

bool OvStateDumpSplitIntVecDataItem::setDataBuffer(OvMemoryBufferList& list, const char* header,
                                                   qint64 size, qint64)
{
    if (!_resizable) {
        qint32 count;
        std::memcpy(&count, header, 4);
        if (size != _total || count != _arrays.size())
            return false;
        offerArrays(list);
        return true;
    }
    if (size % 4 != 0 || size / 4 > std::numeric_limits<qint32>::max())
        return false;
    const qint32 values = qint32(size / 4);
    if (!(_arrays.size() == 1 && _counts[0] == values)) {
        qint32* array = new (std::nothrow) qint32[size_t(values)];
        if (!array)
            return false;
        for (qint32* a : _arrays)
            delete[] a;
        _arrays = {array};
        _counts = {values};
    }
    offerArrays(list);
    return true;
}
