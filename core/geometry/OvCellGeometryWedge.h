#pragma once

#include "geometry/OvCellGeometryInfoElements.h"
#include "geometry/OvWedgeBorderIntegrationRules.h"
#include "geometry/OvWedgeGaussIntegrationRule.h"

// Wedges with 6 and 15 nodes: triangles 0..2 and 3..5 (node 3 + i above
// node i); middle nodes 6..8 of the bottom, 9..11 of the top and 12..14 of
// the vertical edges.

using OvWedgeRuleSet = OvCellGeometryIntegrationRuleSet<OvWedgeGaussIntegrationRule, OvCellGeometryNullIntegrationRule,
                                                        OvCellGeometryNullIntegrationRule, OvCellGeometryNullIntegrationRule>;
using OvWedgeEdgeRuleSet = OvCellGeometryIntegrationRuleSet<OvWedgeGaussEdgeIntegrationRule, OvCellGeometryNullIntegrationRule,
                                                            OvCellGeometryNullIntegrationRule, OvCellGeometryNullIntegrationRule>;
using OvWedgeFaceRuleSet = OvCellGeometryIntegrationRuleSet<OvWedgeGaussFaceIntegrationRule, OvCellGeometryNullIntegrationRule,
                                                            OvCellGeometryNullIntegrationRule, OvCellGeometryNullIntegrationRule>;
using OvWedgeFaceDefaultRules =
    OvCellGeometryIntegrationRuleSetMultiFaceDefaultRules<OvCellGeometryIntegrationRuleSetDefaultRules<0, 3, -1, -1, -1>,
                                                          OvCellGeometryIntegrationRuleSetDefaultRules<0, 2, -1, -1, -1>>;
template <int TrianglePoints>
using OvWedgeCellGeometryBase = OvCellGeometryInfoSolidElement<
    OvWedgeRuleSet, OvCellGeometryIntegrationRuleSetDoubleParDefaultRules<0, TrianglePoints, 2, -1, -1, -1, -1, -1, -1>,
    OvWedgeEdgeRuleSet, OvCellGeometryIntegrationRuleSetDefaultRules<0, 2, -1, -1, -1>, OvWedgeFaceRuleSet,
    OvWedgeFaceDefaultRules>;

class OvWedge6CellGeometryInfo : public OvWedgeCellGeometryBase<1> {
public:
    static const OvWedge6CellGeometryInfo* instance();
    OvWedge6CellGeometryInfo(const OvWedge6CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    // Planar sides, outward faces and a non-vanishing volume.
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;
    // Tests the wedge of the six corners (also for wedge15).
    bool contains(const arma::Mat<double>& X, const arma::Col<double>& point) const override;

private:
    explicit OvWedge6CellGeometryInfo(OvCellGeometryMetadata&& m) : OvWedgeCellGeometryBase<1>(std::move(m)) {}
};

class OvWedge15CellGeometryInfo : public OvWedgeCellGeometryBase<3> {
public:
    static const OvWedge15CellGeometryInfo* instance();
    OvWedge15CellGeometryInfo(const OvWedge15CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    // Valid mid-edge nodes, then the wedge6 test of the corners.
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;
    bool contains(const arma::Mat<double>& X, const arma::Col<double>& point) const override;

private:
    explicit OvWedge15CellGeometryInfo(OvCellGeometryMetadata&& m) : OvWedgeCellGeometryBase<3>(std::move(m)) {}
};
