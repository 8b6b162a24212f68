#pragma once

#include "geometry/OvLinearMultiTableIntegrationRule.h"

// Gauss, Lobatto and Newton-Cotes rules of quadrilaterals: tensor products of line
// tables, one order parameter (the number of points) per direction. The
// uniform constructors serve the rule sets of the cell descriptions; they
// use p1 and p2, and a Newton-Cotes rule is closed for
// ClosedNewtonRule.

class OvQuadGaussIntegrationRule : public OvLinearMultiTableIntegrationRule<2> {
public:
  explicit OvQuadGaussIntegrationRule(int p1, int p2);
  OvQuadGaussIntegrationRule(OvIntegrationRuleType type, int p1, int p2, int p3);
};

class OvQuadLobattoIntegrationRule : public OvLinearMultiTableIntegrationRule<2> {
public:
  explicit OvQuadLobattoIntegrationRule(int p1, int p2);
  OvQuadLobattoIntegrationRule(OvIntegrationRuleType type, int p1, int p2, int p3);
};

class OvQuadNewtonIntegrationRule : public OvLinearMultiTableIntegrationRule<2> {
public:
  OvQuadNewtonIntegrationRule(int p1, int p2, bool closed);
  OvQuadNewtonIntegrationRule(OvIntegrationRuleType type, int p1, int p2, int p3);
};
