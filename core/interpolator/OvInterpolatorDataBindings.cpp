/*
 * Pairs a walk over nodes or integration points with the values stored there. The binding drives
 * the coordinate set and remembers the node, or the element and point number, that the set last
 * delivered; reads and writes then use that position. A walk therefore starts with reset(), and
 * value() or setValue() come before the following next(). The set's cursor is shared, so two
 * bindings on one set would move each other.
 */
#include "interpolator/OvInterpolatorDataBindings.h"

#include "mesh/OvCell.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

template <class Base, class Acc>
OvInterpolatorNodeDataBindingT<Base, Acc>::OvInterpolatorNodeDataBindingT(OvInterpolatorNodeCoordinateSetBinding* set,
                                                                          Acc* acc)
    : _set(set), _one(acc), _count(1)
{
}

// An empty list gives zero values, and accessor() must then not be used, as it would fall back to
// the null _one.
template <class Base, class Acc>
OvInterpolatorNodeDataBindingT<Base, Acc>::OvInterpolatorNodeDataBindingT(OvInterpolatorNodeCoordinateSetBinding* set,
                                                                          const QList<Acc*>& accs)
    : _set(set), _accs(accs), _count(accs.size())
{
}

template <class Base, class Acc>
int OvInterpolatorNodeDataBindingT<Base, Acc>::size() const
{
    return _set->size();
}

template <class Base, class Acc>
int OvInterpolatorNodeDataBindingT<Base, Acc>::valueSize(int i) const
{
    return accessor(i)->info()->size();
}

template <class Base, class Acc>
void OvInterpolatorNodeDataBindingT<Base, Acc>::reset()
{
    _set->reset();
    // The set delivers a point only when advanced, so the first one is fetched here and value()
    // can be called right after reset().
    _set->next(_coords, _node);
}

template <class Base, class Acc>
bool OvInterpolatorNodeDataBindingT<Base, Acc>::next()
{
    return _set->next(_coords, _node);
}

template <class Base, class Acc>
const double* OvInterpolatorNodeDataBindingT<Base, Acc>::value(int i) const
{
    return accessor(i)->valueAt(_node, nullptr);
}

template <class Base, class Acc>
int OvInterpolatorNodeDataBindingT<Base, Acc>::coordinate(OvCRVector& coords) const
{
    coords = _coords;
    return int(_coords.n_elem);
}

// The member templates are defined in this source file, so other sources can link only against the
// combinations instantiated here; a new accessor or base type needs its own line.
template class OvInterpolatorNodeDataBindingT<OvInterpolatorInputDataBinding, const OvValueAccessor>;
template class OvInterpolatorNodeDataBindingT<OvInterpolatorInOutDataBinding, OvValueAccessor>;

bool OvInterpolatorNodeInOutDataBinding::setValue(int i, const double* values)
{
    // Writes to the node last delivered, so a call after next() already targets the following
    // node.
    return accessor(i)->setValue(_node, values);
}

template <class Base, class Acc>
OvInterpolatorGaussDataBindingT<Base, Acc>::OvInterpolatorGaussDataBindingT(
    OvInterpolatorGaussCoordinateSetBinding* set, Acc* acc, bool withCoords)
    : _set(set), _one(acc), _count(1), _withCoords(withCoords)
{
}

template <class Base, class Acc>
OvInterpolatorGaussDataBindingT<Base, Acc>::OvInterpolatorGaussDataBindingT(
    OvInterpolatorGaussCoordinateSetBinding* set, const QList<Acc*>& accs, bool withCoords)
    : _set(set), _accs(accs), _count(accs.size()), _withCoords(withCoords)
{
}

template <class Base, class Acc>
int OvInterpolatorGaussDataBindingT<Base, Acc>::size() const
{
    return _set->size();
}

template <class Base, class Acc>
int OvInterpolatorGaussDataBindingT<Base, Acc>::valueSize(int i) const
{
    return accessor(i)->valueSize();
}

template <class Base, class Acc>
void OvInterpolatorGaussDataBindingT<Base, Acc>::reset()
{
    _set->reset();
    // Fetches the first integration point through next(), so that the choice about coordinates is
    // made in one place.
    next();
}

template <class Base, class Acc>
bool OvInterpolatorGaussDataBindingT<Base, Acc>::next()
{
    // Both calls advance the set by one point and report false at the end; nextIndex() leaves
    // _coords as it was.
    return _withCoords ? _set->next(_coords, _element, _ip) : _set->nextIndex(_element, _ip);
}

template <class Base, class Acc>
const double* OvInterpolatorGaussDataBindingT<Base, Acc>::value(int i) const
{
    Acc* acc = accessor(i);
    // Plain numbers do not depend on the position, so the natural coordinates are looked up only
    // for values that may hold functions.
    if (!acc->info()->canStoreFunctions())
        return acc->valueAt(_element, _ip, nullptr);
    // _natural is mutable because this const method refills it for each evaluation, which also
    // means one binding should not be read from two threads at once.
    _set->ipNaturalCoord(_element, _ip, _natural);
    return acc->valueAt(_element, _ip, &_natural);
}

template <class Base, class Acc>
int OvInterpolatorGaussDataBindingT<Base, Acc>::coordinate(OvCRVector& coords) const
{
    coords = _coords;
    return int(_coords.n_elem);
}

template class OvInterpolatorGaussDataBindingT<OvInterpolatorInputDataBinding, const OvGaussAccessor>;
template class OvInterpolatorGaussDataBindingT<OvInterpolatorInOutDataBinding, OvGaussAccessor>;

bool OvInterpolatorGaussInOutDataBinding::setValue(int i, const double* values)
{
    // Addresses the value by element and point number, so it needs no coordinates and works with
    // withCoords off.
    return accessor(i)->setValue(_element, _ip, values);
}
