/*
 * Maps node and Gauss values from an element mesh to destination points. Interpolators are kept
 * per value name in two maps, one for each kind of source, and must be inserted before a lookup. A
 * lookup finds the containing element, converts the point to natural coordinates where possible
 * and hands it to the interpolator of that name; failure at any of these stages that cannot be
 * worked around leads to the out-of-mesh values.
 */
#include "OvpMmElementMeshMapping.h"

#include "interpolator/OvGaussToElementPointInterpolator.h"
#include "interpolator/OvNodeToElementPointInterpolator.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvSpatialIndex.h"
#include "shape/OvShape.h"

OvpMmElementMeshMapping::~OvpMmElementMeshMapping()
{
    qDeleteAll(_nodeInterpolators);
    qDeleteAll(_gaussInterpolators);
}

bool OvpMmElementMeshMapping::insertSrcNodeInterp(const QString& name,
                                                  const QList<const OvValueAccessor*>& accessors)
{
    auto* interpolator = new OvNodeToElementPointMInterpolator(_interpType, _interpParam, accessors,
                                                               _srcCoordAccessor, _srcElementMesh, {});
    delete _nodeInterpolators.value(name);
    _nodeInterpolators.insert(name, interpolator);
    return interpolator->isValid() || refuseInterpolator(name);
}

bool OvpMmElementMeshMapping::insertSrcGaussInterp(const QString& name,
                                                   const QList<const OvGaussAccessor*>& accessors)
{
    auto* interpolator =
        new OvGaussToElementPointMInterpolator(_interpType, _interpParam, accessors, _srcCoordAccessor, _srcElementMesh);
    // Frees the interpolator previously stored under this name; for a new name value() gives null
    // and the delete does nothing.
    delete _gaussInterpolators.value(name);
    _gaussInterpolators.insert(name, interpolator);
    return interpolator->isValid() || refuseInterpolator(name);
}

void OvpMmElementMeshMapping::getValuesFromBI(const arma::Col<double>& point, const QString& name,
                                              QList<arma::Col<double>>& values) const
{
    // The cast gives null both when no cell was found and when the cell is not an element, so one
    // test covers the two cases.
    const auto* element = dynamic_cast<const OvElement*>(_index->getContainingCell(point));
    if (!element || !getElementInterpolValues(point, element, name, values))
        getOutOfMeshValues(point, name, values);
}

bool OvpMmElementMeshMapping::getElementInterpolValues(const arma::Col<double>& point, const OvElement* element,
                                                       const QString& name, QList<arma::Col<double>>& values) const
{
    arma::Mat<double> X;
    element->fillNodeMatrix(_srcCoordAccessor, X, true, FILL_NODES);
    arma::Col<double> natural;
    bool inside = false;
    // The containment test accepted the element: its natural coordinates are
    // used, inside or not. Shape methods cannot take a Cartesian point.
    const bool converted = element->shape()->cartesianToNatural(point, X, natural, &inside);
    // Only shape methods give up here; the others go on with the Cartesian point, and the
    // !converted argument below tells the interpolator which kind of coordinates it receives.
    if (!converted && shapeMethod())
        return false;
    const arma::Col<double>& x = converted ? natural : point;
    // Node values win if a name is in both maps. A name in neither would dereference null, so it
    // must have been inserted first.
    const int n = _nodeInterpolators.contains(name)
                      ? _nodeInterpolators.value(name)->interpolate(element, x, !converted, values, -1)
                      : _gaussInterpolators.value(name)->interpolate(element, x, !converted, values, -1);
    return n >= 0;
}
