/*
 * Declares the four planar interface cells as two pairs over one template base that fixes their
 * integration rules. In each pair the smaller type supplies the measures, and the larger one, with
 * extra-dof nodes, inherits them and overrides shape and validity. This works because the measures
 * read only nodes that both types number alike. Objects come from the static instance() methods,
 * since the constructors that take a record are not public.
 */
#pragma once

#include "geometry/OvCellGeometryInfoElements.h"
#include "geometry/OvLineIntegrationRules.h"
#include "geometry/OvQuadBorderIntegrationRules.h"

// Two-dimensional interface cells, measured on their mid-line. Side 0-1 faces
// side 3-2; the quadratic types add middle nodes 4 (0-1) and 5 (2-3); the
// extra-dof nodes sit on the short edges across the interface.

using OvInt2DRuleSet = OvCellGeometryIntegrationRuleSet<OvLineGaussIntegrationRule, OvLineLobattoIntegrationRule,
                                                        OvLineNewtonIntegrationRule, OvLineNewtonIntegrationRule>;
using OvInt2DEdgeRuleSet = OvCellGeometryIntegrationRuleSet<OvQuadGaussEdgeIntegrationRule, OvQuadLobattoEdgeIntegrationRule,
                                                            OvCellGeometryNullIntegrationRule, OvCellGeometryNullIntegrationRule>;
// Cell rules are line rules, as the cell is integrated along its mid-line. P is the default
// parameter, 2 for the linear types and 3 for the quadratic ones. The edge set has null rules in
// its last two places, with -1 as their default.
template <int P>
using OvInt2DCellGeometryBase =
    OvCellGeometryInfoSurfaceElement<OvInt2DRuleSet, OvCellGeometryIntegrationRuleSetDefaultRules<0, P, P, P, P>,
                                     OvInt2DEdgeRuleSet, OvCellGeometryIntegrationRuleSetDefaultRules<0, P, P, -1, -1>>;

class OvInt2DL4CellGeometryInfo : public OvInt2DCellGeometryBase<2> {
public:
    static const OvInt2DL4CellGeometryInfo* instance();
    OvInt2DL4CellGeometryInfo(const OvInt2DL4CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    // Length and middle of the mid-line m(0, 3) - m(1, 2).
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    // The boundary loop is counter-clockwise (zero thickness allowed).
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;

protected:
    // Protected, not private, so that the six-node type can pass its own record through.
    explicit OvInt2DL4CellGeometryInfo(OvCellGeometryMetadata&& m) : OvInt2DCellGeometryBase<2>(std::move(m)) {}
};

class OvInt2DL6CellGeometryInfo : public OvInt2DL4CellGeometryInfo {
public:
    // Hides the base's instance(). The class named in the call decides which singleton is
    // returned.
    static const OvInt2DL6CellGeometryInfo* instance();
    OvInt2DL6CellGeometryInfo(const OvInt2DL6CellGeometryInfo&) = default;
    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    // Overridden because nodes 4 and 5 sit between corners on the boundary, so the columns of X
    // are not in loop order as they are in the four-node type.
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;

private:
    explicit OvInt2DL6CellGeometryInfo(OvCellGeometryMetadata&& m) : OvInt2DL4CellGeometryInfo(std::move(m)) {}
};

class OvInt2DQ6CellGeometryInfo : public OvInt2DCellGeometryBase<3> {
public:
    static const OvInt2DQ6CellGeometryInfo* instance();
    OvInt2DQ6CellGeometryInfo(const OvInt2DQ6CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    // Measured as the bar3 of the mid-line m(0, 3), m(1, 2), m(4, 5).
    double dimension(const arma::Mat<double>& X) const override;
    // When the mid-line has no length, this falls back to the mean of its end points, as
    // centroidByIntegration() does for the bar3.
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;

protected:
    explicit OvInt2DQ6CellGeometryInfo(OvCellGeometryMetadata&& m) : OvInt2DCellGeometryBase<3>(std::move(m)) {}
};

// Nodes 0 to 5 keep their int2dq6 meaning and 6 and 7 are added after them; the inherited
// dimension and centroid depend on that.
class OvInt2DQ8CellGeometryInfo : public OvInt2DQ6CellGeometryInfo {
public:
    static const OvInt2DQ8CellGeometryInfo* instance();
    OvInt2DQ8CellGeometryInfo(const OvInt2DQ8CellGeometryInfo&) = default;
    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;

private:
    explicit OvInt2DQ8CellGeometryInfo(OvCellGeometryMetadata&& m) : OvInt2DQ6CellGeometryInfo(std::move(m)) {}
};
