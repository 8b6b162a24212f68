/*
 * Builds the one-direction rules by looking up a line table and its degree for p points and
 * handing both to the tensor-product base. The two unused directions get -1, nullptr and 0. The
 * uniform constructors delegate to the plain ones, so both ways of building a rule end in the same
 * table and cache key base. A Lobatto or Newton order without a table arrives as a null pointer,
 * which the base turns into an invalid rule.
 */
#include "geometry/OvLineIntegrationRules.h"

#include "geometry/OvGaussIntegrationTables.h"
#include "geometry/OvLobattoIntegrationTables.h"
#include "geometry/OvNewtonIntegrationTables.h"

OvLineGaussIntegrationRule::OvLineGaussIntegrationRule(int p)
    : OvLinearMultiTableIntegrationRule<1>(
          GaussRule, LineGaussKey,
          p, OvGaussIntegrationTables::lineRuleTable(p), OvGaussIntegrationTables::lineRuleDegree(p),
          -1, nullptr, 0,
          -1, nullptr, 0) {}

OvLineGaussIntegrationRule::OvLineGaussIntegrationRule(OvIntegrationRuleType, int p1,
                                                                          int, int)
    : OvLineGaussIntegrationRule(p1) {}

OvLineLobattoIntegrationRule::OvLineLobattoIntegrationRule(int p)
    : OvLinearMultiTableIntegrationRule<1>(
          LobattoRule, LineLobattoKey,
          p, OvLobattoIntegrationTables::lineRuleTable(p), OvLobattoIntegrationTables::lineRuleDegree(p),
          -1, nullptr, 0,
          -1, nullptr, 0) {}

OvLineLobattoIntegrationRule::OvLineLobattoIntegrationRule(OvIntegrationRuleType, int p1,
                                                                              int, int)
    : OvLineLobattoIntegrationRule(p1) {}

// The degree lookup takes no closed flag: with p = 3 the closed and the open rule both report 3.
OvLineNewtonIntegrationRule::OvLineNewtonIntegrationRule(int p, bool closed)
    : OvLinearMultiTableIntegrationRule<1>(
          closed ? ClosedNewtonRule : OpenNewtonRule, LineNewtonKey,
          p, OvNewtonIntegrationTables::lineRuleTable(p, closed), OvNewtonIntegrationTables::lineRuleDegree(p),
          -1, nullptr, 0,
          -1, nullptr, 0) {}

// A type other than ClosedNewtonRule selects the open table.
OvLineNewtonIntegrationRule::OvLineNewtonIntegrationRule(OvIntegrationRuleType type, int p1,
                                                               int, int)
    : OvLineNewtonIntegrationRule(p1, type == ClosedNewtonRule) {}
