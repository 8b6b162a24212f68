#pragma once

#include "geometry/OvProxyBorderIntegrationRule.h"

// Edge rule of triangle cells: a line Gauss rule of p points. The rule type
// argument of the uniform constructor is ignored.
class OvTriGaussEdgeIntegrationRule : public OvProxyBorderIntegrationRule {
public:
  OvTriGaussEdgeIntegrationRule(OvCellType cellType, int p);
  OvTriGaussEdgeIntegrationRule(OvCellType cellType, OvIntegrationRuleType type, int p);
};
