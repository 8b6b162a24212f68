/*
 * Creates edge and face integration rules by looking up the description of a cell type and passing
 * the request on to its factory.
 */
#include "geometry/OvBorderIntegrationRule.h"

#include "geometry/OvCellGeometry.h"

OvBorderIntegrationRule* OvBorderIntegrationRule::edgeInstance(OvCellType type, int p, int q,
                                                               OvIntegrationRuleType ruleType,
                                                               int par1) {
  // The lookup fills the registry on first use and gives null for a type out of range.
  const OvCellGeometryInfo* info = OvCellGeometry::geometryInfo(type);
  // A line type has no faces and so gets no edge rule.
  if (!info || info->numFaces == 0)
    return nullptr;
  return info->edgeIntegrationRule(ruleType, par1, p, q);
}

OvBorderIntegrationRule* OvBorderIntegrationRule::faceInstance(OvCellType type, int p, int q,
                                                               int faceType,
                                                               OvIntegrationRuleType ruleType,
                                                               int par1, int par2) {
  const OvCellGeometryInfo* info = OvCellGeometry::geometryInfo(type);
  // A surface type counts itself as its single face, so face rules need at least two.
  if (!info || info->numFaces <= 1)
    return nullptr;
  return info->faceIntegrationRule(faceType, ruleType, par1, par2, p, q);
}
