#pragma once
// "EnhancedDualFlow": the dual-flow physics meant to condense embedded
// fracture cells into their hosts. Where their condensed terms go is not
// settled, so a definition with embedded fracture cells is refused at load;
// without them it runs as "DualFlow" on the "enhancedDualPorosity" and
// "generalizedDualPorosity" materials. ("DualFlow" with the
// "enhancedDualPorosity" material carries embedded fractures.) The fracture
// cell terms (cubic law along it, exchange across it) stand ready for one
// cell or for a planar polygon.

#include "hydraulics/OvpHydraulicDualFlow.h"

class OvShape;

class OvpHydraulicEnhancedDualFlow : public OvpHydraulicDualFlow
{
public:
    using OvpHydraulicDualFlow::OvpHydraulicDualFlow;
    ~OvpHydraulicEnhancedDualFlow() override;

    // The dual-flow element data; other materials than the two above give 2.
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;

    // 0 for an element without embedded fractures; 2 (logged) with any: their
    // condensed terms have no defined place in K and F.
    virtual FemResultType fillFractureData(const OvElement* element, arma::Mat<double>& K, arma::Col<double>& F,
                                           bool needK, bool needF);
    // The same for two-node fracture cells.
    virtual FemResultType fillBarFractureData(const OvElement* element, arma::Mat<double>& K, arma::Col<double>& F,
                                              bool needK, bool needF, QList<int> pa, QList<int> pb);
    // One fracture cell ("interfaceFlow", bar2 in 2D, tri3d3 or quad3d4 in
    // 3D), kf = a^3 / (12 uf): with needK A += kf W Bf^T Bf along it and
    // E += (W / gw)(8 knn / L^2) Nf Nf^T across it (knn = n^T Km n, L the
    // host's measure over the fracture's); with needF c += kf W Bf^T Bf pF.
    virtual bool fillFractureElementData(const OvElement* fracture, arma::Mat<double>& A, arma::Mat<double>& E,
                                         const arma::Mat<double>& Km, arma::Col<double>& c,
                                         const arma::Col<double>& pF, double gw, double L, bool needK, bool needF);
    // The same terms of a planar polygon (vertex rows of P, 3D only) of
    // aperture a, taken as the fan of triangles (0, k + 1, k + 2) and added
    // into A and E at the vertex positions.
    virtual bool fillOrientedFractureData(const OvElement* element, arma::Mat<double>& A, arma::Mat<double>& E,
                                          const arma::Mat<double>& P, double aperture, double viscosity, double L,
                                          const arma::Mat<double>& Km, double gw);
    // Cm (m x n, sized by the caller) = the shape's values at the m points
    // (rows of P) in the element of node rows X (n x d); false (logged) when
    // a point is outside the element or the sizes do not match.
    virtual bool fillCondensationMatrix(arma::Mat<double>& Cm, const arma::Mat<double>& X, const arma::Mat<double>& P,
                                        const OvShape* shape, int n, int m);
    // Row k = the coordinates of the one-based node v(3 + 2k) of the
    // fracture data; false for a node number outside the data.
    virtual bool fillFractureNodeCoordinates(arma::Mat<double>& out, const arma::Col<double>& v);
    // out(q(i), q(j)) += M(i, j); false for a position outside out.
    virtual bool addMatrixAtPositions(arma::Mat<double>& out, const arma::Mat<double>& M, const arma::Col<double>& q);
    // The unit normal r0 x r1 of the first two rows of J (at least 2 x 3);
    // false for a smaller J or n, or parallel rows.
    virtual bool NormalFractureVector(arma::Col<double>& n, arma::Mat<double> J);

protected:
    bool checkAndLoadPrivateData(LuaTable& table) override;

private:
    void logEmbeddedRefusal() const;
    // The unit normal (3 entries) of a fracture cell of node rows Xf at a
    // point of Jacobian J: J's tangent rows, or the cell's plane for a
    // shape that works in the frame of its plane; false when degenerate.
    bool fractureNormal(const arma::mat& J, const arma::mat& Xf, arma::vec& n);
    // At one point of weight W on a fracture of unit normal n:
    // M1 = kf W B^T B, M2 = (W / gw)(8 knn / L^2) N N^T, knn = n^T Km n.
    void fracturePointTerms(const OvShape* shape, const arma::vec& xi, const arma::mat& J, const arma::vec& n,
                            double W, double kf, double L, double gw, const arma::Mat<double>& Km, arma::mat& M1,
                            arma::mat& M2) const;
};
