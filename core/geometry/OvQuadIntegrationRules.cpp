/*
 * Builds two-direction rules by fetching a line table and degree for each direction and leaving
 * the third unused. The tensor-product base multiplies them out, with p1 varying fastest, and
 * becomes invalid if either table is null. The uniform constructors drop their last order
 * parameter.
 */
#include "geometry/OvQuadIntegrationRules.h"

#include "geometry/OvGaussIntegrationTables.h"
#include "geometry/OvLobattoIntegrationTables.h"
#include "geometry/OvNewtonIntegrationTables.h"

OvQuadGaussIntegrationRule::OvQuadGaussIntegrationRule(int p1, int p2)
    : OvLinearMultiTableIntegrationRule<2>(
          GaussRule, QuadGaussKey,
          p1, OvGaussIntegrationTables::lineRuleTable(p1), OvGaussIntegrationTables::lineRuleDegree(p1),
          p2, OvGaussIntegrationTables::lineRuleTable(p2), OvGaussIntegrationTables::lineRuleDegree(p2),
          -1, nullptr, 0) {}

OvQuadGaussIntegrationRule::OvQuadGaussIntegrationRule(OvIntegrationRuleType, int p1,
                                                                          int p2, int)
    : OvQuadGaussIntegrationRule(p1, p2) {}

// The orders may differ: 3 and 4 points give 12 points, with degree min(3, 5) = 3.
OvQuadLobattoIntegrationRule::OvQuadLobattoIntegrationRule(int p1, int p2)
    : OvLinearMultiTableIntegrationRule<2>(
          LobattoRule, QuadLobattoKey,
          p1, OvLobattoIntegrationTables::lineRuleTable(p1), OvLobattoIntegrationTables::lineRuleDegree(p1),
          p2, OvLobattoIntegrationTables::lineRuleTable(p2), OvLobattoIntegrationTables::lineRuleDegree(p2),
          -1, nullptr, 0) {}

OvQuadLobattoIntegrationRule::OvQuadLobattoIntegrationRule(OvIntegrationRuleType, int p1,
                                                                              int p2, int)
    : OvQuadLobattoIntegrationRule(p1, p2) {}

// One closed flag serves both directions, so closed and open tables are not mixed. Orders 2 and 3
// give 6 points and degree min(1, 3) = 1.
OvQuadNewtonIntegrationRule::OvQuadNewtonIntegrationRule(int p1, int p2, bool closed)
    : OvLinearMultiTableIntegrationRule<2>(
          closed ? ClosedNewtonRule : OpenNewtonRule, QuadNewtonKey,
          p1, OvNewtonIntegrationTables::lineRuleTable(p1, closed), OvNewtonIntegrationTables::lineRuleDegree(p1),
          p2, OvNewtonIntegrationTables::lineRuleTable(p2, closed), OvNewtonIntegrationTables::lineRuleDegree(p2),
          -1, nullptr, 0) {}

// As for lines, a type other than ClosedNewtonRule means open.
OvQuadNewtonIntegrationRule::OvQuadNewtonIntegrationRule(OvIntegrationRuleType type, int p1,
                                                               int p2, int)
    : OvQuadNewtonIntegrationRule(p1, p2, type == ClosedNewtonRule) {}
