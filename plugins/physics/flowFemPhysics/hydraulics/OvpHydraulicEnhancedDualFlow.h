#pragma once
// "EnhancedDualFlow": "DualFlow" on the "enhancedDualPorosity" and
// "generalizedDualPorosity" materials plus discrete fracture cells listed
// per host in "embeddedElementData". Each cell's cubic law Cm^T A Cm joins
// the fracture continuum of its host (the pb block) and its exchange
// Cm^T E Cm is a symmetric transfer between the two pressures, Cm the
// host's shape at the cell's nodes. A listed cell is carried by these
// discrete terms only: the materials are not handed the fracture data, so
// their smeared form of the same cells does not count it twice (in
// "DualFlow" the smeared form carries it). Hosts are linear (tri3, quad4,
// hex8, tet4).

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

    enum { NodeFractureCellFlux = 5 };

    // The dual-flow results, then the flux along the fracture cells,
    // -kf grad pF (m2/s), averaged at their nodes into "qfc" (flowMode
    // "node" or "both").
    bool calcDerivedResults(bool final) override;

    // The condensed terms of the element's fracture cells added at the
    // element's positions: K(pb, pb) += Cm^T A Cm, and Ec = Cm^T E Cm as
    // +Ec on (pa, pa), (pb, pb) and -Ec on (pa, pb), (pb, pa); F the same
    // times the element pressures. 0 without fracture cells, 2 (logged) at
    // a bad cell or host.
    virtual FemResultType fillFractureData(const OvElement* element, arma::Mat<double>& K, arma::Col<double>& F,
                                           bool needK, bool needF);
    // The same at the given positions, for two-node (bar2) cells only.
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

    // Warns of nodes whose fracture pressure nothing determines: not
    // prescribed, and no element around them has fracture conductivity or
    // transfer.
    bool checkLoadedData() override;

protected:
    bool checkAndLoadPrivateData(LuaTable& table) override;

private:
    FemResultType addFractureCells(const OvElement* element, arma::Mat<double>& K, arma::Col<double>& F, bool needK,
                                   bool needF, const QList<int>& pa, const QList<int>& pb, bool barsOnly);
    // The fracture cell c of the mesh; null (logged) when it is none of the
    // accepted types, or not two-node with barsOnly.
    const OvElement* fractureCell(const OvElement* host, int c, bool barsOnly) const;
    // Cm of cell f in the host of node rows X, and L, the host's measure
    // over the cell's; false (logged) at a bad host or cell.
    bool condense(const OvElement* host, const OvElement* f, const arma::mat& X, arma::mat& Cm, double& L);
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
