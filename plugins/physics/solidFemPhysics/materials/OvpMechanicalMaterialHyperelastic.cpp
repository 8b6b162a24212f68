/*
 * Applies a constant isotropic elastic matrix to the large-displacement strain, giving a linear
 * law between Green-Lagrange strain and second Piola-Kirchhoff stress. mechanicalConstitutiveModel
 * builds the matrix with materialC, or with spatialC when the point is in updated form with a
 * gradient, and multiplies it by the stored strain. pushForward is the shared step that carries a
 * material tangent to the current configuration. updateDeformationGradient derives the thickness
 * stretch for plane stress, and checkLoadedData bounds the constants that the formulas divide by.
 */
#include "OvpMechanicalMaterialHyperelastic.h"

#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueInfo.h"

#include <armadillo>

#include <algorithm>
#include <cmath>

namespace {

using namespace OvpMechanicalDescription;

QMap<QString, QVariant> mechanicalMaterialHyperelasticDescription()
{
    Common::registerMetaTypes();
    QMap<QString, QVariant> d;
    d.insert(QStringLiteral("properties"),
             QVariant::fromValue(Common::ValueList{
                 value(0, "E", "elastic modulus", "kPa", {shape(2, -2, -2), shape(1, -2), shape(0)}, never()),
                 value(1, "nu", "poisson ratio", "", {shape(0)}, never())}));
    return d;
}

}  // namespace

OvpMechanicalMaterialHyperelastic::OvpMechanicalMaterialHyperelastic(int typeIndex, const QString& typeName,
                                                                     const OvLogCategory& logger)
    : OvpMechanicalMaterial(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMechanicalMaterialHyperelastic::instance(OvSimulationData*, int typeIndex,
                                                                         const QString& typeName,
                                                                         const OvLogCategory& logger)
{
    return new OvpMechanicalMaterialHyperelastic(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMechanicalMaterialHyperelastic::materialMetaDataMap() const
{
    // Built once on the first call and kept until the program ends, so the returned pointer stays
    // valid and the caller must not delete it.
    static const QMap<QString, QVariant> description = mechanicalMaterialHyperelasticDescription();
    return &description;
}

double OvpMechanicalMaterialHyperelastic::scalarProperty(int i, const OvElement* e, const arma::Col<double>* coords,
                                                         int ip) const
{
    OvCellAccessor* ac = propertyAc(i);
    // A property without an accessor reads as 0. A missing nu therefore means no lateral coupling,
    // while a missing E is refused by checkLoadedData.
    return ac ? ac->scalarValueAt(e, coords, ip) : 0.0;
}

double OvpMechanicalMaterialHyperelastic::elasticModulus(const OvElement* e, const arma::Col<double>* coords,
                                                         int ip) const
{
    return scalarProperty(YoungModulus, e, coords, ip);
}

double OvpMechanicalMaterialHyperelastic::poissonRatio(const OvElement* e, const arma::Col<double>* coords,
                                                       int ip) const
{
    return scalarProperty(PoissonRatio, e, coords, ip);
}

// D must already be n x n, since it is filled in place. Counts other than 1, 4 and 6 leave it
// untouched.
void OvpMechanicalMaterialHyperelastic::materialC(const OvElement* e, unsigned int mask, arma::Mat<double>& D,
                                                  const arma::Col<double>* coords, unsigned int ps, int ip) const
{
    const int n = OvpMechanicalUtils::componentCount(mask);
    const double nu = poissonRatio(e, coords, ip), E = elasticModulus(e, coords, ip);
    if (n == 1) {
        D(0, 0) = E;
        return;
    }
    if (n != 4 && n != 6)
        return;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            D(i, j) = 0.0;
    // Plane stress: row and column zz stay zero, so the zz stress comes out as zero whatever the
    // strain. With E = 15 and nu = 0.25, p is 16, the coupling term 4 and the shear term 6. This
    // branch stays finite at nu = 0.5, unlike the one below.
    if (n == 4 && ps) {
        const double p = E / (1.0 - nu * nu);
        D(0, 0) = D(1, 1) = p;
        D(0, 1) = D(1, 0) = p * nu;
        D(3, 3) = (1.0 - nu) * p / 2.0;
        return;
    }
    // Plane strain, axisymmetric and solid states. The divisor 1 - 2 nu vanishes at nu = 0.5,
    // which is why compressible is asked first. With E = 1 and nu = 0.25, k is 1.6, f is 1.2, and
    // g and G are both 0.4. G multiplies the engineering shear strain.
    const double k = E / (1.0 + nu) / (1.0 - 2.0 * nu), f = (1.0 - nu) * k, g = nu * k, G = (1.0 - 2.0 * nu) * k / 2.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            D(i, j) = i == j ? f : g;
    for (int i = 3; i < n; ++i)
        D(i, i) = G;
}

void OvpMechanicalMaterialHyperelastic::spatialC(const OvElement* e, unsigned int mask, arma::Mat<double>& D,
                                                 const arma::Mat<double>& F, const arma::Col<double>* coords,
                                                 unsigned int ps, int ip) const
{
    materialC(e, mask, D, coords, ps, ip);
    pushForward(D, F);
}

// Works in place on a symmetric D of 4 or 6 components and needs a 3 x 3 F with nonzero
// determinant; a bar matrix passes through unchanged. With F = diag(2, 1, 1), J is 2 and T(0, 0)
// is 4, so D(0, 0) grows by 4 * 4 / 2 = 8, while the xy shear entry, with T = 2, grows by 2 * 2 /
// 2 = 2.
void OvpMechanicalMaterialHyperelastic::pushForward(arma::Mat<double>& D, const arma::Mat<double>& F)
{
    const int n = int(D.n_rows);
    if (n != 4 && n != 6)
        return;
    // c_ijkl = F_iI F_jJ F_kK F_lL C_IJKL / J as T D T^T / J, with T(a, p) the
    // sum of F_{a0 I} F_{a1 J} over the index pairs (I, J) of Voigt entry p.
    // The plane states lack the pairs xz and yz.
    const int pairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    double f[3][3], d[6][6], T[6][6], TD[6][6];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            f[i][j] = F(i, j);
    for (int a = 0; a < n; ++a)
        for (int p = 0; p < n; ++p) {
            d[a][p] = D(a, p);
            const int i = pairs[a][0], j = pairs[a][1], I = pairs[p][0], J = pairs[p][1];
            // One Voigt shear entry stands for both IJ and JI, so the swapped product is added.
            // For a normal entry the two are the same term and must count once.
            T[a][p] = f[i][I] * f[j][J] + (I != J ? f[i][J] * f[j][I] : 0.0);
        }
    for (int a = 0; a < n; ++a)
        for (int q = 0; q < n; ++q) {
            double sum = 0.0;
            for (int p = 0; p < n; ++p)
                sum += T[a][p] * d[p][q];
            TD[a][q] = sum;
        }
    // The full determinant includes F(2, 2), so in plane stress the thickness stretch affects the
    // result.
    const double J = arma::det(F);
    // Only the upper triangle is computed and then mirrored, which keeps the result exactly
    // symmetric and relies on the incoming D being symmetric.
    for (int a = 0; a < n; ++a)
        for (int b = a; b < n; ++b) {
            double sum = 0.0;
            for (int q = 0; q < n; ++q)
                sum += TD[a][q] * T[b][q];
            D(a, b) = D(b, a) = sum / J;
        }
}

// Tells whether the elastic matrix can be formed without dividing by zero. Plane stress and bars
// never use 1 - 2 nu, and an absent ratio reads as 0, so these pass at once. Otherwise nu = 0.5,
// which checkLoadedData accepts, is refused here.
bool OvpMechanicalMaterialHyperelastic::compressible(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                     unsigned int mask, bool ps) const
{
    return ps || OvpMechanicalUtils::componentCount(mask) < 4 || !propertyAc(PoissonRatio) ||
           1.0 - 2.0 * poissonRatio(e, coords, ip) > 0.0;
}

bool OvpMechanicalMaterialHyperelastic::mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                                    const OvpMechanicPoint* mp,
                                                                    const arma::Col<double>* coords,
                                                                    const arma::Col<double>&, unsigned int mask,
                                                                    bool ps) const
{
    const arma::uword n = arma::uword(OvpMechanicalUtils::componentCount(mask));
    const int ip = mp->ip;
    if (!compressible(e, coords, ip, mask, ps))
        return false;
    if (D.n_rows != n || D.n_cols != n)
        D.zeros(n, n);
    // The matrix must match the configuration of the stored strain: the push-forward is used when
    // that strain is spatial, and the product below is then the Cauchy stress.
    if (mp->updatedLD && mp->F)
        spatialC(e, mask, D, *mp->F, coords, ps, ip);
    else
        materialC(e, mask, D, coords, ps, ip);
    const arma::vec strain(mp->savedAc(OvpMechanicPoint::newStrain)->valueAt(e, ip, coords), n);
    OvGaussAccessor* out = mp->savedAc(OvpMechanicPoint::newStress);
    // The stored value may hold more components than the mask (bars).
    arma::vec stored(std::max<arma::uword>(arma::uword(out->info()->size()), n), arma::fill::zeros);
    stored.head(n) = D * strain;
    return out->setValue(e, ip, stored.memptr());
}

bool OvpMechanicalMaterialHyperelastic::updateDeformationGradient(arma::Mat<double>& F, const OvElement* e,
                                                                  const arma::Col<double>* coords, int ip,
                                                                  bool ps) const
{
    if (!ps)
        return true;
    // t is the trace of the in-plane part of F^T F, equal to 2 when undeformed.
    const double t = F(0, 0) * F(0, 0) + F(1, 0) * F(1, 0) + F(0, 1) * F(0, 1) + F(1, 1) * F(1, 1);
    const double nu = poissonRatio(e, coords, ip);
    // Square of the thickness stretch, from E33 = -nu / (1 - nu) (E11 + E22) and F33^2 = 1 + 2
    // E33. With nu = 0.25, t = 2 gives 1 and t = 2.75 gives 0.75. From t = 5 upwards q is no
    // longer positive, so no real thickness exists and the update fails, leaving F unchanged.
    const double q = (1.0 - nu * (t - 1.0)) / (1.0 - nu);
    if (!(q > 0.0)) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error, thickness has become negative").arg(typeName()));
        return false;
    }
    F(2, 2) = std::sqrt(q);
    return true;
}

bool OvpMechanicalMaterialHyperelastic::checkLoadedData(const OvElement* e) const
{
    if (!propertyAc(YoungModulus)) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error missing elastic constants (E and nu).").arg(typeName()));
        return false;
    }
    // The constants are sampled once, at point 0 without coordinates, so this test does not cover
    // variation inside the element.
    const double E = elasticModulus(e, nullptr, 0), nu = poissonRatio(e, nullptr, 0);
    // A value that is not a number fails the comparisons: refused too.
    if (!(E > 0.0) || std::isinf(E)) {
        logger().log(ErrorLevel,
                     QStringLiteral("%1: Error Young modulus property data. Negative value").arg(typeName()));
        return false;
    }
    // Both limits are accepted. The upper one is usable only where compressible lets it through,
    // in plane stress and bars.
    if (!(nu >= 0.0 && nu <= 0.5)) {
        logger().log(ErrorLevel,
                     QStringLiteral("%1: Error Poisson's coeficient, value higher than 0.5 o lower than 0.0")
                         .arg(typeName()));
        return false;
    }
    return true;
}
