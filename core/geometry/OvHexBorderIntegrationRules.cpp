#include "geometry/OvHexBorderIntegrationRules.h"

#include "geometry/OvLineIntegrationRules.h"
#include "geometry/OvQuadIntegrationRules.h"

OvHexEdgeIntegrationRule::OvHexEdgeIntegrationRule(OvCellType cellType, OvIntegrationRule* rule)
    : OvProxyBorderIntegrationRule(cellType, 3, rule, false) {}

OvHexGaussEdgeIntegrationRule::OvHexGaussEdgeIntegrationRule(OvCellType cellType, int p)
    : OvHexEdgeIntegrationRule(cellType, new OvLineGaussIntegrationRule(p)) {}

OvHexGaussEdgeIntegrationRule::OvHexGaussEdgeIntegrationRule(OvCellType cellType,
                                                             OvIntegrationRuleType, int p)
    : OvHexGaussEdgeIntegrationRule(cellType, p) {}

OvHexLobattoEdgeIntegrationRule::OvHexLobattoEdgeIntegrationRule(OvCellType cellType, int p)
    : OvHexEdgeIntegrationRule(cellType, new OvLineLobattoIntegrationRule(p)) {}

OvHexLobattoEdgeIntegrationRule::OvHexLobattoEdgeIntegrationRule(OvCellType cellType,
                                                                 OvIntegrationRuleType, int p)
    : OvHexLobattoEdgeIntegrationRule(cellType, p) {}

OvHexFaceIntegrationRule::OvHexFaceIntegrationRule(OvCellType cellType, OvIntegrationRule* rule)
    : OvProxyBorderIntegrationRule(cellType, 3, rule, true) {}

OvHexGaussFaceIntegrationRule::OvHexGaussFaceIntegrationRule(OvCellType cellType, int p1, int p2)
    : OvHexFaceIntegrationRule(cellType, new OvQuadGaussIntegrationRule(p1, p2)) {}

OvHexGaussFaceIntegrationRule::OvHexGaussFaceIntegrationRule(OvCellType cellType, OvCellFaceType,
                                                             OvIntegrationRuleType, int p1, int p2)
    : OvHexGaussFaceIntegrationRule(cellType, p1, p2) {}

OvHexLobattoFaceIntegrationRule::OvHexLobattoFaceIntegrationRule(OvCellType cellType, int p1,
                                                                 int p2)
    : OvHexFaceIntegrationRule(cellType, new OvQuadLobattoIntegrationRule(p1, p2)) {}

OvHexLobattoFaceIntegrationRule::OvHexLobattoFaceIntegrationRule(OvCellType cellType,
                                                                 OvCellFaceType,
                                                                 OvIntegrationRuleType, int p1,
                                                                 int p2)
    : OvHexLobattoFaceIntegrationRule(cellType, p1, p2) {}
