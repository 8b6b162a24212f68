/*
 * Forwards the point, weight, degree, name and key queries to an owned rule of the border's shape,
 * and adds what ties it to the parent cell. A caller takes a point from integrationPoint, in
 * border coordinates, and passes it with the border number to translatePoint to get the parent's
 * coordinates. Hence numBorderCoord reports the wrapped rule's count and numNaturalCoord the
 * parent's.
 */
#include "geometry/OvProxyBorderIntegrationRule.h"

#include "geometry/OvCellGeometry.h"
#include "shape/OvShape.h"

namespace {

// Natural coordinates of the cells of a family; interface cells integrate
// over their mid-line or mid-surface.
int familyNumNaturalCoord(OvCellFamilyType family) {
  // Tetrahedra count four coordinates, matching barycentric points; a family not listed here
  // counts 3.
  switch (family) {
  case OV_BAR_FAMILY:
  case OV_INT2D_FAMILY: return 1;
  case OV_QUAD_FAMILY:
  case OV_HQUAD_FAMILY:
  case OV_INT3DQ_FAMILY:
  case OV_INT3DT_FAMILY: return 2;
  case OV_TET_FAMILY: return 4;
  default: return 3;
  }
}

} // namespace

OvProxyBorderIntegrationRule::OvProxyBorderIntegrationRule(OvCellType cellType,
                                                           int numNaturalCoord,
                                                           OvIntegrationRule* rule, bool isFace)
    : _rule(rule), _shape(OvShape::shapeFromElementType(cellType, 1, 1)), _numNaturalCoord(numNaturalCoord),
      _isFace(isFace) {
  // Overrides the count passed in whenever the type has geometry info, so the argument matters
  // just as a fallback.
  if (const OvCellGeometryInfo* info = OvCellGeometry::geometryInfo(cellType))
    _numNaturalCoord = familyNumNaturalCoord(info->family);
}

OvProxyBorderIntegrationRule::~OvProxyBorderIntegrationRule() = default;

// Covers a null wrapped rule as well. The forwarding methods below dereference it without a test,
// so validity has to be established first.
bool OvProxyBorderIntegrationRule::isValid() const {
  return _rule && _rule->isValid();
}

int OvProxyBorderIntegrationRule::numPoints() const {
  return _rule->numPoints();
}

void OvProxyBorderIntegrationRule::integrationPoint(int i, arma::Col<double>& coord,
                                                    double* weight) const {
  _rule->integrationPoint(i, coord, weight);
}

int OvProxyBorderIntegrationRule::numNaturalCoord() const {
  return _numNaturalCoord;
}

int OvProxyBorderIntegrationRule::degree() const {
  return _rule->degree();
}

OvIntegrationRuleType OvProxyBorderIntegrationRule::ruleType() const {
  return _rule->ruleType();
}

QString OvProxyBorderIntegrationRule::ruleName() const {
  return _rule->ruleName();
}

int OvProxyBorderIntegrationRule::rulePar(int k) const {
  return _rule->rulePar(k);
}

int OvProxyBorderIntegrationRule::ruleParNumPoints(int k) const {
  return _rule->ruleParNumPoints(k);
}

int OvProxyBorderIntegrationRule::cacheKey() const {
  return _rule->cacheKey();
}

int OvProxyBorderIntegrationRule::numBorderCoord() const {
  return _rule->numNaturalCoord();
}

// The border number means a face or an edge depending on the flag fixed at construction. Without a
// shape, cellPoint is left untouched.
bool OvProxyBorderIntegrationRule::translatePoint(int border, const arma::Col<double>& borderPoint,
                                                  arma::Col<double>& cellPoint) const {
  if (!_shape)
    return false;
  return _isFace ? _shape->translateFacePoint(border, borderPoint, cellPoint)
                 : _shape->translateEdgePoint(border, borderPoint, cellPoint);
}
