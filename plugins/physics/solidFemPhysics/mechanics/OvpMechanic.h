#pragma once
// The kinematics of the continuum physics as templates over a physics class
// T: plane strain or 3D (by dimension), plane stress, and axisymmetry (x the
// radius, y the axis). They fill B and the weight factor and change nothing
// else of T. Strain rows: xx, yy, zz, xy (2D), then xz, yz (3D); zz is zero
// in the plane and the hoop strain u_r / r in axisymmetry.

#include "log/OvLogCategory.h"
#include "shape/OvShape.h"

#include <QString>

#include <armadillo>

class OvElement;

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

// B of the small-strain pattern in d = 2 or 3 (zero otherwise); the
// Jacobian determinant the shape reports.
inline double fillSmallStrainB(const OvShape* shape, const arma::vec& nat, const arma::mat& J, int d, arma::mat& B)
{
    // Reused by the thread: no allocation per point.
    thread_local arma::mat dNc;
    const double det = cartesianDerivatives(shape, nat, J, dNc);
    if (d == 2)
        fillPlane(dNc, B);
    else if (d == 3)
        fillSolid(dNc, B);
    else
        B.zeros();
    return det;
}

// The axial strain row (1 x 2d) of a two-node bar in d dimensions; the
// measure scale |J|. More nodes fail the product's size check.
double fillAxialB(const OvShape* shape, const arma::vec& nat, const arma::mat& J, int d, arma::mat& B);

// The radius of the point.
inline double radius(const arma::mat& X, const arma::vec& N) { return arma::dot(N, X.col(0)); }

// The d x d block of F from the reference and current Jacobians (one row per
// natural coordinate); barycentric shapes are reduced to d independent
// coordinates first. False for a singular reference Jacobian or det F <= 0.
bool deformationGradient(const OvElement* e, int d, const arma::mat& J0, const arma::mat& J, double out,
                         arma::mat& F);
// Total Lagrangian B (F given) or, for updated, the small-strain pattern, in
// d = 2 or 3; hoop adds row 2 for axisymmetry (r from X, scaled by F(2,2)
// in the total form).
void fillLargeDisplacementB(const arma::mat& dNc, const arma::mat& F, int d, bool total, bool hoop,
                            const arma::vec& N, double r, arma::mat& B);
// The per-direction derivatives of the geometric stiffness (5 x 2n or 9 x 3n).
void fillGeometricG(const arma::mat& dNc, int d, bool hoop, const arma::vec& N, double r, arma::mat& G);

// The relative-displacement matrix of an interface element (d x n d) in its
// local frame: tangential rows first, the normal (opening) last. X is the
// mid-surface, N and J those of the face shape there. Returns the measure
// scale of the mid-surface; ok is false for a dimension it does not know.
double fillInterfaceB(const OvElement* e, const OvShape* shape, int d, const arma::vec& N, const arma::mat& J,
                      arma::mat& B, bool& ok);
// The displacement nodes of an interface cell: int2dl6 carries two more,
// int3dl12 four.
int interfaceDisplacementNodes(const OvElement* e);

}  // namespace OvpMechanicKinematics

template <class T>
class OvpMechanic : public T
{
public:
    using T::T;

    double fillBuMatrix(const OvElement*, const OvShape* shape, const arma::vec& nat, const arma::mat&,
                        const arma::vec&, const arma::mat& J, arma::mat& B) override
    {
        return OvpMechanicKinematics::fillSmallStrainB(shape, nat, J, this->nodeDim(), B);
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
        return OvpMechanicKinematics::fillSmallStrainB(shape, nat, J, 2, B);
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
        const double det = OvpMechanicKinematics::fillSmallStrainB(shape, nat, J, 2, B);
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

// Large displacements: T declares fillBLMatrix, fillBNLMatrix and
// fillDeformationGradient and names its reference ("totalLagrangian" or
// "updatedLagrangian") through largeDisplacementReference().
template <class T, int Kind>
class OvpMechanicLargeDisplacementBase : public T
{
public:
    enum { Plane = 0, PlaneStress = 1, Axisymmetric = 2 };
    using T::T;

    double fillBLMatrix(const OvElement*, const OvShape* shape, const arma::vec& nat, const arma::mat& X,
                        const arma::vec& N, const arma::mat& J, arma::mat& B, const arma::mat& F) override
    {
        thread_local arma::mat dNc;
        const double det = OvpMechanicKinematics::cartesianDerivatives(shape, nat, J, dNc);
        const QString reference = this->largeDisplacementReference();
        const int d = dimension();
        const bool total = reference == QLatin1String("totalLagrangian");
        if (d == 0 || (!total && reference != QLatin1String("updatedLagrangian"))) {
            B.zeros();
            return det;
        }
        const double r = Kind == Axisymmetric ? OvpMechanicKinematics::radius(X, N) : 0.0;
        OvpMechanicKinematics::fillLargeDisplacementB(dNc, F, d, total, Kind == Axisymmetric, N, r, B);
        return det;
    }
    void fillBNLMatrix(const OvElement*, const OvShape* shape, const arma::vec& nat, const arma::mat& X,
                       const arma::vec& N, const arma::mat& J, arma::mat& G, const arma::mat&) override
    {
        const int d = dimension();
        if (d == 0)
            return;
        thread_local arma::mat dNc;
        OvpMechanicKinematics::cartesianDerivatives(shape, nat, J, dNc);
        const double r = Kind == Axisymmetric ? OvpMechanicKinematics::radius(X, N) : 0.0;
        OvpMechanicKinematics::fillGeometricG(dNc, d, Kind == Axisymmetric, N, r, G);
    }
    bool fillDeformationGradient(const OvElement* e, const arma::mat& X0, const arma::mat& x, const arma::vec& N,
                                 const arma::mat& J0, const arma::mat& J, arma::mat& F) override
    {
        const double out = Kind == Axisymmetric ? OvpMechanicKinematics::radius(x, N) /
                                                      OvpMechanicKinematics::radius(X0, N)
                                                : 1.0;
        const int d = dimension();
        if (d == 0) {
            F.zeros(3, 3);
            return false;
        }
        return OvpMechanicKinematics::deformationGradient(e, d, J0, J, out, F);
    }
    double axisymmetricFactor(const OvElement* e, const arma::mat& X, const arma::vec& N) override
    {
        return Kind == Axisymmetric ? 6.283185307179586 * OvpMechanicKinematics::radius(X, N)
                                    : T::axisymmetricFactor(e, X, N);
    }
    bool isPlaneStress() override { return Kind == PlaneStress; }
    bool isAxisymmetric() override { return Kind == Axisymmetric; }

private:
    // 2 or 3; 0 for a plane-strain / 3D physics of another dimension.
    int dimension() const
    {
        if (Kind != Plane)
            return 2;
        const int d = this->nodeDim();
        return d == 2 || d == 3 ? d : 0;
    }
};

template <class T>
using OvpMechanicLargeDisplacement = OvpMechanicLargeDisplacementBase<T, 0>;
template <class T>
using OvpMechanicPlaneStressLargeDisplacement = OvpMechanicLargeDisplacementBase<T, 1>;
template <class T>
using OvpMechanicAxyLargeDisplacement = OvpMechanicLargeDisplacementBase<T, 2>;

// Zero-thickness interfaces: the upper face's displacement less the lower
// one's in the frame of the mid-surface; the axisymmetric form weights by
// 2 pi r and knows only two dimensions.
template <class T, bool Axi>
class OvpInterfaceBase : public T
{
public:
    using T::T;

    double fillBuMatrix(const OvElement* e, const OvShape* shape, const arma::vec&, const arma::mat&,
                        const arma::vec& N, const arma::mat& J, arma::mat& B) override
    {
        bool ok = true;
        const int d = this->nodeDim();
        const double scale = OvpMechanicKinematics::fillInterfaceB(e, shape, Axi && d != 2 ? 0 : d, N, J, B, ok);
        if (!ok)
            this->logger().log(ErrorLevel, Axi ? QStringLiteral("ovpInterface: Axisymmetric interface element must be "
                                                                "2D model")
                                               : QStringLiteral("ovpInterface: Unsupported condition in "
                                                                "fillStrainDisplacementMatrix"));
        return scale;
    }
    double axisymmetricFactor(const OvElement* e, const arma::mat& X, const arma::vec& N) override
    {
        if (!Axi)
            return T::axisymmetricFactor(e, X, N);
        const int half = OvpMechanicKinematics::interfaceDisplacementNodes(e) / 2;
        double r = 0.0;
        for (int i = 0; i < half; ++i)
            r += N(i) * X(i, 0);
        return 6.283185307179586 * r;
    }
    bool isAxisymmetric() override { return Axi || T::isAxisymmetric(); }
};

template <class T>
using OvpInterface = OvpInterfaceBase<T, false>;
template <class T>
using OvpAxiInterface = OvpInterfaceBase<T, true>;
