#pragma once
// The kinematics of the continuum physics as templates over a physics class
// T: plane strain or 3D (by dimension), plane stress, and axisymmetry (x the
// radius, y the axis). They fill B and the weight factor and change nothing
// else of T. Strain rows: xx, yy, zz, xy (2D), then xz, yz (3D); zz is zero
// in the plane and the hoop strain u_r / r in axisymmetry.

#include "shape/OvShape.h"

#include <armadillo>

namespace OvpMechanicKinematics {

// Cartesian derivatives (d x n) at a point, then B from them.
inline double cartesianDerivatives(const OvShape* shape, const arma::vec& nat, const arma::mat& J, arma::mat& dNc)
{
    return shape->shapeCartesianPartialsFromJacobian(nat, J, dNc, true);
}

inline void fillPlane(const arma::mat& dNc, arma::mat& B)
{
    B.zeros();
    for (arma::uword i = 0; i < dNc.n_cols; ++i) {
        const double a = dNc(0, i), b = dNc(1, i);
        B(0, 2 * i) = a;
        B(1, 2 * i + 1) = b;
        B(3, 2 * i) = b;
        B(3, 2 * i + 1) = a;
    }
}

inline void fillSolid(const arma::mat& dNc, arma::mat& B)
{
    B.zeros();
    for (arma::uword i = 0; i < dNc.n_cols; ++i) {
        const double a = dNc(0, i), b = dNc(1, i), c = dNc(2, i);
        const arma::uword u = 3 * i, v = u + 1, w = u + 2;
        B(0, u) = a;
        B(1, v) = b;
        B(2, w) = c;
        B(3, u) = b;
        B(3, v) = a;
        B(4, u) = c;
        B(4, w) = a;
        B(5, v) = c;
        B(5, w) = b;
    }
}

// The radius of the point.
inline double radius(const arma::mat& X, const arma::vec& N) { return arma::dot(N, X.col(0)); }

}  // namespace OvpMechanicKinematics

template <class T>
class OvpMechanic : public T
{
public:
    using T::T;

    double fillBuMatrix(const OvElement*, const OvShape* shape, const arma::vec& nat, const arma::mat&,
                        const arma::vec&, const arma::mat& J, arma::mat& B) override
    {
        arma::mat dNc;
        const double det = OvpMechanicKinematics::cartesianDerivatives(shape, nat, J, dNc);
        if (this->nodeDim() == 2)
            OvpMechanicKinematics::fillPlane(dNc, B);
        else if (this->nodeDim() == 3)
            OvpMechanicKinematics::fillSolid(dNc, B);
        else
            B.zeros();
        return det;
    }
};

template <class T>
class OvpMechanicPlaneStress : public T
{
public:
    using T::T;

    double fillBuMatrix(const OvElement*, const OvShape* shape, const arma::vec& nat, const arma::mat&,
                        const arma::vec&, const arma::mat& J, arma::mat& B) override
    {
        arma::mat dNc;
        const double det = OvpMechanicKinematics::cartesianDerivatives(shape, nat, J, dNc);
        OvpMechanicKinematics::fillPlane(dNc, B);
        return det;
    }
    bool isPlaneStress() override { return true; }
};

template <class T>
class OvpMechanicAxy : public T
{
public:
    using T::T;

    double fillBuMatrix(const OvElement*, const OvShape* shape, const arma::vec& nat, const arma::mat& X,
                        const arma::vec& N, const arma::mat& J, arma::mat& B) override
    {
        arma::mat dNc;
        const double det = OvpMechanicKinematics::cartesianDerivatives(shape, nat, J, dNc);
        OvpMechanicKinematics::fillPlane(dNc, B);
        const double r = OvpMechanicKinematics::radius(X, N);
        for (arma::uword i = 0; i < N.n_elem; ++i)
            B(2, 2 * i) = N(i) / r;
        return det;
    }
    double axisymmetricFactor(const OvElement*, const arma::mat& X, const arma::vec& N) override
    {
        return 6.283185307179586 * OvpMechanicKinematics::radius(X, N);
    }
    bool isAxisymmetric() override { return true; }
};
