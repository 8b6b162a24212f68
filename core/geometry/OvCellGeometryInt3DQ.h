#pragma once

#include "geometry/OvCellGeometryInfoElements.h"
#include "geometry/OvHexBorderIntegrationRules.h"
#include "geometry/OvQuadIntegrationRules.h"

// Quadrilateral-faced three-dimensional interface cells, measured on their
// mid-surface. Side 0..3 faces side 4..7 (node 4 + i facing node i); the
// quadratic types add middle nodes 8..11 and 12..15 of the sides' edges; the
// extra-dof nodes sit on the edges across the interface.

using OvInt3DQRuleSet = OvCellGeometryIntegrationRuleSet<OvQuadGaussIntegrationRule, OvQuadLobattoIntegrationRule,
                                                         OvQuadNewtonIntegrationRule, OvQuadNewtonIntegrationRule>;
using OvInt3DQEdgeRuleSet = OvCellGeometryIntegrationRuleSet<OvHexGaussEdgeIntegrationRule, OvHexLobattoEdgeIntegrationRule,
                                                             OvCellGeometryNullIntegrationRule, OvCellGeometryNullIntegrationRule>;
using OvInt3DQFaceRuleSet = OvCellGeometryIntegrationRuleSet<OvHexGaussFaceIntegrationRule, OvHexLobattoFaceIntegrationRule,
                                                             OvCellGeometryNullIntegrationRule, OvCellGeometryNullIntegrationRule>;
using OvInt3DQCellGeometryBase =
    OvCellGeometryInfoSolidElement<OvInt3DQRuleSet, OvCellGeometryIntegrationRuleSetDefaultRules<0, 2, 2, 2, 2>,
                                   OvInt3DQEdgeRuleSet, OvCellGeometryIntegrationRuleSetDefaultRules<0, 2, 2, -1, -1>,
                                   OvInt3DQFaceRuleSet, OvCellGeometryIntegrationRuleSetDefaultRules<0, 2, 2, -1, -1>>;

class OvInt3DL8CellGeometryInfo : public OvInt3DQCellGeometryBase {
public:
    static const OvInt3DL8CellGeometryInfo* instance();
    OvInt3DL8CellGeometryInfo(const OvInt3DL8CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    // Area and centroid of the quadrilateral m(0, 4), m(1, 5), m(2, 6), m(3, 7).
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    // The hex8 test of the corners, zero thickness allowed.
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;

protected:
    explicit OvInt3DL8CellGeometryInfo(OvCellGeometryMetadata&& m) : OvInt3DQCellGeometryBase(std::move(m)) {}
};

class OvInt3DL12CellGeometryInfo : public OvInt3DL8CellGeometryInfo {
public:
    static const OvInt3DL12CellGeometryInfo* instance();
    OvInt3DL12CellGeometryInfo(const OvInt3DL12CellGeometryInfo&) = default;
    OvShape* shapeInstance(int pOrder, int qOrder) const override;

private:
    explicit OvInt3DL12CellGeometryInfo(OvCellGeometryMetadata&& m) : OvInt3DL8CellGeometryInfo(std::move(m)) {}
};

class OvInt3DQ16CellGeometryInfo : public OvInt3DQCellGeometryBase {
public:
    static const OvInt3DQ16CellGeometryInfo* instance();
    OvInt3DQ16CellGeometryInfo(const OvInt3DQ16CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    // Measured as the quad3d8 of the mid-surface.
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;

protected:
    explicit OvInt3DQ16CellGeometryInfo(OvCellGeometryMetadata&& m) : OvInt3DQCellGeometryBase(std::move(m)) {}
};

class OvInt3DQ20CellGeometryInfo : public OvInt3DQ16CellGeometryInfo {
public:
    static const OvInt3DQ20CellGeometryInfo* instance();
    OvInt3DQ20CellGeometryInfo(const OvInt3DQ20CellGeometryInfo&) = default;
    OvShape* shapeInstance(int pOrder, int qOrder) const override;

private:
    explicit OvInt3DQ20CellGeometryInfo(OvCellGeometryMetadata&& m) : OvInt3DQ16CellGeometryInfo(std::move(m)) {}
};
