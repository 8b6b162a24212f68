#include "interpolator/OvInterpolatorDataBindings.h"

#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

template <class Base, class Acc>
OvInterpolatorNodeDataBindingT<Base, Acc>::OvInterpolatorNodeDataBindingT(OvInterpolatorNodeCoordinateSetBinding* set,
                                                                          Acc* acc)
    : _set(set), _one(acc), _count(1)
{
}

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

template class OvInterpolatorNodeDataBindingT<OvInterpolatorInputDataBinding, const OvValueAccessor>;
template class OvInterpolatorNodeDataBindingT<OvInterpolatorInOutDataBinding, OvValueAccessor>;

bool OvInterpolatorNodeInOutDataBinding::setValue(int i, const double* values)
{
    return accessor(i)->setValue(_node, values);
}
