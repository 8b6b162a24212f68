#pragma once

#include "geometry/OvCellGeometryInfoElements.h"
#include "geometry/OvPyraIntegrationRules.h"

// Pyramids with 5 and 13 nodes: base corners 0..3, apex 4; middle nodes 5..8
// of the base edges and 9..12 of the slanted edges.

using OvPyraRuleSet = OvCellGeometryIntegrationRuleSet<OvPyraGaussIntegrationRule, OvCellGeometryNullIntegrationRule,
                                                       OvCellGeometryNullIntegrationRule, OvCellGeometryNullIntegrationRule>;
using OvPyraEdgeRuleSet = OvCellGeometryIntegrationRuleSet<OvPyraGaussEdgeIntegrationRule, OvCellGeometryNullIntegrationRule,
                                                           OvCellGeometryNullIntegrationRule, OvCellGeometryNullIntegrationRule>;
using OvPyraFaceRuleSet = OvCellGeometryIntegrationRuleSet<OvPyraGaussFaceIntegrationRule, OvCellGeometryNullIntegrationRule,
                                                           OvCellGeometryNullIntegrationRule, OvCellGeometryNullIntegrationRule>;
using OvPyraCellGeometryBase = OvCellGeometryInfoSolidElement<
    OvPyraRuleSet, OvCellGeometryIntegrationRuleSetDefaultRules<0, 5, -1, -1, -1>, OvPyraEdgeRuleSet,
    OvCellGeometryIntegrationRuleSetDefaultRules<0, 2, -1, -1, -1>, OvPyraFaceRuleSet,
    OvCellGeometryIntegrationRuleSetMultiFaceDefaultRules<OvCellGeometryIntegrationRuleSetDefaultRules<0, 3, -1, -1, -1>,
                                                          OvCellGeometryIntegrationRuleSetDefaultRules<0, 2, -1, -1, -1>>>;

class OvPyra5CellGeometryInfo : public OvPyraCellGeometryBase {
public:
    static const OvPyra5CellGeometryInfo* instance();
    OvPyra5CellGeometryInfo(const OvPyra5CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    // Planar base, outward faces and a non-vanishing volume.
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;

private:
    explicit OvPyra5CellGeometryInfo(OvCellGeometryMetadata&& m) : OvPyraCellGeometryBase(std::move(m)) {}
};

class OvPyra13CellGeometryInfo : public OvPyraCellGeometryBase {
public:
    static const OvPyra13CellGeometryInfo* instance();
    OvPyra13CellGeometryInfo(const OvPyra13CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    // Valid mid-edge nodes, then the pyra5 test of the corners.
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;

private:
    explicit OvPyra13CellGeometryInfo(OvCellGeometryMetadata&& m) : OvPyraCellGeometryBase(std::move(m)) {}
};
