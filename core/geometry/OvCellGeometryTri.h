#pragma once

#include "geometry/OvCellGeometryInfoElements.h"
#include "geometry/OvTriBorderIntegrationRules.h"
#include "geometry/OvTriIntegrationRules.h"

// Triangles in the plane and in space with 3 and 6 nodes: corners 0..2
// counter-clockwise, middle nodes 3 (0-1), 4 (1-2), 5 (2-0).

using OvTriRuleSet = OvCellGeometryIntegrationRuleSet<OvTriGaussIntegrationRule, OvCellGeometryNullIntegrationRule,
                                                      OvTriNewtonIntegrationRule, OvTriNewtonIntegrationRule>;
using OvTriEdgeRuleSet = OvCellGeometryIntegrationRuleSet<OvTriGaussEdgeIntegrationRule, OvCellGeometryNullIntegrationRule,
                                                          OvCellGeometryNullIntegrationRule, OvCellGeometryNullIntegrationRule>;
template <int Gauss, int Newton, int Edge>
using OvTriCellGeometryBase =
    OvCellGeometryInfoSurfaceElement<OvTriRuleSet, OvCellGeometryIntegrationRuleSetDefaultRules<0, Gauss, -1, Newton, Newton>,
                                     OvTriEdgeRuleSet, OvCellGeometryIntegrationRuleSetDefaultRules<0, Edge, -1, -1, -1>>;

class OvTri3CellGeometryInfo : public OvTriCellGeometryBase<3, 1, 2> {
public:
    static const OvTri3CellGeometryInfo* instance();
    OvTri3CellGeometryInfo(const OvTri3CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    // Counter-clockwise and simple.
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;
    bool contains(const arma::Mat<double>& X, const arma::Col<double>& point) const override;

protected:
    explicit OvTri3CellGeometryInfo(OvCellGeometryMetadata&& m) : OvTriCellGeometryBase<3, 1, 2>(std::move(m)) {}
};

class OvTri6CellGeometryInfo : public OvTriCellGeometryBase<6, 2, 3> {
public:
    static const OvTri6CellGeometryInfo* instance();
    OvTri6CellGeometryInfo(const OvTri6CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    // The boundary loop 0 3 1 4 2 5 is counter-clockwise and simple.
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;
    bool contains(const arma::Mat<double>& X, const arma::Col<double>& point) const override;

protected:
    explicit OvTri6CellGeometryInfo(OvCellGeometryMetadata&& m) : OvTriCellGeometryBase<6, 2, 3>(std::move(m)) {}
};

// Valid when not colinear; contains nothing.
class OvTri3D3CellGeometryInfo : public OvTri3CellGeometryInfo {
public:
    static const OvTri3D3CellGeometryInfo* instance();
    OvTri3D3CellGeometryInfo(const OvTri3D3CellGeometryInfo&) = default;
    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;
    bool contains(const arma::Mat<double>& X, const arma::Col<double>& point) const override;

private:
    explicit OvTri3D3CellGeometryInfo(OvCellGeometryMetadata&& m) : OvTri3CellGeometryInfo(std::move(m)) {}
};

// Valid when the boundary loop is planar within the tolerance and the corners
// are not colinear; contains nothing.
class OvTri3D6CellGeometryInfo : public OvTri6CellGeometryInfo {
public:
    static const OvTri3D6CellGeometryInfo* instance();
    OvTri3D6CellGeometryInfo(const OvTri3D6CellGeometryInfo&) = default;
    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;
    bool contains(const arma::Mat<double>& X, const arma::Col<double>& point) const override;

private:
    explicit OvTri3D6CellGeometryInfo(OvCellGeometryMetadata&& m) : OvTri6CellGeometryInfo(std::move(m)) {}
};
