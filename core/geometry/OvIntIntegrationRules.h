#pragma once

#include "geometry/OvSingleTableIntegrationRule.h"

// Rules of the mid-surface of triangle-faced interface cells: the triangle
// tables reported as (L1, L2). The uniform constructors use p1 only; a
// Newton-Cotes rule is closed for ClosedNewtonRule.

class OvIntGaussIntegrationRule : public OvReducedBarycentricSingleTableIntegrationRule<2> {
public:
  explicit OvIntGaussIntegrationRule(int n);
  OvIntGaussIntegrationRule(OvIntegrationRuleType type, int p1, int p2, int p3);
};

class OvIntNewtonIntegrationRule : public OvReducedBarycentricSingleTableIntegrationRule<2> {
public:
  OvIntNewtonIntegrationRule(int n, bool closed);
  OvIntNewtonIntegrationRule(OvIntegrationRuleType type, int p1, int p2, int p3);
};
