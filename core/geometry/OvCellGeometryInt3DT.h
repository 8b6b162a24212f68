#pragma once

#include "geometry/OvCellGeometryInfoElements.h"
#include "geometry/OvIntIntegrationRules.h"
#include "geometry/OvWedgeBorderIntegrationRules.h"

// Triangle-faced three-dimensional interface cells, measured on their
// mid-surface. Side A 0..2 faces side B 3..5 (node k + 3 facing node k); the
// quadratic types add middle nodes 6..8 (side A) and 9..11 (side B); the
// extra-dof nodes sit on the edges across the interface.

using OvInt3DTRuleSet = OvCellGeometryIntegrationRuleSet<OvIntGaussIntegrationRule, OvCellGeometryNullIntegrationRule,
                                                         OvIntNewtonIntegrationRule, OvIntNewtonIntegrationRule>;
using OvInt3DTEdgeRuleSet = OvCellGeometryIntegrationRuleSet<OvWedgeGaussEdgeIntegrationRule, OvCellGeometryNullIntegrationRule,
                                                             OvCellGeometryNullIntegrationRule, OvCellGeometryNullIntegrationRule>;
using OvInt3DTFaceRuleSet = OvCellGeometryIntegrationRuleSet<OvWedgeGaussFaceIntegrationRule, OvCellGeometryNullIntegrationRule,
                                                             OvCellGeometryNullIntegrationRule, OvCellGeometryNullIntegrationRule>;
template <int Newton>
using OvInt3DTCellGeometryBase =
    OvCellGeometryInfoSolidElement<OvInt3DTRuleSet, OvCellGeometryIntegrationRuleSetDefaultRules<0, 3, -1, Newton, Newton>,
                                   OvInt3DTEdgeRuleSet, OvCellGeometryIntegrationRuleSetDefaultRules<0, 2, -1, -1, -1>,
                                   OvInt3DTFaceRuleSet, OvCellGeometryIntegrationRuleSetDefaultRules<0, 3, -1, -1, -1>>;

class OvInt3DL6CellGeometryInfo : public OvInt3DTCellGeometryBase<1> {
public:
    static const OvInt3DL6CellGeometryInfo* instance();
    OvInt3DL6CellGeometryInfo(const OvInt3DL6CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    // Area and centroid of the triangle m(0, 3), m(1, 4), m(2, 5).
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    // The wedge test of the corners, zero thickness allowed.
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;

protected:
    explicit OvInt3DL6CellGeometryInfo(OvCellGeometryMetadata&& m) : OvInt3DTCellGeometryBase<1>(std::move(m)) {}
};

class OvInt3DL9CellGeometryInfo : public OvInt3DL6CellGeometryInfo {
public:
    static const OvInt3DL9CellGeometryInfo* instance();
    OvInt3DL9CellGeometryInfo(const OvInt3DL9CellGeometryInfo&) = default;
    OvShape* shapeInstance(int pOrder, int qOrder) const override;

private:
    explicit OvInt3DL9CellGeometryInfo(OvCellGeometryMetadata&& m) : OvInt3DL6CellGeometryInfo(std::move(m)) {}
};

class OvInt3DQ12CellGeometryInfo : public OvInt3DTCellGeometryBase<2> {
public:
    static const OvInt3DQ12CellGeometryInfo* instance();
    OvInt3DQ12CellGeometryInfo(const OvInt3DQ12CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    // Measured as the tri3d6 of the mid-surface.
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;

protected:
    explicit OvInt3DQ12CellGeometryInfo(OvCellGeometryMetadata&& m) : OvInt3DTCellGeometryBase<2>(std::move(m)) {}
};

class OvInt3DQ15CellGeometryInfo : public OvInt3DQ12CellGeometryInfo {
public:
    static const OvInt3DQ15CellGeometryInfo* instance();
    OvInt3DQ15CellGeometryInfo(const OvInt3DQ15CellGeometryInfo&) = default;
    OvShape* shapeInstance(int pOrder, int qOrder) const override;

private:
    explicit OvInt3DQ15CellGeometryInfo(OvCellGeometryMetadata&& m) : OvInt3DQ12CellGeometryInfo(std::move(m)) {}
};
