#pragma once

#include "geometry/OvCellGeometryInfoElements.h"
#include "geometry/OvTetIntegrationRules.h"

// Tetrahedra with 4 and 10 nodes: corners 0..3, the middle nodes 4..9 of
// edges 0..5; face f is opposite corner f.

using OvTetRuleSet = OvCellGeometryIntegrationRuleSet<OvTetGaussIntegrationRule, OvCellGeometryNullIntegrationRule,
                                                      OvTetNewtonIntegrationRule, OvTetNewtonIntegrationRule>;
using OvTetEdgeRuleSet = OvCellGeometryIntegrationRuleSet<OvTetGaussEdgeIntegrationRule, OvCellGeometryNullIntegrationRule,
                                                          OvCellGeometryNullIntegrationRule, OvCellGeometryNullIntegrationRule>;
using OvTetFaceRuleSet = OvCellGeometryIntegrationRuleSet<OvTetGaussFaceIntegrationRule, OvCellGeometryNullIntegrationRule,
                                                          OvCellGeometryNullIntegrationRule, OvCellGeometryNullIntegrationRule>;
template <int NewtonOrder>
using OvTetCellGeometryBase =
    OvCellGeometryInfoSolidElement<OvTetRuleSet,
                                   OvCellGeometryIntegrationRuleSetDefaultRules<0, 4, -1, NewtonOrder, NewtonOrder>,
                                   OvTetEdgeRuleSet, OvCellGeometryIntegrationRuleSetDefaultRules<0, 2, -1, -1, -1>,
                                   OvTetFaceRuleSet, OvCellGeometryIntegrationRuleSetDefaultRules<0, 3, -1, -1, -1>>;

class OvTet4CellGeometryInfo : public OvTetCellGeometryBase<1> {
public:
    static const OvTet4CellGeometryInfo* instance();
    OvTet4CellGeometryInfo(const OvTet4CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    // Positively oriented with a non-vanishing volume.
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;
    bool contains(const arma::Mat<double>& X, const arma::Col<double>& point) const override;

private:
    explicit OvTet4CellGeometryInfo(OvCellGeometryMetadata&& m) : OvTetCellGeometryBase<1>(std::move(m)) {}
};

class OvTet10CellGeometryInfo : public OvTetCellGeometryBase<2> {
public:
    static const OvTet10CellGeometryInfo* instance();
    OvTet10CellGeometryInfo(const OvTet10CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    // Valid mid-edge nodes, then the tet4 test of the corners.
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;
    // Tests the tetrahedron of the corners.
    bool contains(const arma::Mat<double>& X, const arma::Col<double>& point) const override;

private:
    explicit OvTet10CellGeometryInfo(OvCellGeometryMetadata&& m) : OvTetCellGeometryBase<2>(std::move(m)) {}
};
