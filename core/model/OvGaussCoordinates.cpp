/*
 * Maps a rule's natural points to Cartesian space using a node coordinate matrix held in the
 * object. The matrix is filled at construction, and coord then works from it without consulting
 * the accessor again.
 */
#include "model/OvGaussCoordinates.h"

#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "shape/OvShape.h"

int OvGaussCoordinates::numPoints() const
{
    return _rule->numPoints();
}

void OvGaussCoordinates::coord(int i, arma::Col<double>& out) const
{
    arma::Col<double> natural;
    double weight;
    // The rule hands out the weight along with the point; it is not needed here.
    _rule->integrationPoint(i, natural, &weight);
    _shape->naturalToCartesian(natural, _coordMatrix, out);
}

void OvGaussCoordinates::fill(const OvElement* element, const OvValueAccessor* coordAccessor)
{
    element->fillNodeMatrix(coordAccessor, _coordMatrix, true, FILL_NODES);
}

// The shape and rule are kept as plain pointers and must outlive this object.
OvSingleGaussCoordinates::OvSingleGaussCoordinates(const OvIntegrationRule* rule, const OvElement* element,
                                                   const OvValueAccessor* coordAccessor)
    : OvGaussCoordinates(element->shape(), rule)
{
    fill(element, coordAccessor);
}

OvSingleGaussCoordinates::OvSingleGaussCoordinates(const OvElementMesh* mesh, int ruleSet, const OvElement* element,
                                                   const OvValueAccessor* coordAccessor)
    : OvSingleGaussCoordinates(mesh->elementIntegrationRule(element->type(), ruleSet), element, coordAccessor)
{
}
