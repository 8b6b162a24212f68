#pragma once

#include "geometry/OvLinearMultiTableIntegrationRule.h"

// Gauss, Lobatto and Newton-Cotes rules of hexahedra: tensor products of line
// tables, one order parameter (the number of points) per direction. The
// uniform constructors serve the rule sets of the cell descriptions; they
// use p1, p2 and p3, and a Newton-Cotes rule is closed for
// ClosedNewtonRule.

class OvHexGaussIntegrationRule : public OvLinearMultiTableIntegrationRule<3> {
public:
  explicit OvHexGaussIntegrationRule(int p1, int p2, int p3);
  OvHexGaussIntegrationRule(OvIntegrationRuleType type, int p1, int p2, int p3);
};

class OvHexLobattoIntegrationRule : public OvLinearMultiTableIntegrationRule<3> {
public:
  explicit OvHexLobattoIntegrationRule(int p1, int p2, int p3);
  OvHexLobattoIntegrationRule(OvIntegrationRuleType type, int p1, int p2, int p3);
};

class OvHexNewtonIntegrationRule : public OvLinearMultiTableIntegrationRule<3> {
public:
  OvHexNewtonIntegrationRule(int p1, int p2, int p3, bool closed);
  OvHexNewtonIntegrationRule(OvIntegrationRuleType type, int p1, int p2, int p3);
};
