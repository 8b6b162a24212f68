#pragma once

#include "geometry/OvProxyBorderIntegrationRule.h"
#include "geometry/OvSingleTableIntegrationRule.h"

// Rules of tetrahedral cells over barycentric points (L0, L1, L2, L3). The
// uniform constructors read the first order parameter only.

// Gauss rule of 1 or 4 points.
class OvTetGaussIntegrationRule : public OvSingleTableIntegrationRule<4> {
public:
    explicit OvTetGaussIntegrationRule(int n);
    OvTetGaussIntegrationRule(OvIntegrationRuleType type, int p1, int p2, int p3);
};

// Closed or open Newton-Cotes rule of order 1 to 5.
class OvTetNewtonIntegrationRule : public OvSingleTableIntegrationRule<4> {
public:
    OvTetNewtonIntegrationRule(int order, bool closed);
    OvTetNewtonIntegrationRule(OvIntegrationRuleType type, int p1, int p2, int p3);
};

// A line Gauss rule of n points on the edges of a tetrahedral cell.
class OvTetGaussEdgeIntegrationRule : public OvProxyBorderIntegrationRule {
public:
    OvTetGaussEdgeIntegrationRule(OvCellType cellType, int n);
    OvTetGaussEdgeIntegrationRule(OvCellType cellType, OvIntegrationRuleType type, int n);
};

// A triangle Gauss rule of n points on the faces of a tetrahedral cell.
class OvTetGaussFaceIntegrationRule : public OvProxyBorderIntegrationRule {
public:
    OvTetGaussFaceIntegrationRule(OvCellType cellType, int n);
    OvTetGaussFaceIntegrationRule(OvCellType cellType, OvCellFaceType faceType, OvIntegrationRuleType type, int n,
                                  int p2);
};
