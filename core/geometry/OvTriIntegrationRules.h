#pragma once

#include "geometry/OvSingleTableIntegrationRule.h"

// Gauss (1, 3 or 6 points) and Newton-Cotes (orders 1 to 5) rules of
// triangles, over barycentric points (L0, L1, L2). The uniform constructors
// use p1 only; a Newton-Cotes rule is closed for ClosedNewtonRule.

class OvTriGaussIntegrationRule : public OvSingleTableIntegrationRule<3> {
public:
  explicit OvTriGaussIntegrationRule(int n);
  OvTriGaussIntegrationRule(OvIntegrationRuleType type, int p1, int p2, int p3);
};

class OvTriNewtonIntegrationRule : public OvSingleTableIntegrationRule<3> {
public:
  OvTriNewtonIntegrationRule(int n, bool closed);
  OvTriNewtonIntegrationRule(OvIntegrationRuleType type, int p1, int p2, int p3);
};
