/*
 * Builds the edge rule by handing a new line Gauss rule to the border proxy, with 3 as the number
 * of the cell's barycentric coordinates.
 */
#include "geometry/OvTriBorderIntegrationRules.h"

#include "geometry/OvLineIntegrationRules.h"

OvTriGaussEdgeIntegrationRule::OvTriGaussEdgeIntegrationRule(OvCellType cellType, int p)
    : OvProxyBorderIntegrationRule(cellType, 3, new OvLineGaussIntegrationRule(p), false) {}

OvTriGaussEdgeIntegrationRule::OvTriGaussEdgeIntegrationRule(OvCellType cellType,
                                                             OvIntegrationRuleType, int p)
    : OvTriGaussEdgeIntegrationRule(cellType, p) {}
