/*
 * Turns quad4 and hex8 into hierarchical and discontinuous cells by copying their records and
 * changing type, name, family and, for the hexahedra, the face numbering. Shapes are built for the
 * orders the caller passes, and Lobatto rules get default sizes where a size is -1. Measures and
 * geometric tests are forwarded to the quad4 or hex8 instance. Shape and rule requests can both
 * come back as nullptr, so callers have to check.
 */
#include "geometry/OvCellGeometryHierarchical.h"

#include "geometry/OvCellGeometryFamilyTools.h"
#include "geometry/OvCellGeometryIntegrationRuleSet.h"
#include "geometry/OvCellGeometryHex.h"
#include "geometry/OvCellGeometryQuad.h"
#include "geometry/OvCellGeometryRegistration.h"
#include "geometry/OvGeometryUtils.h"
#include "shape/OvHHexPShape.h"
#include "shape/OvHQuadPShape.h"

#include <algorithm>

using namespace OvCellGeometryFamilyTools;

namespace {

OvCellGeometryMetadata hierarchicalCopy(const OvCellGeometryMetadata& source, OvCellType type, const char* name,
                                        OvCellFamilyType family)
{
    // What isn't set below stays as in the source, such as node count, order, linear type and
    // capabilities. The source singleton isn't touched.
    OvCellGeometryMetadata m = source;
    m.type = type;
    m.name = name;
    m.family = family;
    m.hierarchical = true;
    return m;
}

// Faces numbered xi-, xi+, eta-, eta+, zeta-, zeta+ instead of the hex8 order.
OvCellGeometryMetadata hexCopy(OvCellType type, const char* name)
{
    OvCellGeometryMetadata m = hierarchicalCopy(*OvHex8CellGeometryInfo::instance(), type, name, OV_HHEX_FAMILY);
    // Hex8 faces 0 to 5 are zeta-, eta-, xi+, eta+, xi-, zeta+. Swapping 0 with 4 and 1 with 2
    // gives the direction order, as 3 and 5 are already in place. faceEdges is indexed by the same
    // face numbers and needs the same swaps.
    std::swap(m.faces[0], m.faces[4]);
    std::swap(m.faces[1], m.faces[2]);
    std::swap(m.faceEdges[0], m.faceEdges[4]);
    std::swap(m.faceEdges[1], m.faceEdges[2]);
    // The copied edgeFaces still holds hex8 face numbers, so it is rebuilt after the swaps: edge 0
    // lay on faces 0 and 1 there and lies on 4 and 2 here.
    m.edgeFaces = OvGeometryUtils::edgeFaceList(m.faceEdges, m.numEdges);
    return m;
}

// Only Lobatto rules; AutoRule means Lobatto.
bool lobatto(OvIntegrationRuleType ruleType) { return ruleType == LobattoRule || ruleType == AutoRule; }

// Only -1 counts as not given; 0 and other negative values go through unchanged.
inline int orDefault(int par, int fallback) { return par == -1 ? fallback : par; }

} // namespace

const OvHQuadPCellGeometryInfo* OvHQuadPCellGeometryInfo::instance()
{
    static const OvHQuadPCellGeometryInfo info(
        hierarchicalCopy(*OvQuad4CellGeometryInfo::instance(), OV_HQUADP, "hquadp", OV_HQUAD_FAMILY));
    return &info;
}

const OvDGQuadCellGeometryInfo* OvDGQuadCellGeometryInfo::instance()
{
    static const OvDGQuadCellGeometryInfo info(
        hierarchicalCopy(*OvQuad4CellGeometryInfo::instance(), OV_DGQUAD, "dgquad", OV_HQUAD_FAMILY));
    return &info;
}

const OvHHexPCellGeometryInfo* OvHHexPCellGeometryInfo::instance()
{
    static const OvHHexPCellGeometryInfo info(hexCopy(OV_HHEXP, "hhexp"));
    return &info;
}

const OvDGHexCellGeometryInfo* OvDGHexCellGeometryInfo::instance()
{
    static const OvDGHexCellGeometryInfo info(hexCopy(OV_DGHEX, "dghex"));
    return &info;
}

// Orders outside the polynomial tables give no shape rather than a throw.
OvShape* OvHQuadPCellGeometryInfo::shapeInstance(int pOrder, int qOrder) const
{
    return OvHShape::ordersSupported(type, pOrder, qOrder) ? new OvHQuadPShape(pOrder, qOrder) : nullptr;
}

OvShape* OvDGQuadCellGeometryInfo::shapeInstance(int pOrder, int qOrder) const
{
    // Both orders go into the check, although the shape is built from pOrder alone.
    return OvHShape::ordersSupported(type, pOrder, qOrder) ? new OvDGQuadShape(pOrder) : nullptr;
}

OvShape* OvHHexPCellGeometryInfo::shapeInstance(int pOrder, int qOrder) const
{
    return OvHShape::ordersSupported(type, pOrder, qOrder) ? new OvHHexPShape(pOrder, qOrder) : nullptr;
}

OvShape* OvDGHexCellGeometryInfo::shapeInstance(int pOrder, int qOrder) const
{
    return OvHShape::ordersSupported(type, pOrder, qOrder) ? new OvDGHexShape(pOrder) : nullptr;
}

OvIntegrationRule* OvHPDGQuadCellGeometryInfo::integrationRule(OvIntegrationRuleType ruleType, int par1, int par2,
                                                               int, int, int) const
{
    if (!lobatto(ruleType))
        return nullptr;
    // par1 is settled first because par2 falls back to it: sizes (-1, -1) become 5 and 5, (3, -1)
    // become 3 and 3, and (-1, 4) become 5 and 4. The orders play no part.
    par1 = orDefault(par1, 5);
    return OvValidRuleOrNull<OvIntegrationRule>(new OvQuadLobattoIntegrationRule(par1, orDefault(par2, par1)));
}

OvBorderIntegrationRule* OvHPDGQuadCellGeometryInfo::edgeIntegrationRule(OvIntegrationRuleType ruleType, int par1,
                                                                         int, int) const
{
    if (!lobatto(ruleType))
        return nullptr;
    // The type passed on is that of the concrete cell, OV_HQUADP or OV_DGQUAD, as both share this
    // method.
    return OvValidRuleOrNull<OvBorderIntegrationRule>(new OvQuadLobattoEdgeIntegrationRule(type, orDefault(par1, 5)));
}

OvBorderIntegrationRule* OvHPDGQuadCellGeometryInfo::faceIntegrationRule(int, OvIntegrationRuleType, int, int, int,
                                                                         int) const
{
    // The borders of these flat cells are their edges, so a face request gives nullptr whatever
    // the arguments.
    return nullptr;
}

double OvHPDGQuadCellGeometryInfo::dimension(const arma::Mat<double>& X) const
{
    // This class doesn't derive from the quad4 one, so the quad4 singleton does the work. X must
    // hold the nodes in quad4 order, one per column.
    return OvQuad4CellGeometryInfo::instance()->dimension(X);
}

void OvHPDGQuadCellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    OvQuad4CellGeometryInfo::instance()->centroidCartesian(X, c);
}

bool OvHPDGQuadCellGeometryInfo::isValid(const arma::Mat<double>& X, double tolerance) const
{
    return OvQuad4CellGeometryInfo::instance()->isValid(X, tolerance);
}

bool OvHPDGQuadCellGeometryInfo::contains(const arma::Mat<double>& X, const arma::Col<double>& point) const
{
    return OvQuad4CellGeometryInfo::instance()->contains(X, point);
}

OvIntegrationRule* OvHPDGHexCellGeometryInfo::integrationRule(OvIntegrationRuleType ruleType, int par1, int par2,
                                                              int par3, int pOrder, int qOrder) const
{
    if (!lobatto(ruleType))
        return nullptr;
    // The default grows with the larger order: pOrder 2 and qOrder 3 give 3 * 3 + 1 = 10, and par2
    // and par3 then become 10 too unless they are given.
    par1 = orDefault(par1, 3 * std::max(pOrder, qOrder) + 1);
    return OvValidRuleOrNull<OvIntegrationRule>(
        new OvHexLobattoIntegrationRule(par1, orDefault(par2, par1), orDefault(par3, par1)));
}

OvBorderIntegrationRule* OvHPDGHexCellGeometryInfo::edgeIntegrationRule(OvIntegrationRuleType ruleType, int par1,
                                                                        int pOrder, int qOrder) const
{
    if (!lobatto(ruleType))
        return nullptr;
    // Borders use the factor 2 where the volume rule has 3, so orders 2 and 3 give 2 * 3 + 1 = 7.
    return OvValidRuleOrNull<OvBorderIntegrationRule>(
        new OvHexLobattoEdgeIntegrationRule(type, orDefault(par1, 2 * std::max(pOrder, qOrder) + 1)));
}

OvBorderIntegrationRule* OvHPDGHexCellGeometryInfo::faceIntegrationRule(int, OvIntegrationRuleType ruleType, int par1,
                                                                        int par2, int pOrder, int qOrder) const
{
    if (!lobatto(ruleType))
        return nullptr;
    // As in the volume rule, par1 has to be resolved before par2 copies it: a given par1 of 4 with
    // par2 at -1 makes both 4.
    par1 = orDefault(par1, 2 * std::max(pOrder, qOrder) + 1);
    return OvValidRuleOrNull<OvBorderIntegrationRule>(
        new OvHexLobattoFaceIntegrationRule(type, par1, orDefault(par2, par1)));
}

double OvHPDGHexCellGeometryInfo::dimension(const arma::Mat<double>& X) const
{
    // hexCopy renumbers faces but not nodes, so X can be handed to hex8 as it is.
    return OvHex8CellGeometryInfo::instance()->dimension(X);
}

void OvHPDGHexCellGeometryInfo::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const
{
    OvHex8CellGeometryInfo::instance()->centroidCartesian(X, c);
}

bool OvHPDGHexCellGeometryInfo::isValid(const arma::Mat<double>& X, double tolerance) const
{
    return OvHex8CellGeometryInfo::instance()->isValid(X, tolerance);
}

bool OvHPDGHexCellGeometryInfo::contains(const arma::Mat<double>& X, const arma::Col<double>& point) const
{
    return OvHex8CellGeometryInfo::instance()->contains(X, point);
}

bool OvCellGeometryRegistration::registerHierarchicalCellTypes()
{
    OvCellGeometry::registerCellType(OvHQuadPCellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvDGQuadCellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvHHexPCellGeometryInfo::instance());
    OvCellGeometry::registerCellType(OvDGHexCellGeometryInfo::instance());
    // With id -1, registerXdmf ignores the name and registers a default topology record, which
    // marks the type as having no XDMF form.
    for (OvCellType t : {OV_HQUADP, OV_HHEXP, OV_DGQUAD, OV_DGHEX})
        registerXdmf(t, -1, "");
    return true;
}
