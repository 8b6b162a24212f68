#pragma once

#include "geometry/OvProxyBorderIntegrationRule.h"
#include "geometry/OvSingleTableIntegrationRule.h"

// Gauss rules of pyramid cells (1, 5 or 13 points over (xi, eta, zeta)).
// The uniform constructor reads the first order parameter only.
class OvPyraGaussIntegrationRule : public OvSingleTableIntegrationRule<3> {
public:
    explicit OvPyraGaussIntegrationRule(int n);
    OvPyraGaussIntegrationRule(OvIntegrationRuleType type, int p1, int p2, int p3);
};

// A line Gauss rule of p points on the edges of a pyramid cell.
class OvPyraGaussEdgeIntegrationRule : public OvProxyBorderIntegrationRule {
public:
    OvPyraGaussEdgeIntegrationRule(OvCellType cellType, int p);
    OvPyraGaussEdgeIntegrationRule(OvCellType cellType, OvIntegrationRuleType type, int p);
};

// A p1 x p2 Gauss rule on the quadrilateral base (face type 0), a triangle
// Gauss rule of p1 points on the other faces. Rule types are ignored.
class OvPyraGaussFaceIntegrationRule : public OvProxyBorderIntegrationRule {
public:
    OvPyraGaussFaceIntegrationRule(OvCellType cellType, OvCellFaceType faceType, int p1, int p2);
    OvPyraGaussFaceIntegrationRule(OvCellType cellType, OvCellFaceType faceType, OvIntegrationRuleType type, int p1,
                                   int p2);
};
