#include "OvpMaterialModifiedMohrCoulomb.h"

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

const double kTransition = 0.49741883681838395;       // 28.5 degrees
const double kTripleTransition = 1.4922565104551517;  // 85.5 degrees
const double kApexFactor = 0.05;
const double kZeroAngle = 1e-5;
// The derivative coefficients divide by J2.
const double kJ2Floor = 1e-10;
const double kSqrt3 = 1.7320508075688772;

QMap<QString, QVariant> makeDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(10, "Coh", "Cohesion", "kPa", {shape(0)}, always())
               << value(11, "Phi", "Angle of internal friction", "rad", {shape(0)}, always())
               << value(12, "Psi", "Angle of dilation", "rad", {shape(0)}, always());
    d.insert("properties", QVariant::fromValue(properties));
    return d;
}

// K(theta) and D = sqrt(J2 K^2 + ah^2 sin^2 a), with the derivatives of D in
// J2 and J3. Inside 28.5 degrees K goes through theta; beyond, K = A - B x
// is linear in the Lode sine x = sin(3 theta), whose derivatives carry no
// 1 / cos(3 theta).
struct Section {
    Section(const arma::vec& s, unsigned int mask, double a, double c)
    {
        I1 = U::firstInvariant(s, mask);
        J2 = U::secondDeviatoricInvariant(s, mask);
        theta = U::lodeAngle(s, mask);
        sa = std::sin(a);
        ca = std::cos(a);
        const double ah = kApexFactor * c / std::tan(a == 0.0 ? kZeroAngle : a);
        apex2 = ah * ah * sa * sa;
        rounded = std::abs(theta) > kTransition;
        if (rounded) {
            const double sign = theta >= 0.0 ? 1.0 : -1.0;
            const double tT = std::tan(kTransition), t3T = std::tan(kTripleTransition);
            A = std::cos(kTransition) / 3.0 * (3.0 + tT * t3T + sign * (t3T - 3.0 * tT) * sa / kSqrt3);
            B = (sign * std::sin(kTransition) + sa * std::cos(kTransition) / kSqrt3) / (3.0 * std::cos(kTripleTransition));
            K = A - B * std::sin(3.0 * theta);
        } else {
            K = std::cos(theta) - std::sin(theta) * sa / kSqrt3;
        }
        D = std::sqrt(J2 * K * K + apex2);
    }
    double value(double c) const { return D + I1 * sa / 3.0 - c * ca; }
    // c2 = dD/dJ2, c3 = dD/dJ3 and, with second, the second derivatives.
    void derivatives(const arma::vec& s, unsigned int mask, bool second)
    {
        const double j2 = std::max(J2, kJ2Floor), r = std::sqrt(j2);
        const double x = std::sin(3.0 * theta), w = std::cos(3.0 * theta);
        // K in J2 and J3.
        double K2, K3, K22, K23, K33;
        if (rounded) {
            const double x2 = -1.5 * x / j2, x3 = -1.5 * kSqrt3 / (j2 * r);
            K2 = -B * x2;
            K3 = -B * x3;
            K22 = -B * 3.75 * x / (j2 * j2);
            K23 = -B * (-1.5 * x3 / j2);
            K33 = 0.0;
        } else {
            const double dK = -std::sin(theta) - std::cos(theta) * sa / kSqrt3;
            const double H = std::sin(theta) * sa / kSqrt3 - std::cos(theta);
            const double T = std::tan(3.0 * theta);
            const double t2 = -T / (2.0 * j2), t3 = -kSqrt3 / (2.0 * j2 * r * w);
            const double J3 = U::thirdDeviatoricInvariant(s, mask);
            const double t22 = -2.0 * t2 * (3.0 * j2 * t2 * t2 + 5.0 / (4.0 * j2));
            const double t33 = 9.0 * J3 * t3 * t3 * t3;
            const double t23 = -3.0 * t3 * (2.0 * j2 * t2 * t2 + 1.0 / (2.0 * j2));
            K2 = dK * t2;
            K3 = dK * t3;
            K22 = H * t2 * t2 + dK * t22;
            K23 = H * t2 * t3 + dK * t23;
            K33 = H * t3 * t3 + dK * t33;
        }
        const double Dd = std::sqrt(j2 * K * K + apex2);
        // D = sqrt(G), G = J2 K^2 + ah^2 sin^2 a.
        const double G2 = K * K + 2.0 * j2 * K * K2, G3 = 2.0 * j2 * K * K3;
        c2 = G2 / (2.0 * Dd);
        c3 = G3 / (2.0 * Dd);
        if (!second)
            return;
        const double G22 = 4.0 * K * K2 + 2.0 * j2 * (K2 * K2 + K * K22);
        const double G23 = 2.0 * K * K3 + 2.0 * j2 * (K2 * K3 + K * K23);
        const double G33 = 2.0 * j2 * (K3 * K3 + K * K33);
        const double D3 = 4.0 * Dd * Dd * Dd;
        c22 = G22 / (2.0 * Dd) - G2 * G2 / D3;
        c23 = G23 / (2.0 * Dd) - G2 * G3 / D3;
        c33 = G33 / (2.0 * Dd) - G3 * G3 / D3;
    }

    double I1, J2, theta, sa, ca, apex2, A = 0, B = 0, K, D;
    bool rounded;
    double c2 = 0, c3 = 0, c22 = 0, c23 = 0, c33 = 0;
};

}  // namespace

OvpMaterialModifiedMohrCoulomb::OvpMaterialModifiedMohrCoulomb(int typeIndex, const QString& typeName,
                                                               const OvLogCategory& logger)
    : OvpMaterialElastoplastic(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialModifiedMohrCoulomb::instance(OvSimulationData*, int typeIndex,
                                                                      const QString& typeName,
                                                                      const OvLogCategory& logger)
{
    return new OvpMaterialModifiedMohrCoulomb(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialModifiedMohrCoulomb::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        makeDescription(*OvpMaterialElastoplastic::materialMetaDataMap());
    return &description;
}

bool OvpMaterialModifiedMohrCoulomb::checkLoadedData(const OvElement* e) const
{
    return OvpMaterialElastoplastic::checkLoadedData(e) &&
           checkFrictionalStrength(e, Cohesion, {FrictionAngle, DilationAngle});
}

double OvpMaterialModifiedMohrCoulomb::cohesion(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(Cohesion)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialModifiedMohrCoulomb::frictionAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(FrictionAngle)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialModifiedMohrCoulomb::dilationAngle(const OvElement* e, const arma::vec* coords, int gauss) const
{
    return propertyAc(DilationAngle)->scalarValueAt(e, coords, gauss);
}

double OvpMaterialModifiedMohrCoulomb::surface(const arma::vec& stress, unsigned int mask, double a, double c)
{
    return Section(stress, mask, a, c).value(c);
}

void OvpMaterialModifiedMohrCoulomb::surfaceGradient(const arma::vec& stress, unsigned int mask, bool ps, double a,
                                                     double c, arma::vec& out)
{
    Section v(stress, mask, a, c);
    v.derivatives(stress, mask, false);
    const arma::uword n = stress.n_elem;
    arma::vec g1(n, arma::fill::zeros), g2(n, arma::fill::zeros), g3(n, arma::fill::zeros);
    U::firstInvariantGradient(stress, mask, g1);
    U::secondDeviatoricInvariantGradient(stress, mask, g2);
    U::thirdDeviatoricInvariantGradient(stress, mask, g3);
    out = v.sa / 3.0 * g1 + v.c2 * g2 + v.c3 * g3;
    if (ps)
        out(2) = 0.0;
}

void OvpMaterialModifiedMohrCoulomb::surfaceHessian(const arma::vec& stress, unsigned int mask, bool ps, double a,
                                                    double c, arma::mat& out)
{
    Section v(stress, mask, a, c);
    v.derivatives(stress, mask, true);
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

double OvpMaterialModifiedMohrCoulomb::yieldCriterion(const OvElement* e, const arma::vec& stress,
                                                      const arma::vec* coords, int gauss, unsigned int mask) const
{
    return surface(stress, mask, frictionAngle(e, coords, gauss), cohesion(e, coords, gauss));
}

double OvpMaterialModifiedMohrCoulomb::plasticFPotential(const OvElement* e, const arma::vec& stress,
                                                         const arma::vec* coords, int gauss,
                                                         unsigned int mask) const
{
    return surface(stress, mask, dilationAngle(e, coords, gauss), cohesion(e, coords, gauss));
}

bool OvpMaterialModifiedMohrCoulomb::yieldStressGradient(const OvElement* e, arma::vec& out,
                                                         const arma::vec& stress, const arma::vec* coords,
                                                         int gauss, unsigned int mask, bool ps) const
{
    surfaceGradient(stress, mask, ps, frictionAngle(e, coords, gauss), cohesion(e, coords, gauss), out);
    return true;
}

bool OvpMaterialModifiedMohrCoulomb::flowVector(const OvElement* e, arma::vec& out, const arma::vec& stress,
                                                const arma::vec* coords, int gauss, unsigned int mask,
                                                bool ps) const
{
    surfaceGradient(stress, mask, ps, dilationAngle(e, coords, gauss), cohesion(e, coords, gauss), out);
    return true;
}

bool OvpMaterialModifiedMohrCoulomb::yieldHessian(const OvElement* e, arma::mat& out, const arma::vec& stress,
                                                  const arma::vec* coords, int gauss, unsigned int mask,
                                                  bool ps) const
{
    surfaceHessian(stress, mask, ps, frictionAngle(e, coords, gauss), cohesion(e, coords, gauss), out);
    return true;
}

bool OvpMaterialModifiedMohrCoulomb::flowVectorStressGradient(const OvElement* e, arma::mat& out,
                                                              const arma::vec& stress, const arma::vec* coords,
                                                              int gauss, unsigned int mask, bool ps) const
{
    surfaceHessian(stress, mask, ps, dilationAngle(e, coords, gauss), cohesion(e, coords, gauss), out);
    return true;
}

double OvpMaterialModifiedMohrCoulomb::yieldStrengthRatio(const OvElement* e, const arma::vec& stress,
                                                          const arma::vec* coords, int gauss,
                                                          unsigned int mask) const
{
    const double phi = frictionAngle(e, coords, gauss), c = cohesion(e, coords, gauss);
    const Section v(stress, mask, phi, c);
    const double t = c * v.ca - v.I1 * v.sa / 3.0, d = t * t - v.apex2;
    return d == 0.0 ? 1.0 : std::sqrt(v.K * v.K * v.J2 / d);
}
