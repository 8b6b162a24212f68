/*
 * Answers the queries on unit, id and shape by asking the accessor, so a source stores no copy of
 * the value's definition. A selected component takes precedence over the value's own shape.
 */
#include "results/OvResultAcDataSrc.h"

#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

template <class Ac>
OvResultAcDataSrc<Ac>::OvResultAcDataSrc(int trackId, Ac* accessor)
    : OvResultAcDataSrcBase(trackId), _ac(accessor)
{
}

template <class Ac>
OvResultAcDataSrc<Ac>::OvResultAcDataSrc(const OvResultAcDataSrc* other)
    : OvResultAcDataSrcBase(other->trackId()), _ac(other->_ac)
{
    // Sharing the pointer above keeps the accessor alive until the last sibling lets go of it.
    copySharedFields(*other);
}

template <class Ac>
void OvResultAcDataSrc<Ac>::setAc(Ac* accessor)
{
    _ac.reset(accessor);
}

template <class Ac>
Unit OvResultAcDataSrc<Ac>::unit() const
{
    return _ac->unit();
}

template <class Ac>
const OvValueInfo* OvResultAcDataSrc<Ac>::valueInfo() const
{
    return _ac->info();
}

template <class Ac>
QString OvResultAcDataSrc<Ac>::id() const
{
    return valueInfo()->id();
}

template <class Ac>
bool OvResultAcDataSrc<Ac>::isScalar() const
{
    // A chosen component is one number even when the value is a vector; dimFilter() is -1 when
    // none is chosen.
    return dimFilter() >= 0 || valueInfo()->isScalar();
}

template <class Ac>
int OvResultAcDataSrc<Ac>::dimSize() const
{
    return dimFilter() >= 0 ? 1 : valueInfo()->size();
}

// The member bodies are visible only here, so a further accessor class needs its line here and an
// extern one in the header.
template class OvResultAcDataSrc<OvValueAccessor>;
template class OvResultAcDataSrc<OvCellAccessor>;
template class OvResultAcDataSrc<OvGaussAccessor>;
