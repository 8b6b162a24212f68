/*
 * Computes stress and tangent of an isotropic solid from the logarithms of its principal
 * stretches. mechanicalConstitutiveModel builds the right Cauchy-Green tensor C, takes stretches
 * and directions from its eigenpairs, and turns the first derivatives of the potential into
 * principal stresses. The same stretches, directions and stresses then go to materialC, or to
 * spatialC when the point is in updated form, so stress and tangent come from one potential.
 * updateDeformationGradient supplies the out-of-plane stretch in plane stress; the constitutive
 * call itself ignores its plane stress flag.
 */
#include "OvpMechanicalMaterialHencky.h"

#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueInfo.h"

#include <armadillo>

#include <algorithm>
#include <cmath>

namespace {

// Voigt vector (xx, yy, zz, xy, xz, yz) of the symmetric tensor T, no shear factor.
arma::vec::fixed<6> voigt(const arma::mat::fixed<3, 3>& T)
{
    // The order must match the index pairs of pushForward. The plane states use just the first
    // four entries, so xy has to stay at index 3.
    return {T(0, 0), T(1, 1), T(2, 2), T(0, 1), T(0, 2), T(1, 2)};
}

}  // namespace

OvpMechanicalMaterialHencky::OvpMechanicalMaterialHencky(int typeIndex, const QString& typeName,
                                                         const OvLogCategory& logger)
    : OvpMechanicalMaterialHyperelastic(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMechanicalMaterialHencky::instance(OvSimulationData*, int typeIndex,
                                                                   const QString& typeName,
                                                                   const OvLogCategory& logger)
{
    return new OvpMechanicalMaterialHencky(typeIndex, typeName, logger);
}

// Both logarithms need positive stretches, which the constitutive call ensures through its
// eigenvalue test. At lam = (1, 1, 1) the result is zero, so the undeformed state carries no
// stress. With mu = L = 1 and lam = (e, 1, 1), lnJ is 1 and the result is (3/e, 1, 1): a stretch
// along one axis also loads the other two through L.
void OvpMechanicalMaterialHencky::potentialdLambda(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                   arma::Col<double>& out, const arma::Col<double>& lam) const
{
    const double E = elasticModulus(e, coords, ip), nu = poissonRatio(e, coords, ip);
    const double L = OvpMechanicalUtils::lameLambda(E, nu), mu = OvpMechanicalUtils::shearModulus(E, nu);
    const double lnJ = std::log(arma::prod(lam));
    out.set_size(lam.n_elem);
    for (arma::uword a = 0; a < lam.n_elem; ++a)
        out(a) = (2.0 * mu * std::log(lam(a)) + L * lnJ) / lam(a);
}

void OvpMechanicalMaterialHencky::potentialdLambdaSquare(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                         arma::Col<double>& out, const arma::Col<double>& lam) const
{
    arma::vec d(3);
    potentialdLambda(e, coords, ip, d, lam);
    // Chain rule: d lam^2 = 2 lam d lam, so dividing by 2 lam changes the variable to the squared
    // stretch, the eigenvalue of C.
    out = d / (2.0 * lam);
}

// The caller must pass h already sized 3 x 3, since entries are written without resizing. At unit
// stretches the logarithms vanish, leaving (2 mu + L) / 4 on the diagonal and L / 4 elsewhere; the
// factor 4 in materialC turns these into the linear elastic constants.
void OvpMechanicalMaterialHencky::potentiald2LambdaSquare(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                          arma::Mat<double>& h, const arma::Col<double>& lam) const
{
    const double E = elasticModulus(e, coords, ip), nu = poissonRatio(e, coords, ip);
    const double L = OvpMechanicalUtils::lameLambda(E, nu), mu = OvpMechanicalUtils::shearModulus(E, nu);
    const double lnJ = std::log(lam(0) * lam(1) * lam(2));
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            h(a, b) = a == b ? (2.0 * mu + L - 2.0 * L * lnJ - 4.0 * mu * std::log(lam(a))) / (4.0 * std::pow(lam(a), 4))
                             : L / (4.0 * lam(a) * lam(a) * lam(b) * lam(b));
}

void OvpMechanicalMaterialHencky::materialC(const arma::Col<double>& lam, const arma::Mat<double>& V,
                                            const arma::Col<double>& s, const OvElement* e, unsigned int mask,
                                            arma::Mat<double>& D, const arma::Col<double>* coords, int ip) const
{
    const int n = OvpMechanicalUtils::componentCount(mask);
    // Other component counts leave D as the caller passed it.
    if (n != 4 && n != 6)
        return;
    arma::mat::fixed<3, 3> h;
    potentiald2LambdaSquare(e, coords, ip, h, lam);
    arma::vec::fixed<6> m[3];
    for (int a = 0; a < 3; ++a)
        m[a] = voigt(V.col(a) * V.col(a).t());
    arma::mat::fixed<6, 6> K(arma::fill::zeros);
    // This part is the change of the principal stresses with fixed directions: C = 4 d2psi / dC
    // dC, projected on the dyads of the eigenvectors.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            K += 4.0 * h(a, b) * m[a] * m[b].t();
    // This part is the rotation of the principal directions, one term for each pair of axes.
    // Without it the tangent would have no shear stiffness in the principal frame. At unit
    // stretches c is mu and the shear entry of w is 0.5, so 4 c w w^T adds exactly mu.
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& p : pairs) {
        const int a = p[0], b = p[1];
        const arma::vec::fixed<6> w = voigt(0.5 * (V.col(a) * V.col(b).t() + V.col(b) * V.col(a).t()));
        // Equal stretches take the limit of the difference quotient.
        const double c = std::abs(lam(a) - lam(b)) > 1e-8 ? (s(a) - s(b)) / (lam(a) * lam(a) - lam(b) * lam(b))
                                                           : 2.0 * (h(b, b) - h(a, b));
        K += 4.0 * c * w * w.t();
    }
    // K is built with all six components; a plane state takes its leading 4 x 4 block, which the
    // Voigt order makes xx, yy, zz, xy.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            D(i, j) = K(i, j);
}

void OvpMechanicalMaterialHencky::spatialC(const arma::Col<double>& lam, const arma::Mat<double>& V,
                                           const arma::Col<double>& s, const OvElement* e, unsigned int mask,
                                           arma::Mat<double>& D, const arma::Mat<double>& F,
                                           const arma::Col<double>* coords, int ip) const
{
    materialC(lam, V, s, e, mask, D, coords, ip);
    pushForward(D, F);
}

// Returns false so that callers can log and leave in one statement.
bool OvpMechanicalMaterialHencky::invalidDeformation() const
{
    logger().log(ErrorLevel, QStringLiteral("%1: Error, invalid deformation gradient.").arg(typeName()));
    return false;
}

bool OvpMechanicalMaterialHencky::mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                              const OvpMechanicPoint* mp,
                                                              const arma::Col<double>* coords,
                                                              const arma::Col<double>&, unsigned int mask,
                                                              bool) const
{
    const arma::uword n = arma::uword(OvpMechanicalUtils::componentCount(mask));
    const int ip = mp->ip;
    // L divides by 1 - 2 nu in every stress state.
    if (n < 4 || (propertyAc(PoissonRatio) && !(1.0 - 2.0 * poissonRatio(e, coords, ip) > 0.0)))
        return false;
    // A matrix of the right size is not cleared here; materialC overwrites all its n x n entries.
    if (D.n_rows != n || D.n_cols != n)
        D.zeros(n, n);
    // The squared stretches from C: I + 2 E of the stored Green-Lagrange
    // strain, or F^T F in the updated form, whose stored strain is spatial.
    arma::mat::fixed<3, 3> C;
    const bool updated = mp->updatedLD;
    if (updated) {
        // The negated comparison also refuses a determinant that is not a number. A positive one
        // is needed because the stress is later divided by it.
        if (!mp->F || !(arma::det(*mp->F) > 0.0))
            return invalidDeformation();
        C = mp->F->t() * *mp->F;
    } else {
        arma::vec strain(mp->savedAc(OvpMechanicPoint::newStrain)->valueAt(e, ip, coords), n);
        arma::mat T;
        OvpMechanicalUtils::voigtTensorConversion(strain, T, unsigned(n), QStringLiteral("strain"), true);
        C = arma::eye(3, 3) + 2.0 * T;
    }
    arma::vec t;
    arma::mat V;
    // A zero or negative eigenvalue has no real logarithmic stretch. For example, a stored normal
    // strain of -0.6 along a principal axis gives 1 - 1.2 = -0.2 and is refused before the square
    // root.
    if (!arma::eig_sym(t, V, arma::mat(C), "dc") || !(t.min() > 0.0))
        return invalidDeformation();
    const arma::vec lam = arma::sqrt(t);
    arma::vec d;
    potentialdLambdaSquare(e, coords, ip, d, lam);
    // S = 2 d psi / dC. The material is isotropic, so the stress shares the eigenvectors of C and
    // the next step only rotates the principal values back to the global axes.
    const arma::vec S = 2.0 * d;
    arma::mat::fixed<3, 3> stress = V * arma::diagmat(S) * V.t();
    if (updated) {
        const arma::mat& F = *mp->F;
        // Cauchy stress from the second Piola-Kirchhoff stress. S itself stays unchanged, because
        // spatialC needs the material principal stresses and does its own push-forward.
        stress = F * stress * F.t() / arma::det(F);
        spatialC(lam, V, S, e, mask, D, F, coords, ip);
    } else {
        materialC(lam, V, S, e, mask, D, coords, ip);
    }
    OvGaussAccessor* out = mp->savedAc(OvpMechanicPoint::newStress);
    // The buffer covers the whole stored value even when that is longer than n; the components
    // beyond the mask are written as zero.
    arma::vec stored(std::max<arma::uword>(arma::uword(out->info()->size()), n), arma::fill::zeros);
    const arma::vec::fixed<6> v = voigt(stress);
    stored.head(n) = v.head(n);
    return out->setValue(e, ip, stored.memptr());
}

bool OvpMechanicalMaterialHencky::updateDeformationGradient(arma::Mat<double>& F, const OvElement* e,
                                                            const arma::Col<double>* coords, int ip, bool ps) const
{
    // Outside plane stress F(2, 2) is left as it is.
    if (!ps)
        return true;
    const double nu = poissonRatio(e, coords, ip);
    const double area = std::abs(F(0, 0) * F(1, 1) - F(0, 1) * F(1, 0));
    // Setting the out-of-plane stress to zero gives ln F33 = -L / (2 mu + L) ln(area), and that
    // ratio equals nu / (1 - nu). With nu = 0.25 the exponent is -1/3, so an area ratio of 8 gives
    // a thickness stretch of 0.5. With nu = 0.5 the exponent is -1 and the volume is preserved.
    F(2, 2) = std::pow(area, nu / (nu - 1.0));
    return true;
}
