/*
 * Lists the blocks of a single or dual vector for a state dump, in both directions. Saving writes
 * the block count and byte size into the header and then lists the blocks through addBlocks.
 * Loading checks the byte size against the header, resizes the vector when that is allowed, and
 * only then calls the same addBlocks.
 */
#include "OvStateDumpSDVectorDataItem.h"

#include "OvPodVector.h"

#include "dump/OvMemoryBufferList.h"

#include <QtEndian>

template <class V>
OvStateDumpSDVectorDataItem<V>::OvStateDumpSDVectorDataItem(qint32 id, V& vector, bool strictSize,
                                                            const OvLogCategory& logger, bool fixedSize,
                                                            const QString& name)
    : OvStateDumpBaseDataItem(id, name.isEmpty() ? QStringLiteral("SDVector") : name, logger),
      _vector(vector),
      _fixedSize(fixedSize),
      _strictSize(strictSize)
{
}

template <class V>
qint64 OvStateDumpSDVectorDataItem<V>::size() const
{
    return qint64(_vector.size() * sizeof(_vector[0]));
}

template <class V>
bool OvStateDumpSDVectorDataItem<V>::fillDataHeader(char* header)
{
    // A dual vector of 5 doubles split 3 and 2 gives the words 2 and 40. The block count is not
    // read back in setDataBuffer.
    qToLittleEndian<quint64>(_vector.numBlocks(), header);
    qToLittleEndian<quint64>(quint64(size()), header + 8);
    return true;
}

template <class V>
void OvStateDumpSDVectorDataItem<V>::addBlocks(OvMemoryBufferList& list) const
{
    // An empty vector still reports one block, so the size test keeps a zero-length buffer out of
    // the list.
    for (int b = 0; b < int(_vector.numBlocks()); ++b)
        if (const quint64 n = _vector.blockSize(b))
            list.addBuffer(_vector.block(b), qint64(n * sizeof(_vector[0])));
}

template <class V>
void OvStateDumpSDVectorDataItem<V>::getDataBuffer(OvMemoryBufferList& list, qint64, qint64)
{
    addBlocks(list);
}

template <class V>
bool OvStateDumpSDVectorDataItem<V>::setDataBuffer(OvMemoryBufferList& list, const char* header, qint64 byteSize,
                                                   qint64)
{
    // Checked before the vector is touched, so refused data leaves it as it was; 12 bytes of
    // doubles fail because 12 % 8 is 4.
    if (byteSize < 0 || quint64(byteSize) != qFromLittleEndian<quint64>(header + 8) ||
        byteSize % qint64(sizeof(_vector[0])) != 0)
        return false;
    // 64-bit: a vector of 2^31 entries or more must not be resized short.
    const quint64 count = quint64(byteSize) / sizeof(_vector[0]);
    if (count != _vector.size()) {
        if (_strictSize)
            return false;
        _vector.release();
        if (!_vector.addValues(count, false))
            return false;
    }
    // Must follow the resize: release() gives up the blocks whose addresses would have been listed
    // before it.
    addBlocks(list);
    return true;
}

// The members are defined in this source file, so another vector type needs its own line here to
// link.
template class OvStateDumpSDVectorDataItem<OvSingleVector<qint32>>;
template class OvStateDumpSDVectorDataItem<OvSingleVector<double>>;
template class OvStateDumpSDVectorDataItem<OvDualVector<qint32>>;
template class OvStateDumpSDVectorDataItem<OvDualVector<double>>;
