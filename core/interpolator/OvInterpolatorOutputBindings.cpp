/*
 * Writes interpolation results into caller lists or through node and Gauss accessors. The bindings
 * keep only where a result goes; the choice between a whole value and one component lies in the
 * two static store functions. The single and list bindings of each kind both call them, so a
 * change there reaches both.
 */
#include "interpolator/OvInterpolatorOutputBindings.h"

#include "mesh/OvCell.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"

OvInterpolatorMVectorOutputDataBinding::OvInterpolatorMVectorOutputDataBinding(QList<arma::Col<double>>& results,
                                                                               int numValues, int dim)
    : _results(results), _dim(dim)
{
    // Old results go first, then one slot per value is appended, because setValue(i) assigns to an
    // existing element and never grows the list.
    _results.clear();
    for (int i = 0; i < numValues; ++i)
        _results.append(arma::Col<double>());
}

void OvInterpolatorNodeOutputDataBinding::store(OvValueAccessor* acc, int node, int dim, const arma::Col<double>& v)
{
    // A negative dim writes the whole value. Otherwise v[0] is the scalar to store: dim 2 on a 3
    // component node puts v[0] into component 2, while dim 3 or an empty v writes nothing.
    if (dim < 0)
        acc->setValue(node, v.memptr());
    else if (dim < acc->valueSize() && !v.is_empty())
        acc->setScalarValueAtDim(node, dim, v[0]);
}

void OvInterpolatorNodeOutputDataBinding::setValue(int, const arma::Col<double>& v)
{
    store(_acc, _node, _dim, v);
}

void OvInterpolatorMNodeOutputDataBinding::setValue(int i, const arma::Col<double>& v)
{
    OvInterpolatorNodeOutputDataBinding::store(_accs.at(i), _node, _dim, v);
}

OvInterpolatorMMatrixOutputMultiDataBinding::OvInterpolatorMMatrixOutputMultiDataBinding(
    QList<arma::Mat<double>>& results, int numValues, int dim)
    : _results(results), _dim(dim)
{
    _results.clear();
    for (int i = 0; i < numValues; ++i)
        _results.append(arma::Mat<double>());
}

void OvInterpolatorGaussOutputDataBinding::store(OvGaussAccessor* acc, const OvElement* element, int ip, int dim,
                                                 const arma::Col<double>& v)
{
    // Same rule as for nodes, but the target is integration point ip of the element.
    if (dim < 0)
        acc->setVectorValue(element, ip, v);
    else if (dim < acc->valueSize() && !v.is_empty())
        acc->setScalarValueAtDim(element, ip, dim, v[0]);
}

void OvInterpolatorGaussOutputDataBinding::setValue(int, const arma::Col<double>& v)
{
    store(_acc, _element, _ip, _dim, v);
}

void OvInterpolatorMGaussOutputDataBinding::setValue(int i, const arma::Col<double>& v)
{
    OvInterpolatorGaussOutputDataBinding::store(_accs.at(i), _element, _ip, _dim, v);
}
