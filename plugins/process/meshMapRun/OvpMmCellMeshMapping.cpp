/*
 * Interpolates node values at a destination point from the source cell that the spatial index
 * finds around it. Each value name has its own interpolator, which must be inserted before values
 * are requested under that name. Points without a containing cell, or whose interpolation fails,
 * get the out-of-mesh values.
 */
#include "OvpMmCellMeshMapping.h"

#include "interpolator/OvNodeToCellPointInterpolator.h"
#include "mesh/OvCellMesh.h"
#include "model/OvSpatialIndex.h"

#include <QCoreApplication>

OvpMmCellMeshMapping::~OvpMmCellMeshMapping()
{
    qDeleteAll(_nodeInterpolators);
}

bool OvpMmCellMeshMapping::insertSrcNodeInterp(const QString& name, const QList<const OvValueAccessor*>& accessors)
{
    // The default of an element source is exact (shape functions); here it is not.
    if (_interpType == OV_INTERP_DEFAULT)
        warnOnce(QCoreApplication::translate("OvpMmMeshMapping",
                                             "MeshMapping: Mesh '%1' has no shape functions (a cell mesh, not an "
                                             "element mesh): the default interpolation is inverse-distance "
                                             "weighting (idw).")
                     .arg(_srcMesh->id()));
    auto* interpolator = new OvNodeToCellPointMInterpolator(_interpType, _interpParam, accessors, _srcCoordAccessor,
                                                            dynamic_cast<const OvCellMesh*>(_srcMesh));
    // The map owns its interpolators: one already stored under the name is freed before being
    // replaced, and an invalid one is stored too, so the destructor frees it.
    delete _nodeInterpolators.value(name);
    _nodeInterpolators.insert(name, interpolator);
    return interpolator->isValid() || refuseInterpolator(name);
}

void OvpMmCellMeshMapping::getValuesFromBI(const arma::Col<double>& point, const QString& name,
                                           QList<arma::Col<double>>& values) const
{
    // The index holds only cells that passed its own filter, so a point inside a filtered-out cell
    // also takes the fallback.
    const OvCell* cell = _index->getContainingCell(point);
    if (!cell || _nodeInterpolators.value(name)->interpolate(cell, point, values, -1) < 0)
        getOutOfMeshValues(point, name, values);
}
