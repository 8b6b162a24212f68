/*
 * Picks the barycentric table and the matching degree of a triangle rule from its order parameter
 * and hands both to the single-table base. An order without a table leaves a null pointer there,
 * which the base reports as an invalid rule with no points.
 */
#include "geometry/OvTriIntegrationRules.h"

#include "geometry/OvGaussIntegrationTables.h"
#include "geometry/OvNewtonIntegrationTables.h"

OvTriGaussIntegrationRule::OvTriGaussIntegrationRule(int n)
    : OvSingleTableIntegrationRule<3>(GaussRule, TriGaussKey, n,
                                      OvGaussIntegrationTables::triRuleTable(n),
                                      OvGaussIntegrationTables::triRuleDegree(n)) {}

OvTriGaussIntegrationRule::OvTriGaussIntegrationRule(OvIntegrationRuleType, int p1, int, int)
    : OvTriGaussIntegrationRule(p1) {}

OvTriNewtonIntegrationRule::OvTriNewtonIntegrationRule(int n, bool closed)
    : OvSingleTableIntegrationRule<3>(closed ? ClosedNewtonRule : OpenNewtonRule, TriNewtonKey, n,
                                      OvNewtonIntegrationTables::triRuleTable(n, closed),
                                      OvNewtonIntegrationTables::triRuleDegree(n)) {}

// Only ClosedNewtonRule picks the closed table; any other type gives the open one.
OvTriNewtonIntegrationRule::OvTriNewtonIntegrationRule(OvIntegrationRuleType type, int p1, int,
                                                       int)
    : OvTriNewtonIntegrationRule(p1, type == ClosedNewtonRule) {}
