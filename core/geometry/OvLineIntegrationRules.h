#pragma once

#include "geometry/OvLinearMultiTableIntegrationRule.h"

// Gauss, Lobatto and Newton-Cotes rules of lines: tensor products of line
// tables, one order parameter (the number of points) per direction. The
// uniform constructors serve the rule sets of the cell descriptions; they
// use p1 only, and a Newton-Cotes rule is closed for
// ClosedNewtonRule.

class OvLineGaussIntegrationRule : public OvLinearMultiTableIntegrationRule<1> {
public:
  explicit OvLineGaussIntegrationRule(int p);
  OvLineGaussIntegrationRule(OvIntegrationRuleType type, int p1, int p2, int p3);
};

class OvLineLobattoIntegrationRule : public OvLinearMultiTableIntegrationRule<1> {
public:
  explicit OvLineLobattoIntegrationRule(int p);
  OvLineLobattoIntegrationRule(OvIntegrationRuleType type, int p1, int p2, int p3);
};

class OvLineNewtonIntegrationRule : public OvLinearMultiTableIntegrationRule<1> {
public:
  OvLineNewtonIntegrationRule(int p, bool closed);
  OvLineNewtonIntegrationRule(OvIntegrationRuleType type, int p1, int p2, int p3);
};
