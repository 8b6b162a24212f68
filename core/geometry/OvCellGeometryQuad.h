#pragma once

#include "geometry/OvCellGeometryInfoElements.h"
#include "geometry/OvQuadBorderIntegrationRules.h"
#include "geometry/OvQuadIntegrationRules.h"

// Quadrilaterals in the plane (4, 8, 9 nodes) and in space (4, 8 nodes).
// Corners 0..3 counter-clockwise, mid-edge node 4 + i on edge i, centre 8.

using OvQuadRuleSet = OvCellGeometryIntegrationRuleSet<OvQuadGaussIntegrationRule, OvQuadLobattoIntegrationRule,
                                                       OvQuadNewtonIntegrationRule, OvQuadNewtonIntegrationRule>;
using OvQuadEdgeRuleSet = OvCellGeometryIntegrationRuleSet<OvQuadGaussEdgeIntegrationRule, OvQuadLobattoEdgeIntegrationRule,
                                                           OvCellGeometryNullIntegrationRule, OvCellGeometryNullIntegrationRule>;
template <int P>
using OvQuadCellGeometryBase =
    OvCellGeometryInfoSurfaceElement<OvQuadRuleSet, OvCellGeometryIntegrationRuleSetDefaultRules<0, P, P, P, P>,
                                     OvQuadEdgeRuleSet, OvCellGeometryIntegrationRuleSetDefaultRules<0, P, P, -1, -1>>;

class OvQuad4CellGeometryInfo : public OvQuadCellGeometryBase<2> {
public:
    static const OvQuad4CellGeometryInfo* instance();
    OvQuad4CellGeometryInfo(const OvQuad4CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    // Corner formulas: signed area in the plane.
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    // Counter-clockwise and simple.
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;
    bool contains(const arma::Mat<double>& X, const arma::Col<double>& point) const override;

protected:
    explicit OvQuad4CellGeometryInfo(OvCellGeometryMetadata&& m) : OvQuadCellGeometryBase<2>(std::move(m)) {}
};

class OvQuad8CellGeometryInfo : public OvQuadCellGeometryBase<3> {
public:
    static const OvQuad8CellGeometryInfo* instance();
    OvQuad8CellGeometryInfo(const OvQuad8CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    // The boundary loop 0 4 1 5 2 6 3 7 is counter-clockwise and simple.
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;
    bool contains(const arma::Mat<double>& X, const arma::Col<double>& point) const override;

protected:
    explicit OvQuad8CellGeometryInfo(OvCellGeometryMetadata&& m) : OvQuadCellGeometryBase<3>(std::move(m)) {}
};

// Tested as a quad8 on its first eight nodes.
class OvQuad9CellGeometryInfo : public OvQuad8CellGeometryInfo {
public:
    static const OvQuad9CellGeometryInfo* instance();
    OvQuad9CellGeometryInfo(const OvQuad9CellGeometryInfo&) = default;
    OvShape* shapeInstance(int pOrder, int qOrder) const override;

private:
    explicit OvQuad9CellGeometryInfo(OvCellGeometryMetadata&& m) : OvQuad8CellGeometryInfo(std::move(m)) {}
};

// Valid when its four nodes are coplanar within the tolerance; contains nothing.
class OvQuad3D4CellGeometryInfo : public OvQuad4CellGeometryInfo {
public:
    static const OvQuad3D4CellGeometryInfo* instance();
    OvQuad3D4CellGeometryInfo(const OvQuad3D4CellGeometryInfo&) = default;
    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;
    bool contains(const arma::Mat<double>& X, const arma::Col<double>& point) const override;

private:
    explicit OvQuad3D4CellGeometryInfo(OvCellGeometryMetadata&& m) : OvQuad4CellGeometryInfo(std::move(m)) {}
};

// Valid when its boundary loop is planar within the tolerance; contains nothing.
class OvQuad3D8CellGeometryInfo : public OvQuad8CellGeometryInfo {
public:
    static const OvQuad3D8CellGeometryInfo* instance();
    OvQuad3D8CellGeometryInfo(const OvQuad3D8CellGeometryInfo&) = default;
    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;
    bool contains(const arma::Mat<double>& X, const arma::Col<double>& point) const override;

private:
    explicit OvQuad3D8CellGeometryInfo(OvCellGeometryMetadata&& m) : OvQuad8CellGeometryInfo(std::move(m)) {}
};
