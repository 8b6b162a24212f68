/*
 * Declares two parallel families, one over quad4 and one over hex8. In each, a shared base holds
 * the integration rules and the forwarded geometry, and two derived classes add their own record,
 * instance() and shape. Base methods read the record of the concrete object, so the border rules
 * they create carry the type of the derived cell. Rules and shapes are newly allocated by each
 * successful call, and nullptr means the request can't be met.
 */
#pragma once

#include "geometry/OvCellGeometryInfo.h"

// Hierarchical and discontinuous-Galerkin cells: the geometry of quad4 or
// hex8 with shapes of selectable order and Lobatto rules whose default sizes
// follow the orders. The hexahedra number their faces by direction, low side
// first: xi-, xi+, eta-, eta+, zeta-, zeta+.

class OvHPDGQuadCellGeometryInfo : public OvCellGeometryInfo {
public:
    OvHPDGQuadCellGeometryInfo(const OvHPDGQuadCellGeometryInfo&) = default;

    // A size of -1 asks for the default, which on these quadrilaterals is 5 whatever the orders
    // are. par2 falls back to par1, par3 is ignored, and rule types other than Lobatto and Auto
    // give nullptr.
    OvIntegrationRule* integrationRule(OvIntegrationRuleType ruleType, int par1, int par2, int par3, int pOrder,
                                       int qOrder) const override;
    OvBorderIntegrationRule* edgeIntegrationRule(OvIntegrationRuleType ruleType, int par1, int pOrder,
                                                 int qOrder) const override;
    OvBorderIntegrationRule* faceIntegrationRule(int faceType, OvIntegrationRuleType ruleType, int par1, int par2,
                                                 int pOrder, int qOrder) const override;
    // The quad4 measures and tests.
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;
    bool contains(const arma::Mat<double>& X, const arma::Col<double>& point) const override;

protected:
    // Protected, so a record arrives here only through a derived class, which has already set its
    // type and name.
    explicit OvHPDGQuadCellGeometryInfo(OvCellGeometryMetadata&& m) : OvCellGeometryInfo(std::move(m)) {}
};

class OvHQuadPCellGeometryInfo : public OvHPDGQuadCellGeometryInfo {
public:
    static const OvHQuadPCellGeometryInfo* instance();
    OvHQuadPCellGeometryInfo(const OvHQuadPCellGeometryInfo&) = default;
    // Built from both orders, while dgquad uses pOrder alone once the pair has passed the check.
    // An unsupported pair gives nullptr.
    OvShape* shapeInstance(int pOrder, int qOrder) const override;

private:
    explicit OvHQuadPCellGeometryInfo(OvCellGeometryMetadata&& m) : OvHPDGQuadCellGeometryInfo(std::move(m)) {}
};

class OvDGQuadCellGeometryInfo : public OvHPDGQuadCellGeometryInfo {
public:
    static const OvDGQuadCellGeometryInfo* instance();
    OvDGQuadCellGeometryInfo(const OvDGQuadCellGeometryInfo&) = default;
    OvShape* shapeInstance(int pOrder, int qOrder) const override;

private:
    explicit OvDGQuadCellGeometryInfo(OvCellGeometryMetadata&& m) : OvHPDGQuadCellGeometryInfo(std::move(m)) {}
};

class OvHPDGHexCellGeometryInfo : public OvCellGeometryInfo {
public:
    OvHPDGHexCellGeometryInfo(const OvHPDGHexCellGeometryInfo&) = default;

    // Here the defaults follow the larger order k of pOrder and qOrder: 3k + 1 in the volume, and
    // 2k + 1 on edges and faces. For k = 2 that is 7 and 5.
    OvIntegrationRule* integrationRule(OvIntegrationRuleType ruleType, int par1, int par2, int par3, int pOrder,
                                       int qOrder) const override;
    OvBorderIntegrationRule* edgeIntegrationRule(OvIntegrationRuleType ruleType, int par1, int pOrder,
                                                 int qOrder) const override;
    // faceType is ignored, as the record copied from hex8 has a single face type.
    OvBorderIntegrationRule* faceIntegrationRule(int faceType, OvIntegrationRuleType ruleType, int par1, int par2,
                                                 int pOrder, int qOrder) const override;
    // The hex8 measures and tests.
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;
    bool contains(const arma::Mat<double>& X, const arma::Col<double>& point) const override;

protected:
    explicit OvHPDGHexCellGeometryInfo(OvCellGeometryMetadata&& m) : OvCellGeometryInfo(std::move(m)) {}
};

class OvHHexPCellGeometryInfo : public OvHPDGHexCellGeometryInfo {
public:
    static const OvHHexPCellGeometryInfo* instance();
    OvHHexPCellGeometryInfo(const OvHHexPCellGeometryInfo&) = default;
    OvShape* shapeInstance(int pOrder, int qOrder) const override;

private:
    explicit OvHHexPCellGeometryInfo(OvCellGeometryMetadata&& m) : OvHPDGHexCellGeometryInfo(std::move(m)) {}
};

// Differs from hhexp in type, name and shape; the record comes from the same copy of hex8, so both
// number their faces alike.
class OvDGHexCellGeometryInfo : public OvHPDGHexCellGeometryInfo {
public:
    static const OvDGHexCellGeometryInfo* instance();
    OvDGHexCellGeometryInfo(const OvDGHexCellGeometryInfo&) = default;
    OvShape* shapeInstance(int pOrder, int qOrder) const override;

private:
    explicit OvDGHexCellGeometryInfo(OvCellGeometryMetadata&& m) : OvHPDGHexCellGeometryInfo(std::move(m)) {}
};
