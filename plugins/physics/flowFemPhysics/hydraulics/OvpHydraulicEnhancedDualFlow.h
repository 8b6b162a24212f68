#pragma once
// "EnhancedDualFlow": the dual-flow physics meant to condense embedded
// fracture cells into their hosts. Where their condensed terms go is not
// settled, so a definition with embedded fracture cells is refused at load;
// without them it runs as "DualFlow". ("DualFlow" with the
// "enhancedDualPorosity" material carries embedded fractures.)

#include "hydraulics/OvpHydraulicDualFlow.h"

class OvShape;

class OvpHydraulicEnhancedDualFlow : public OvpHydraulicDualFlow
{
public:
    using OvpHydraulicDualFlow::OvpHydraulicDualFlow;
    ~OvpHydraulicEnhancedDualFlow() override;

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
    // The unit normal r0 x r1 of the first two rows of J (at least 2 x 3).
    virtual bool NormalFractureVector(arma::Col<double>& n, arma::Mat<double> J);

protected:
    bool checkAndLoadPrivateData(LuaTable& table) override;
};
