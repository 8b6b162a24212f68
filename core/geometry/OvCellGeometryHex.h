/*
 * Declares the three hexahedron descriptions as a chain in which hex20 extends hex8 and hex27
 * extends hex20. The integration rules for volume, edges and faces are bound once in
 * OvHexCellGeometryBase, so the three classes share them and their default sizes. Each step down
 * the chain brings its own record and shape and puts its own check in front of the inherited
 * isValid. Instances come from the static instance() of each class, built on first use.
 */
#pragma once

#include "geometry/OvCellGeometryInfoElements.h"
#include "geometry/OvHexBorderIntegrationRules.h"
#include "geometry/OvHexIntegrationRules.h"

// Hexahedra with 8, 20 and 27 nodes. Corners 0..3 at zeta = -1 and 4..7 above
// them, mid-edge node 8 + i on edge i, face centre 20 + k, volume centre 26.

using OvHexRuleSet = OvCellGeometryIntegrationRuleSet<OvHexGaussIntegrationRule, OvHexLobattoIntegrationRule,
                                                      OvHexNewtonIntegrationRule, OvHexNewtonIntegrationRule>;
using OvHexEdgeRuleSet = OvCellGeometryIntegrationRuleSet<OvHexGaussEdgeIntegrationRule, OvHexLobattoEdgeIntegrationRule,
                                                          OvCellGeometryNullIntegrationRule, OvCellGeometryNullIntegrationRule>;
using OvHexFaceRuleSet = OvCellGeometryIntegrationRuleSet<OvHexGaussFaceIntegrationRule, OvHexLobattoFaceIntegrationRule,
                                                          OvCellGeometryNullIntegrationRule, OvCellGeometryNullIntegrationRule>;
using OvHexDefaultRules = OvCellGeometryIntegrationRuleSetDefaultRules<0, 2, 2, 2, 2>;
using OvHexBorderDefaultRules = OvCellGeometryIntegrationRuleSetDefaultRules<0, 2, 2, -1, -1>;
using OvHexCellGeometryBase = OvCellGeometryInfoSolidElement<OvHexRuleSet, OvHexDefaultRules, OvHexEdgeRuleSet,
                                                             OvHexBorderDefaultRules, OvHexFaceRuleSet, OvHexBorderDefaultRules>;

// Edges and faces have Gauss and Lobatto rules only: the null rule fills the other two slots,
// where the defaults are -1.
class OvHex8CellGeometryInfo : public OvHexCellGeometryBase {
public:
    static const OvHex8CellGeometryInfo* instance();
    OvHex8CellGeometryInfo(const OvHex8CellGeometryInfo&) = default;

    // Both orders are ignored, since the node count already fixes the shape. Each call allocates a
    // new object, and the class keeps no pointer to it.
    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    // X holds one node per column, and columns 0 to 7 are read, so it needs at least eight.
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    // Planar faces and a well-defined, positive volume.
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;
    // Tests the hexahedron of the eight corners (also for hex20 and hex27).
    bool contains(const arma::Mat<double>& X, const arma::Col<double>& point) const override;

protected:
    explicit OvHex8CellGeometryInfo(OvCellGeometryMetadata&& m) : OvHexCellGeometryBase(std::move(m)) {}
};

class OvHex20CellGeometryInfo : public OvHex8CellGeometryInfo {
public:
    static const OvHex20CellGeometryInfo* instance();
    OvHex20CellGeometryInfo(const OvHex20CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    // Integrates instead of using the corner formula of hex8, because mid-edge nodes can curve the
    // edges and so change the volume.
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;
    // Valid mid-edge nodes, then the hex8 test of the corners.
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;

protected:
    // Protected rather than private because hex27 passes its record up through it.
    explicit OvHex20CellGeometryInfo(OvCellGeometryMetadata&& m) : OvHex8CellGeometryInfo(std::move(m)) {}
};

// Takes volume and centroid from the integration in hex20, and replaces only the shape and the
// validity test.
class OvHex27CellGeometryInfo : public OvHex20CellGeometryInfo {
public:
    static const OvHex27CellGeometryInfo* instance();
    OvHex27CellGeometryInfo(const OvHex27CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    // Valid face and volume centres, then the hex20 tests.
    bool isValid(const arma::Mat<double>& X, double tolerance) const override;

private:
    explicit OvHex27CellGeometryInfo(OvCellGeometryMetadata&& m) : OvHex20CellGeometryInfo(std::move(m)) {}
};
