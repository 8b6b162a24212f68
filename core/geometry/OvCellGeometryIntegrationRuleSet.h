#pragma once

#include "geometry/OvCellType.h"
#include "geometry/OvIntegrationRule.h"

#include <type_traits>

class OvBorderIntegrationRule;

// In a rule set: the family has no rule of that type.
struct OvCellGeometryNullIntegrationRule {};

// The rule classes built for Gauss, Lobatto, closed and open Newton-Cotes.
// Cell rule classes take (OvIntegrationRuleType, p1, p2, p3), edge rule
// classes (OvCellType, OvIntegrationRuleType, p) and face rule classes
// (OvCellType, OvCellFaceType, OvIntegrationRuleType, p1, p2); Newton-Cotes
// classes build the closed rule for ClosedNewtonRule.
template <class GaussT, class LobattoT, class NewtonT, class OpenNewtonT>
struct OvCellGeometryIntegrationRuleSet {
  using Gauss = GaussT;
  using Lobatto = LobattoT;
  using Newton = NewtonT;
  using OpenNewton = OpenNewtonT;
};

// The rule type that AutoRule becomes and, per rule type, the default first
// and second order parameters (-1: none; a missing second default takes the
// first parameter).
struct OvCellRuleDefaults {
  int defaultType;
  int par[4][2];
};

template <int DefaultType, int Gauss, int Lobatto, int Newton, int OpenNewton>
struct OvCellGeometryIntegrationRuleSetDefaultRules {
  static constexpr OvCellRuleDefaults value{
      DefaultType, {{Gauss, -1}, {Lobatto, -1}, {Newton, -1}, {OpenNewton, -1}}};
  static const OvCellRuleDefaults& get(int /*faceType*/) { return value; }
};

template <int DefaultType, int Gauss1, int Gauss2, int Lobatto1, int Lobatto2, int Newton1,
          int Newton2, int OpenNewton1, int OpenNewton2>
struct OvCellGeometryIntegrationRuleSetDoubleParDefaultRules {
  static constexpr OvCellRuleDefaults value{
      DefaultType,
      {{Gauss1, Gauss2}, {Lobatto1, Lobatto2}, {Newton1, Newton2}, {OpenNewton1, OpenNewton2}}};
  static const OvCellRuleDefaults& get(int /*faceType*/) { return value; }
};

// Face defaults chosen by the face type.
template <class TriangleDefaults, class QuadrilateralDefaults>
struct OvCellGeometryIntegrationRuleSetMultiFaceDefaultRules {
  static const OvCellRuleDefaults& get(int faceType) {
    return faceType == OV_TRI_FACE ? TriangleDefaults::get(faceType)
                                   : QuadrilateralDefaults::get(faceType);
  }
};

// Replaces AutoRule and -1 parameters by the defaults; false when the rule
// type has no rules at all.
bool OvResolveRuleRequest(const OvCellRuleDefaults& defaults, int& ruleType, int& par1, int& par2,
                          int& par3);

// The rule when it is valid; an invalid rule is deleted and null returned.
template <class R>
R* OvValidRuleOrNull(R* rule) {
  if (rule && !rule->isValid()) {
    delete rule;
    return nullptr;
  }
  return rule;
}

namespace OvCellGeometryRuleMaker {

template <class Result, class Rule, class... Args>
Result* construct(Args... args) {
  if constexpr (std::is_same_v<Rule, OvCellGeometryNullIntegrationRule>)
    return nullptr;
  else
    return OvValidRuleOrNull<Result>(new Rule(args...));
}

template <class Set, class Result, class... Args>
Result* make(int ruleType, Args... args) {
  switch (ruleType) {
  case GaussRule: return construct<Result, typename Set::Gauss>(args...);
  case LobattoRule: return construct<Result, typename Set::Lobatto>(args...);
  case ClosedNewtonRule: return construct<Result, typename Set::Newton>(args...);
  case OpenNewtonRule: return construct<Result, typename Set::OpenNewton>(args...);
  default: return nullptr;
  }
}

template <class Set>
OvIntegrationRule* cellRule(const OvCellRuleDefaults& defaults, int ruleType, int par1, int par2,
                            int par3) {
  if (!OvResolveRuleRequest(defaults, ruleType, par1, par2, par3))
    return nullptr;
  return make<Set, OvIntegrationRule>(ruleType, OvIntegrationRuleType(ruleType), par1, par2, par3);
}

template <class Set>
OvBorderIntegrationRule* edgeRule(const OvCellRuleDefaults& defaults, OvCellType cellType,
                                  int ruleType, int par1) {
  int par2 = -1, par3 = -1;
  if (!OvResolveRuleRequest(defaults, ruleType, par1, par2, par3))
    return nullptr;
  return make<Set, OvBorderIntegrationRule>(ruleType, cellType, OvIntegrationRuleType(ruleType),
                                            par1);
}

template <class Set>
OvBorderIntegrationRule* faceRule(const OvCellRuleDefaults& defaults, OvCellType cellType,
                                  OvCellFaceType faceType, int ruleType, int par1, int par2) {
  int par3 = -1;
  if (!OvResolveRuleRequest(defaults, ruleType, par1, par2, par3))
    return nullptr;
  return make<Set, OvBorderIntegrationRule>(ruleType, cellType, faceType,
                                            OvIntegrationRuleType(ruleType), par1, par2);
}

} // namespace OvCellGeometryRuleMaker
