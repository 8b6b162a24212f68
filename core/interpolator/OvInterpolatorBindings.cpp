/*
 * Settles which coordinates a weight method sees as the target point. A point supplied by the
 * caller is only referenced, while an integration point, a node or a converted point is stored in
 * the object. Conversion to Cartesian goes through the element's node coordinates and shape, and
 * is skipped for weight objects that need natural coordinates.
 */
#include "interpolator/OvInterpolatorBindings.h"

#include "interpolator/OvInterpolatorObject.h"

#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCell.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "shape/OvShape.h"

OvInterpolatorOutputCoordinateBinding::OvInterpolatorOutputCoordinateBinding(const OvElement* element,
                                                                             const arma::Col<double>& point,
                                                                             bool cartesian,
                                                                             const OvValueAccessor* coordAcc,
                                                                             const OvInterpolatorObject* object)
    : _point(&point)
{
    // Without a conversion _point keeps leading to the caller's vector, which must then outlive
    // this binding.
    if (!cartesian && !object->requiresNaturalCoordinates())
        toCartesian(element, point, coordAcc);
}

OvInterpolatorOutputCoordinateBinding::OvInterpolatorOutputCoordinateBinding(const OvElement* element,
                                                                             const OvIntegrationRule* rule, int ip,
                                                                             const OvValueAccessor* coordAcc,
                                                                             const OvInterpolatorObject* object)
    : _point(&_own)
{
    double weight = 0.0;
    rule->integrationPoint(ip, _own, &weight);
    if (!object->requiresNaturalCoordinates()) {
        // toCartesian() writes its result to _own, so the natural coordinates need a copy that is
        // not overwritten while being read.
        const arma::Col<double> natural = _own;
        toCartesian(element, natural, coordAcc);
    }
}

// The node's coordinates are copied, with as many entries as the accessor's value size.
OvInterpolatorOutputCoordinateBinding::OvInterpolatorOutputCoordinateBinding(int node,
                                                                             const OvValueAccessor* coordAcc)
    : _point(&_own), _own(coordAcc->valueAt(node, nullptr), coordAcc->info()->size())
{
}

void OvInterpolatorOutputCoordinateBinding::toCartesian(const OvElement* element, const arma::Col<double>& natural,
                                                        const OvValueAccessor* coordAcc)
{
    arma::Mat<double> X;
    element->fillNodeMatrix(coordAcc, X, true, FILL_NODES);
    element->shape()->naturalToCartesian(natural, X, _own);
    // Moves point() from the caller's vector to the converted one.
    _point = &_own;
}
