/*
 * Reads and writes node coordinates straight in the flat storage, converting between its unit and
 * the accessor's on the way.
 */
#include "OvpMeshCoordAccessor.h"

#include "model/OvValueInfo.h"

// Coordinates and count are kept as references, which is how later growth is seen; the storage
// must therefore outlive the accessor. The dimension is copied once.
template <class V>
OvpMeshCoordAccessorBase<V>::OvpMeshCoordAccessorBase(OvValueInfo* coordInfo, V& coordinates, const int& count,
                                                      const OvLogCategory& logger, UnitConverter* converter,
                                                      const QString& unitName)
    : OvValueAccessorBase(coordInfo, logger, converter, unitName),
      _coords(coordinates),
      _count(count),
      _dim(coordInfo->size())
{
}

// A node's coordinates never straddle the blocks of a dual vector: both
// grow in whole nodes.
template <class V>
const double* OvpMeshCoordAccessorBase<V>::valueAt(int node, const arma::Col<double>*) const
{
    return convertToAccessorUnit(&_coords[quint64(node) * _dim]);
}

// Here i counts single doubles, not nodes: with dimension 3, i = 7 is component 1 of node 2.
template <class V>
double OvpMeshCoordAccessorBase<V>::scalarValueAt(int i, const arma::Col<double>*) const
{
    return convertToAccessorUnit(_coords[quint64(i)]);
}

template <class V>
bool OvpMeshCoordAccessorBase<V>::setValue(int node, const double* values)
{
    convertFromAccessorUnit(values, &_coords[quint64(node) * _dim]);
    return true;
}

template <class V>
bool OvpMeshCoordAccessorBase<V>::setScalarValue(int i, double value)
{
    convertFromAccessorUnit(value, &_coords[quint64(i)]);
    return true;
}

template class OvpMeshCoordAccessorBase<OvSingleVector<double>>;
template class OvpMeshCoordAccessorBase<OvDualVector<double>>;
