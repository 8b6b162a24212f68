/*
 * Sets up pyramid rules: the volume rule reads a single point table, while edge and face rules
 * wrap a newly allocated line, quadrilateral or triangle rule in the proxy base. That base takes
 * ownership and maps the points into the pyramid.
 */
#include "geometry/OvPyraIntegrationRules.h"

#include "geometry/OvGaussIntegrationTables.h"
#include "geometry/OvLineIntegrationRules.h"
#include "geometry/OvQuadIntegrationRules.h"
#include "geometry/OvTriIntegrationRules.h"

namespace {

// The caller owns the result. p2 has no effect on a triangular face.
OvIntegrationRule* faceRule(OvCellFaceType faceType, int p1, int p2)
{
    if (faceType == OV_QUAD_FACE)
        return new OvQuadGaussIntegrationRule(p1, p2);
    return new OvTriGaussIntegrationRule(p1);
}

} // namespace

// The reported degree is 1 for n = 1 and 2 for any other n, even one without a table.
OvPyraGaussIntegrationRule::OvPyraGaussIntegrationRule(int n)
    : OvSingleTableIntegrationRule<3>(GaussRule, PyraGaussKey, n, OvGaussIntegrationTables::pyraRuleTable(n),
                                      n == 1 ? 1 : 2)
{
}

OvPyraGaussIntegrationRule::OvPyraGaussIntegrationRule(OvIntegrationRuleType, int p1, int, int)
    : OvPyraGaussIntegrationRule(p1)
{
}

// The 3 is the coordinate count used if the cell type has no geometry info.
OvPyraGaussEdgeIntegrationRule::OvPyraGaussEdgeIntegrationRule(OvCellType cellType, int p)
    : OvProxyBorderIntegrationRule(cellType, 3, new OvLineGaussIntegrationRule(p), false)
{
}

OvPyraGaussEdgeIntegrationRule::OvPyraGaussEdgeIntegrationRule(OvCellType cellType, OvIntegrationRuleType, int p)
    : OvPyraGaussEdgeIntegrationRule(cellType, p)
{
}

OvPyraGaussFaceIntegrationRule::OvPyraGaussFaceIntegrationRule(OvCellType cellType, OvCellFaceType faceType, int p1,
                                                               int p2)
    : OvProxyBorderIntegrationRule(cellType, 3, faceRule(faceType, p1, p2), true)
{
}

OvPyraGaussFaceIntegrationRule::OvPyraGaussFaceIntegrationRule(OvCellType cellType, OvCellFaceType faceType,
                                                               OvIntegrationRuleType, int p1, int p2)
    : OvPyraGaussFaceIntegrationRule(cellType, faceType, p1, p2)
{
}
