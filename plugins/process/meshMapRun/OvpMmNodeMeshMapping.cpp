/*
 * Accepts a source node value without setting up any interpolator, since taking the nearest node
 * needs none; a method other than the default costs a warning and does not fail the mapping.
 */
#include "OvpMmNodeMeshMapping.h"

#include "mesh/OvMesh.h"

#include <QCoreApplication>

bool OvpMmNodeMeshMapping::insertSrcNodeInterp(const QString&, const QList<const OvValueAccessor*>&)
{
    if (_interpType != OV_INTERP_DEFAULT)
        warnOnce(QCoreApplication::translate("OvpMmMeshMapping",
                                             "MeshMapping: Mesh '%1' has no cells: every point takes the values of "
                                             "its nearest source node; interpolation type '%2' is not used.")
                     .arg(_srcMesh->id(), OvInterpolator::interpolatorTypeToStr(_interpType, QVariant())));
    return true;
}
