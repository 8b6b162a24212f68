#pragma once

#include "geometry/OvProxyBorderIntegrationRule.h"

// Edge and face rules of wedge cells (and of the triangle-faced interface
// cells). A quadrilateral face gets a p1 x p2 Gauss rule, any other face type
// a triangle Gauss rule of p1 points. The rule type arguments are ignored.

class OvWedgeGaussEdgeIntegrationRule : public OvProxyBorderIntegrationRule {
public:
  OvWedgeGaussEdgeIntegrationRule(OvCellType cellType, int p);
  OvWedgeGaussEdgeIntegrationRule(OvCellType cellType, OvIntegrationRuleType type, int p);
};

class OvWedgeGaussFaceIntegrationRule : public OvProxyBorderIntegrationRule {
public:
  OvWedgeGaussFaceIntegrationRule(OvCellType cellType, OvCellFaceType faceType, int p1, int p2);
  OvWedgeGaussFaceIntegrationRule(OvCellType cellType, OvCellFaceType faceType,
                                  OvIntegrationRuleType type, int p1, int p2);
};
