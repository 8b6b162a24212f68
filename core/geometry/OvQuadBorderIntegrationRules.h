#pragma once

#include "geometry/OvProxyBorderIntegrationRule.h"

// Edge rules of quadrilateral cells (and of the two-dimensional interface
// cells): line rules placed on the cell's edges. The rule type argument of
// the uniform constructors is ignored.

class OvQuadEdgeIntegrationRule : public OvProxyBorderIntegrationRule {
protected:
  OvQuadEdgeIntegrationRule(OvCellType cellType, OvIntegrationRule* rule);
};

class OvQuadGaussEdgeIntegrationRule : public OvQuadEdgeIntegrationRule {
public:
  OvQuadGaussEdgeIntegrationRule(OvCellType cellType, int p);
  OvQuadGaussEdgeIntegrationRule(OvCellType cellType, OvIntegrationRuleType type, int p);
};

class OvQuadLobattoEdgeIntegrationRule : public OvQuadEdgeIntegrationRule {
public:
  OvQuadLobattoEdgeIntegrationRule(OvCellType cellType, int p);
  OvQuadLobattoEdgeIntegrationRule(OvCellType cellType, OvIntegrationRuleType type, int p);
};
