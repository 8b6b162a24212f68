#include "OvpMaterialGeneralYieldSurface.h"

#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"

#include <armadillo>

#include <algorithm>
#include <cmath>

namespace {

using namespace OvpMechanicalDescription;
namespace U = OvpMechanicalUtils;
using Shape = OvpMaterialGeneralYieldSurface::ShapeFactors;

const double kJ2Floor = 1e-6;
const double kLodeLimit = 0.9999999999;
const double kPiOver6 = 0.5235987755982988;
const double kLodeFactor = -1.5 * std::sqrt(3.0);

QMap<QString, QVariant> makeDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(10, "Coh", "Cohesion", "kPa", {shape(0)}, always())
               << value(11, "Phi", "Angle of internal friction", "rad", {shape(0)}, always())
               << value(12, "Psi", "Angle of dilation", "rad", {shape(0)}, always())
               << value(13, "Alpha", "First shape factor", "", {shape(0)}, always())
               << value(14, "Beta", "Second shape factor", "", {shape(0)}, always())
               << value(15, "Gamma", "Third shape factor", "", {shape(0)}, always())
               << value(16, "A", "Fourth shape factor", "kPa", {shape(0)}, always());
    d.insert("properties", QVariant::fromValue(properties));
    return d;
}

// The invariants, the section radius R and S = sqrt(J2 R^2 + A^2 M^2) with
// the derivatives of S in J2 and J3. R is taken as a function of the Lode
// sine x = sin(3 theta) = -3 sqrt(3) J3 / (2 J2^1.5): the same values as
// through theta, without the 1 / cos(3 theta) that is infinite on the
// triaxial meridians, nor a division by J3, which is 0 in pure shear.
struct Section {
    Section(const arma::vec& s, unsigned int mask, double a, double c, const Shape& sh)
    {
        I1 = U::firstInvariant(s, mask);
        // The invariants of the deviator itself: those of the stress lose
        // J3 to cancellation near the hydrostatic axis.
        arma::vec g1(s.n_elem, arma::fill::zeros);
        U::firstInvariantGradient(s, mask, g1);
        const arma::vec dev = s - (I1 / 3.0) * g1;
        J2 = std::max(U::secondDeviatoricInvariant(dev, mask), kJ2Floor);
        J3 = U::thirdDeviatoricInvariant(dev, mask);
        const double h = std::sqrt(J2);
        x = std::clamp(kLodeFactor * J3 / (J2 * h), -1.0, 1.0);
        const double sa = std::sin(a);
        M = 6.0 * sa / ((3.0 - sa) * std::sqrt(3.0));
        k = 6.0 * c * std::cos(a) / ((3.0 - sa) * std::sqrt(3.0));
        v = (2.0 - sh.gamma) * kPiOver6;
        // |beta x| kept below 1: acos stays differentiable.
        bx = std::clamp(sh.beta * x, -kLodeLimit, kLodeLimit);
        B = std::acos(bx);
        R = sh.alpha * std::cos(v - B / 3.0);
        S = std::sqrt(J2 * R * R + sh.A * sh.A * M * M);
    }
    // dR/dJ2, dR/dJ3 and c2 = dS/dJ2, c3 = dS/dJ3.
    void first(const Shape& sh)
    {
        W = 1.0 - bx * bx;
        Rx = -sh.alpha * sh.beta / 3.0 * std::sin(v - B / 3.0) / std::sqrt(W);
        x2 = -1.5 * x / J2;
        x3 = kLodeFactor / (J2 * std::sqrt(J2));
        RJ2 = Rx * x2;
        RJ3 = Rx * x3;
        c2 = R * R / (2.0 * S) + J2 * R / S * RJ2;
        c3 = J2 * R / S * RJ3;
    }
    // The exact second derivatives of S in J2 and J3 (after first()).
    void second(const Shape& sh)
    {
        const double Rxx = -sh.alpha * sh.beta * sh.beta / 3.0 *
                           (std::cos(v - B / 3.0) / (3.0 * W) + bx * std::sin(v - B / 3.0) / (W * std::sqrt(W)));
        const double x22 = 3.75 * x / (J2 * J2), x23 = -1.5 * x3 / J2;
        const double RJ2J2 = Rxx * x2 * x2 + Rx * x22, RJ3J3 = Rxx * x3 * x3;
        const double RJ2J3 = Rxx * x2 * x3 + Rx * x23;
        const double L = J2 * R * R / (S * S);
        c22 = R / S * (2.0 - L) * RJ2 - R * R / S * L / (4.0 * J2) + J2 / S * (1.0 - L) * RJ2 * RJ2 +
              J2 * R / S * RJ2J2;
        c23 = R / S * (1.0 - L / 2.0) * RJ3 + J2 / S * (1.0 - L) * RJ2 * RJ3 + J2 * R / S * RJ2J3;
        c33 = J2 / S * (1.0 - L) * RJ3 * RJ3 + J2 * R / S * RJ3J3;
    }
    double value() const { return M * I1 / 3.0 - k + S; }

    double I1, J2, J3, x, M, k, v, bx, B, R, S;
    double W = 1, Rx = 0, x2 = 0, x3 = 0, RJ2 = 0, RJ3 = 0, c2 = 0, c3 = 0, c22 = 0, c23 = 0, c33 = 0;
};

}  // namespace

OvpMaterialGeneralYieldSurface::OvpMaterialGeneralYieldSurface(int typeIndex, const QString& typeName,
                                                               const OvLogCategory& logger)
    : OvpMaterialElastoplastic(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialGeneralYieldSurface::instance(OvSimulationData*, int typeIndex,
                                                                      const QString& typeName,
                                                                      const OvLogCategory& logger)
{
    return new OvpMaterialGeneralYieldSurface(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialGeneralYieldSurface::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        makeDescription(*OvpMaterialElastoplastic::materialMetaDataMap());
    return &description;
}

bool OvpMaterialGeneralYieldSurface::checkLoadedData(const OvElement* e) const
{
    if (!OvpMaterialElastoplastic::checkLoadedData(e) ||
        !checkFrictionalStrength(e, Cohesion, {FrictionAngle, DilationAngle}))
        return false;
    for (int p : {FirstShapeFactor, SecondShapeFactor, ThirdShapeFactor, FourthShapeFactor}) {
        const double v = propertyAc(p)->scalarValueAt(e, nullptr, 0);
        if (!std::isfinite(v) || (p == SecondShapeFactor && std::abs(v) > 1.0))
            return invalidProperty(p, v);
    }
    return true;
}

double OvpMaterialGeneralYieldSurface::cohesion(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(Cohesion)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialGeneralYieldSurface::frictionAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(FrictionAngle)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialGeneralYieldSurface::dilationAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(DilationAngle)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialGeneralYieldSurface::firstShapeFactor(const OvElement* e, const arma::vec* coords,
                                                        int gauss) const
{
    return propertyAc(FirstShapeFactor)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialGeneralYieldSurface::secondShapeFactor(const OvElement* e, const arma::vec* coords,
                                                         int gauss) const
{
    return propertyAc(SecondShapeFactor)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialGeneralYieldSurface::thirdShapeFactor(const OvElement* e, const arma::vec* coords,
                                                        int gauss) const
{
    return propertyAc(ThirdShapeFactor)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialGeneralYieldSurface::fourthShapeFactor(const OvElement* e, const arma::vec* coords,
                                                         int gauss) const
{
    return propertyAc(FourthShapeFactor)->scalarValueAt(e, coords, gauss);
}

OvpMaterialGeneralYieldSurface::ShapeFactors
OvpMaterialGeneralYieldSurface::shapeFactors(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return {firstShapeFactor(e, coords, gauss), secondShapeFactor(e, coords, gauss),
            thirdShapeFactor(e, coords, gauss), fourthShapeFactor(e, coords, gauss)};
}

double OvpMaterialGeneralYieldSurface::surface(const arma::vec& stress, unsigned int mask, double a, double c,
                                               const ShapeFactors& shape)
{
    return Section(stress, mask, a, c, shape).value();
}

void OvpMaterialGeneralYieldSurface::surfaceGradient(const arma::vec& stress, unsigned int mask, bool ps, double a,
                                                     double c, const ShapeFactors& shape, arma::vec& out)
{
    Section v(stress, mask, a, c, shape);
    v.first(shape);
    const arma::uword n = stress.n_elem;
    arma::vec g1(n, arma::fill::zeros), g2(n, arma::fill::zeros), g3(n, arma::fill::zeros);
    U::firstInvariantGradient(stress, mask, g1);
    U::secondDeviatoricInvariantGradient(stress, mask, g2);
    U::thirdDeviatoricInvariantGradient(stress, mask, g3);
    out = v.M / 3.0 * g1 + v.c2 * g2 + v.c3 * g3;
    if (ps)
        out(2) = 0.0;
}

void OvpMaterialGeneralYieldSurface::surfaceHessian(const arma::vec& stress, unsigned int mask, bool ps, double a,
                                                    double c, const ShapeFactors& shape, arma::mat& out)
{
    Section v(stress, mask, a, c, shape);
    v.first(shape);
    v.second(shape);
    const arma::uword n = stress.n_elem;
    arma::vec g2(n, arma::fill::zeros), g3(n, arma::fill::zeros);
    arma::mat H2(n, n, arma::fill::zeros), H3(n, n, arma::fill::zeros);
    U::secondDeviatoricInvariantGradient(stress, mask, g2);
    U::thirdDeviatoricInvariantGradient(stress, mask, g3);
    U::secondDeviatoricInvariantHessian(stress, mask, H2);
    U::thirdDeviatoricInvariantHessian(stress, mask, H3);
    out = v.c22 * (g2 * g2.t()) + v.c23 * (g2 * g3.t() + g3 * g2.t()) + v.c33 * (g3 * g3.t()) + v.c2 * H2 +
          v.c3 * H3;
    if (ps) {
        out.row(2).zeros();
        out.col(2).zeros();
        out(2, 2) = 1.0;
    }
}

double OvpMaterialGeneralYieldSurface::yieldCriterion(const OvElement* e, const arma::vec& stress,
                                                      const arma::vec* coords, int gauss, unsigned int mask) const
{
    return surface(stress, mask, frictionAngle(e, coords, gauss), cohesion(e, coords, gauss),
                   shapeFactors(e, coords, gauss));
}

double OvpMaterialGeneralYieldSurface::yieldStrengthRatio(const OvElement* e, const arma::vec& stress,
                                                          const arma::vec* coords, int gauss,
                                                          unsigned int mask) const
{
    return yieldCriterion(e, stress, coords, gauss, mask);
}

double OvpMaterialGeneralYieldSurface::plasticFPotential(const OvElement* e, const arma::vec& stress,
                                                         const arma::vec* coords, int gauss,
                                                         unsigned int mask) const
{
    return surface(stress, mask, dilationAngle(e, coords, gauss), cohesion(e, coords, gauss),
                   shapeFactors(e, coords, gauss));
}

bool OvpMaterialGeneralYieldSurface::yieldStressGradient(const OvElement* e, arma::vec& out,
                                                         const arma::vec& stress, const arma::vec* coords,
                                                         int gauss, unsigned int mask, bool ps) const
{
    surfaceGradient(stress, mask, ps, frictionAngle(e, coords, gauss), cohesion(e, coords, gauss),
                    shapeFactors(e, coords, gauss), out);
    return true;
}

bool OvpMaterialGeneralYieldSurface::flowVector(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                const arma::vec* coords, int gauss, unsigned int mask,
                                                bool ps) const
{
    surfaceGradient(stress, mask, ps, dilationAngle(e, coords, gauss), cohesion(e, coords, gauss),
                    shapeFactors(e, coords, gauss), out);
    return true;
}

bool OvpMaterialGeneralYieldSurface::yieldHessian(const OvElement* e, arma::mat& out, const arma::vec& stress,
                                                  const arma::vec* coords, int gauss, unsigned int mask,
                                                  bool ps) const
{
    surfaceHessian(stress, mask, ps, frictionAngle(e, coords, gauss), cohesion(e, coords, gauss),
                   shapeFactors(e, coords, gauss), out);
    return true;
}

bool OvpMaterialGeneralYieldSurface::flowVectorStressGradient(const OvElement* e, arma::mat& out,
                                                              const arma::vec& stress, const arma::vec* coords,
                                                              int gauss, unsigned int mask, bool ps) const
{
    surfaceHessian(stress, mask, ps, dilationAngle(e, coords, gauss), cohesion(e, coords, gauss),
                   shapeFactors(e, coords, gauss), out);
    return true;
}
