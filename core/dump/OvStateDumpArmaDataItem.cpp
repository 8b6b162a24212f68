/*
 * Moves the elements of a caller-held vector or matrix straight between the object's own memory
 * and the dump, with no copy in between. A load settles the length first, then checks the range,
 * and only then hands out the pointer, because resizing may move the elements to other memory.
 */
#include "dump/OvStateDumpArmaDataItem.h"

#include "dump/OvMemoryBufferList.h"

template <typename T>
OvStateDumpArmaDataItem<T>::OvStateDumpArmaDataItem(qint32 id, T& object,
                                                    const OvLogCategory& logger, bool fixedSize,
                                                    const QString& name)
    : OvStateDumpBaseDataItem(id, name, logger), _object(object), _fixedSize(fixedSize)
{
}

template <typename T>
qint64 OvStateDumpArmaDataItem<T>::size() const
{
    return qint64(_object.n_elem) * 8;
}

template <typename T>
void OvStateDumpArmaDataItem<T>::getDataBuffer(OvMemoryBufferList& list, qint64 size,
                                               qint64 offset)
{
    if (_object.n_elem == 0)
        return;
    char* bytes = reinterpret_cast<char*>(_object.memptr());
    list.addBuffer(bytes + offset, size != 0 ? size : this->size() - offset);
}

namespace {

bool resizeTo(arma::vec& v, qint64 bytes)
{
    v.set_size(arma::uword(bytes / 8));
    return true;
}
// A matrix's shape is not saved: it keeps its own.
bool resizeTo(arma::mat&, qint64) { return true; }

}  // namespace

template <typename T>
bool OvStateDumpArmaDataItem<T>::setDataBuffer(OvMemoryBufferList& list, const char*, qint64 size,
                                               qint64 offset)
{
    // A vector of 6 doubles that meets 80 saved bytes grows to 10 elements here. A 2 x 3 matrix
    // keeps its 48 bytes, so the range check below rejects the same 80.
    if (!_fixedSize && offset == 0 && size >= 0 && size % 8 == 0 && size != this->size())
        if (!resizeTo(_object, size))
            return false;
    if (offset < 0 || size < 0 || offset + size > this->size())
        return false;
    list.addBuffer(reinterpret_cast<char*>(_object.memptr()) + offset, size);
    return true;
}

template class OvStateDumpArmaDataItem<arma::vec>;
template class OvStateDumpArmaDataItem<arma::mat>;
