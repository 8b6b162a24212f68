/*
 * Presents a list of raw buffers as one item whose sizes are measured once per operation. opStart
 * has to run first, since size(), getDataBuffer and setDataBuffer all rely on the sizes and total
 * it records. Save and load offer the same buffers in the same order, and opEnd then compares the
 * sizes a load has read with the recorded ones.
 */
#include "dump/OvStateDumpBufferDataItem.h"

#include "dump/OvMemoryBufferList.h"

#include <cstring>

OvStateDumpBufferDataItem::OvStateDumpBufferDataItem(qint32 id, char* data, qint64 byteCount,
                                                     bool sizeCheck, const OvLogCategory& logger,
                                                     bool fixedSize, const QString& name)
    : OvStateDumpBaseDataItem(id, name.isEmpty() ? QStringLiteral("Buffer") : name, logger),
      _fixedSize(fixedSize), _sizeCheck(sizeCheck)
{
    if (data)
        addBuffer(data, byteCount);
}

OvStateDumpBufferDataItem::OvStateDumpBufferDataItem(qint32 id, char** data, qint32* count,
                                                     qint32 elementSize, bool sizeCheck,
                                                     const OvLogCategory& logger, bool fixedSize,
                                                     const QString& name)
    : OvStateDumpBaseDataItem(id, name.isEmpty() ? QStringLiteral("Buffer") : name, logger),
      _fixedSize(fixedSize), _sizeCheck(sizeCheck)
{
    if (data)
        addBuffer(data, count, elementSize);
}

void OvStateDumpBufferDataItem::addBuffer(char* data, qint64 byteCount)
{
    _buffers.append({data, byteCount, nullptr, nullptr, 0});
    _sizes.append(0);
}

void OvStateDumpBufferDataItem::addBuffer(char** data, qint32* count, qint32 elementSize)
{
    // Just the addresses are kept, so the caller may reallocate between operations, but both
    // variables must outlive their use here.
    _buffers.append({nullptr, 0, data, count, elementSize});
    _sizes.append(0);
}

void OvStateDumpBufferDataItem::clearBuffers()
{
    _buffers.clear();
    _sizes.clear();
    _current.clear();
    _total = 0;
}

bool OvStateDumpBufferDataItem::opStart(int)
{
    const int n = _buffers.size();
    _current.resize(n);
    // Buffers of 100 and 50 bytes total 4 * 2 + 150 = 158, while a lone buffer of 100 bytes totals
    // 100 because it has no size table.
    _total = n >= 2 ? 4 * n : 0;
    for (int i = 0; i < n; ++i) {
        _current[i] = qint32(_buffers[i].bytes());
        _sizes[i] = _current[i];
        _total += _current[i];
    }
    return true;
}

bool OvStateDumpBufferDataItem::opEnd(int op)
{
    // A lone buffer has no stored table, so both lists still agree here; its length was already
    // compared in setDataBuffer.
    if (op == 1 && _sizeCheck)
        return _sizes == _current;
    return true;
}

bool OvStateDumpBufferDataItem::fillDataHeader(char* header)
{
    const qint32 n = _buffers.size();
    std::memset(header, 0, 16);
    std::memcpy(header, &n, 4);
    return true;
}

void OvStateDumpBufferDataItem::offerBuffers(OvMemoryBufferList& list)
{
    // A load overwrites _sizes through this pointer, whereas the lengths offered below come from
    // _current, so stored sizes do not decide how much is written to a buffer.
    if (_buffers.size() >= 2)
        list.addBuffer(_sizes.data(), 4 * _sizes.size());
    for (int i = 0; i < _buffers.size(); ++i)
        if (_current[i] != 0)
            list.addBuffer(_buffers[i].pointer(), _current[i]);
}

void OvStateDumpBufferDataItem::getDataBuffer(OvMemoryBufferList& list, qint64, qint64)
{
    offerBuffers(list);
}

bool OvStateDumpBufferDataItem::setDataBuffer(OvMemoryBufferList& list, const char* header,
                                              qint64 size, qint64)
{
    qint32 count;
    std::memcpy(&count, header, 4);
    if (size != _total || (_sizeCheck && count != _buffers.size()))
        return false;
    offerBuffers(list);
    return true;
}
