#include "geometry/OvIntIntegrationRules.h"

#include "geometry/OvGaussIntegrationTables.h"
#include "geometry/OvNewtonIntegrationTables.h"

OvIntGaussIntegrationRule::OvIntGaussIntegrationRule(int n)
    : OvReducedBarycentricSingleTableIntegrationRule<2>(GaussRule, IntGaussKey, n,
                                      OvGaussIntegrationTables::triRuleTable(n),
                                      OvGaussIntegrationTables::triRuleDegree(n)) {}

OvIntGaussIntegrationRule::OvIntGaussIntegrationRule(OvIntegrationRuleType, int p1, int, int)
    : OvIntGaussIntegrationRule(p1) {}

OvIntNewtonIntegrationRule::OvIntNewtonIntegrationRule(int n, bool closed)
    : OvReducedBarycentricSingleTableIntegrationRule<2>(closed ? ClosedNewtonRule : OpenNewtonRule, IntNewtonKey, n,
                                      OvNewtonIntegrationTables::triRuleTable(n, closed),
                                      OvNewtonIntegrationTables::triRuleDegree(n)) {}

OvIntNewtonIntegrationRule::OvIntNewtonIntegrationRule(OvIntegrationRuleType type, int p1, int,
                                                       int)
    : OvIntNewtonIntegrationRule(p1, type == ClosedNewtonRule) {}
