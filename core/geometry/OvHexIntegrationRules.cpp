#include "geometry/OvHexIntegrationRules.h"

#include "geometry/OvGaussIntegrationTables.h"
#include "geometry/OvLobattoIntegrationTables.h"
#include "geometry/OvNewtonIntegrationTables.h"

OvHexGaussIntegrationRule::OvHexGaussIntegrationRule(int p1, int p2, int p3)
    : OvLinearMultiTableIntegrationRule<3>(
          GaussRule, HexGaussKey,
          p1, OvGaussIntegrationTables::lineRuleTable(p1), OvGaussIntegrationTables::lineRuleDegree(p1),
          p2, OvGaussIntegrationTables::lineRuleTable(p2), OvGaussIntegrationTables::lineRuleDegree(p2),
          p3, OvGaussIntegrationTables::lineRuleTable(p3), OvGaussIntegrationTables::lineRuleDegree(p3)) {}

OvHexGaussIntegrationRule::OvHexGaussIntegrationRule(OvIntegrationRuleType, int p1,
                                                                        int p2, int p3)
    : OvHexGaussIntegrationRule(p1, p2, p3) {}

OvHexLobattoIntegrationRule::OvHexLobattoIntegrationRule(int p1, int p2, int p3)
    : OvLinearMultiTableIntegrationRule<3>(
          LobattoRule, HexLobattoKey,
          p1, OvLobattoIntegrationTables::lineRuleTable(p1), OvLobattoIntegrationTables::lineRuleDegree(p1),
          p2, OvLobattoIntegrationTables::lineRuleTable(p2), OvLobattoIntegrationTables::lineRuleDegree(p2),
          p3, OvLobattoIntegrationTables::lineRuleTable(p3), OvLobattoIntegrationTables::lineRuleDegree(p3)) {}

OvHexLobattoIntegrationRule::OvHexLobattoIntegrationRule(OvIntegrationRuleType, int p1,
                                                                            int p2, int p3)
    : OvHexLobattoIntegrationRule(p1, p2, p3) {}

OvHexNewtonIntegrationRule::OvHexNewtonIntegrationRule(int p1, int p2, int p3, bool closed)
    : OvLinearMultiTableIntegrationRule<3>(
          closed ? ClosedNewtonRule : OpenNewtonRule, HexNewtonKey,
          p1, OvNewtonIntegrationTables::lineRuleTable(p1, closed), OvNewtonIntegrationTables::lineRuleDegree(p1),
          p2, OvNewtonIntegrationTables::lineRuleTable(p2, closed), OvNewtonIntegrationTables::lineRuleDegree(p2),
          p3, OvNewtonIntegrationTables::lineRuleTable(p3, closed), OvNewtonIntegrationTables::lineRuleDegree(p3)) {}

OvHexNewtonIntegrationRule::OvHexNewtonIntegrationRule(OvIntegrationRuleType type, int p1,
                                                               int p2, int p3)
    : OvHexNewtonIntegrationRule(p1, p2, p3, type == ClosedNewtonRule) {}
