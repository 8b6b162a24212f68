#include "OvpMmCellMeshMapping.h"

#include "interpolator/OvNodeToCellPointInterpolator.h"
#include "mesh/OvCellMesh.h"
#include "model/OvSpatialIndex.h"

OvpMmCellMeshMapping::~OvpMmCellMeshMapping()
{
    qDeleteAll(_nodeInterpolators);
}

bool OvpMmCellMeshMapping::insertSrcNodeInterp(const QString& name, const QList<const OvValueAccessor*>& accessors)
{
    auto* interpolator = new OvNodeToCellPointMInterpolator(_interpType, _interpParam, accessors, _srcCoordAccessor,
                                                            dynamic_cast<const OvCellMesh*>(_srcMesh));
    delete _nodeInterpolators.value(name);
    _nodeInterpolators.insert(name, interpolator);
    return interpolator->isValid() || refuseInterpolator(name);
}

void OvpMmCellMeshMapping::getValuesFromBI(const arma::Col<double>& point, const QString& name,
                                           QList<arma::Col<double>>& values) const
{
    const OvCell* cell = _index->getContainingCell(point);
    if (!cell || _nodeInterpolators.value(name)->interpolate(cell, point, values, -1) < 0)
        getOutOfMeshValues(point, name, values);
}
