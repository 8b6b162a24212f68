/*
 * Creates line rules for the edges of a cell and passes them up to the proxy base, which owns them
 * and places their points in the cell.
 */
#include "geometry/OvQuadBorderIntegrationRules.h"

#include "geometry/OvLineIntegrationRules.h"

// Takes ownership of rule. The 2 is the fallback coordinate count for an unregistered type, and
// false marks the borders as edges, not faces.
OvQuadEdgeIntegrationRule::OvQuadEdgeIntegrationRule(OvCellType cellType, OvIntegrationRule* rule)
    : OvProxyBorderIntegrationRule(cellType, 2, rule, false) {}

OvQuadGaussEdgeIntegrationRule::OvQuadGaussEdgeIntegrationRule(OvCellType cellType, int p)
    : OvQuadEdgeIntegrationRule(cellType, new OvLineGaussIntegrationRule(p)) {}

OvQuadGaussEdgeIntegrationRule::OvQuadGaussEdgeIntegrationRule(OvCellType cellType,
                                                               OvIntegrationRuleType, int p)
    : OvQuadGaussEdgeIntegrationRule(cellType, p) {}

OvQuadLobattoEdgeIntegrationRule::OvQuadLobattoEdgeIntegrationRule(OvCellType cellType, int p)
    : OvQuadEdgeIntegrationRule(cellType, new OvLineLobattoIntegrationRule(p)) {}

OvQuadLobattoEdgeIntegrationRule::OvQuadLobattoEdgeIntegrationRule(OvCellType cellType,
                                                                   OvIntegrationRuleType, int p)
    : OvQuadLobattoEdgeIntegrationRule(cellType, p) {}
