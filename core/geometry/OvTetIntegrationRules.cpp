/*
 * Maps the order parameters of tetrahedral cells to concrete rules. Cell rules look up a table of
 * four-coordinate points, while edge and face rules hand a new line or triangle Gauss rule to the
 * border proxy. The uniform constructors delegate to the short ones and drop the arguments that
 * have no meaning here.
 */
#include "geometry/OvTetIntegrationRules.h"

#include "geometry/OvGaussIntegrationTables.h"
#include "geometry/OvLineIntegrationRules.h"
#include "geometry/OvNewtonIntegrationTables.h"
#include "geometry/OvTriIntegrationRules.h"

OvTetGaussIntegrationRule::OvTetGaussIntegrationRule(int n)
    : OvSingleTableIntegrationRule<4>(GaussRule, TetGaussKey, n, OvGaussIntegrationTables::tetRuleTable(n),
                                      n == 1 ? 1 : 2)
{
}

OvTetGaussIntegrationRule::OvTetGaussIntegrationRule(OvIntegrationRuleType, int p1, int, int)
    : OvTetGaussIntegrationRule(p1)
{
}

OvTetNewtonIntegrationRule::OvTetNewtonIntegrationRule(int order, bool closed)
    : OvSingleTableIntegrationRule<4>(closed ? ClosedNewtonRule : OpenNewtonRule, TetNewtonKey, order,
                                      OvNewtonIntegrationTables::tetRuleTable(order, closed), order)
{
}

// Only ClosedNewtonRule selects the closed table; every other type value gives the open rule.
OvTetNewtonIntegrationRule::OvTetNewtonIntegrationRule(OvIntegrationRuleType type, int p1, int, int)
    : OvTetNewtonIntegrationRule(p1, type == ClosedNewtonRule)
{
}

// The 4 is the number of natural coordinates of the cell, not of the edge; the last argument is
// false for edges and true for faces.
OvTetGaussEdgeIntegrationRule::OvTetGaussEdgeIntegrationRule(OvCellType cellType, int n)
    : OvProxyBorderIntegrationRule(cellType, 4, new OvLineGaussIntegrationRule(n), false)
{
}

OvTetGaussEdgeIntegrationRule::OvTetGaussEdgeIntegrationRule(OvCellType cellType, OvIntegrationRuleType, int n)
    : OvTetGaussEdgeIntegrationRule(cellType, n)
{
}

OvTetGaussFaceIntegrationRule::OvTetGaussFaceIntegrationRule(OvCellType cellType, int n)
    : OvProxyBorderIntegrationRule(cellType, 4, new OvTriGaussIntegrationRule(n), true)
{
}

// The face type can be ignored because a tetrahedron has only triangular faces.
OvTetGaussFaceIntegrationRule::OvTetGaussFaceIntegrationRule(OvCellType cellType, OvCellFaceType,
                                                             OvIntegrationRuleType, int n, int)
    : OvTetGaussFaceIntegrationRule(cellType, n)
{
}
