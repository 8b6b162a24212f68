/*
 * Builds the wedge border rules: an edge gets a line Gauss rule, and a face gets the rule that
 * faceRule picks by face type. Both are handed to the border proxy together with 3, the number of
 * natural coordinates of the cell. The constructors that also take a rule type delegate to the
 * shorter ones.
 */
#include "geometry/OvWedgeBorderIntegrationRules.h"

#include "geometry/OvLineIntegrationRules.h"
#include "geometry/OvQuadIntegrationRules.h"
#include "geometry/OvTriIntegrationRules.h"

namespace {

// Returns a new object that the caller must take over. For a triangle p2 is unused: (OV_TRI_FACE,
// 3, 5) gives 3 points, while (OV_QUAD_FACE, 2, 3) gives 6.
OvIntegrationRule* faceRule(OvCellFaceType faceType, int p1, int p2) {
  if (faceType == OV_QUAD_FACE)
    return new OvQuadGaussIntegrationRule(p1, p2);
  return new OvTriGaussIntegrationRule(p1);
}

} // namespace

OvWedgeGaussEdgeIntegrationRule::OvWedgeGaussEdgeIntegrationRule(OvCellType cellType, int p)
    : OvProxyBorderIntegrationRule(cellType, 3, new OvLineGaussIntegrationRule(p), false) {}

OvWedgeGaussEdgeIntegrationRule::OvWedgeGaussEdgeIntegrationRule(OvCellType cellType,
                                                                 OvIntegrationRuleType, int p)
    : OvWedgeGaussEdgeIntegrationRule(cellType, p) {}

OvWedgeGaussFaceIntegrationRule::OvWedgeGaussFaceIntegrationRule(OvCellType cellType,
                                                                 OvCellFaceType faceType, int p1,
                                                                 int p2)
    : OvProxyBorderIntegrationRule(cellType, 3, faceRule(faceType, p1, p2), true) {}

OvWedgeGaussFaceIntegrationRule::OvWedgeGaussFaceIntegrationRule(OvCellType cellType,
                                                                 OvCellFaceType faceType,
                                                                 OvIntegrationRuleType, int p1,
                                                                 int p2)
    : OvWedgeGaussFaceIntegrationRule(cellType, faceType, p1, p2) {}
