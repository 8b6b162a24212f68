/*
 * Evaluates linear elasticity in incremental form: the stress at the start of the step, plus
 * stiffness times strain increment, plus the residual stress. stiffness and flexibility both ask
 * isotropicConstants whether E and nu or the matrix De describe the element, so the two agree on
 * the source. Objects hold no point state; strains and stresses pass through the accessors of the
 * material point. checkLoadedData has to pass first, because evaluation itself tests little more
 * than 1 - 2 nu.
 */
#include "OvpMechanicalMaterialElastic.h"

#include "OvpGaussVector.h"
#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvCRMatrix.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "mechanics/OvpMechanicalDescription.h"

#include <armadillo>

#include <cmath>

namespace {

using namespace OvpMechanicalDescription;

QMap<QString, QVariant> mechanicalMaterialElasticDescription()
{
    Common::registerMetaTypes();
    QMap<QString, QVariant> d;
    d.insert(QStringLiteral("properties"),
             QVariant::fromValue(Common::ValueList{value(0, "E", "elastic modulus", "kPa", {shape(0)}, never()),
                                                   value(1, "nu", "poisson ratio", "", {shape(0)}, never()),
                                                   value(2, "De", "Stress strain matrix", "", {shape(2, -3, -3)},
                                                         never()),
                                                   value(3, "K0", "K0 value", "", {shape(1, 2)}, never())}));
    return d;
}

}  // namespace

OvpMechanicalMaterialElastic::OvpMechanicalMaterialElastic(int typeIndex, const QString& typeName,
                                                           const OvLogCategory& logger)
    : OvpMechanicalMaterial(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMechanicalMaterialElastic::instance(OvSimulationData*, int typeIndex,
                                                                    const QString& typeName,
                                                                    const OvLogCategory& logger)
{
    return new OvpMechanicalMaterialElastic(typeIndex, typeName, logger);
}

// The map is built on the first call and lives until the program ends, so the returned pointer
// stays valid and a derived material can copy and extend the map.
const QMap<QString, QVariant>* OvpMechanicalMaterialElastic::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description = mechanicalMaterialElasticDescription();
    return &description;
}

// An unbound property gives fallback, which is 0 unless the caller says otherwise.
// isotropicConstants relies on this 0 to recognise absent constants.
double OvpMechanicalMaterialElastic::scalarProperty(int i, const OvElement* e, const arma::Col<double>* coords,
                                                    int ip, double fallback) const
{
    OvCellAccessor* ac = propertyAc(i);
    return ac ? ac->scalarValueAt(e, coords, ip) : fallback;
}

double OvpMechanicalMaterialElastic::elasticModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return scalarProperty(YoungModulus, e, coords, ip);
}

double OvpMechanicalMaterialElastic::poissonRatio(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return scalarProperty(PoissonRatio, e, coords, ip);
}

// Like the shear and Lame moduli below, this goes through the virtual readers of E and nu, so
// overriding a reader changes it too. De is not consulted.
double OvpMechanicalMaterialElastic::bulkModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return OvpMechanicalUtils::bulkModulus(elasticModulus(e, coords, ip), poissonRatio(e, coords, ip));
}

double OvpMechanicalMaterialElastic::shearModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return OvpMechanicalUtils::shearModulus(elasticModulus(e, coords, ip), poissonRatio(e, coords, ip));
}

double OvpMechanicalMaterialElastic::lameModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return OvpMechanicalUtils::lameLambda(elasticModulus(e, coords, ip), poissonRatio(e, coords, ip));
}

// The loop length comes from D, so the caller must size D to n x n first; an empty D would stay
// empty.
void OvpMechanicalMaterialElastic::fillFromDe(const OvElement* e, arma::Mat<double>& D,
                                              const arma::Col<double>* coords, int ip) const
{
    OvCellAccessor* ac = propertyAc(StressStrainMatrix);
    OvCRMatrix de;
    ac->matrixValueAt(e, coords, de, ip);
    // Column-major, as many values as D holds.
    for (arma::uword i = 0; i < D.n_elem; ++i)
        D(i) = de(i);
}

// With E = 0, nu = 0 and De bound the result is false. With De unbound it is true even for two
// zeros, so fillFromDe is not reached without its accessor.
bool OvpMechanicalMaterialElastic::isotropicConstants(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                      double& E, double& nu) const
{
    nu = poissonRatio(e, coords, ip);
    E = elasticModulus(e, coords, ip);
    // De only when neither constant was given.
    return E != 0.0 || nu != 0.0 || !propertyAc(StressStrainMatrix);
}

void OvpMechanicalMaterialElastic::stiffness(const OvElement* e, unsigned int mask, arma::Mat<double>& D,
                                             const arma::Col<double>* coords, unsigned int ps, int ip) const
{
    double E, nu;
    if (isotropicConstants(e, coords, ip, E, nu))
        OvpMechanicalUtils::elasticStiffness(D, E, nu, mask, ps != 0);
    else
        fillFromDe(e, D, coords, ip);
}

// For De, Ce first serves as the buffer that receives the matrix, so it must arrive sized n x n;
// its pseudo-inverse, defined for a singular De as well, then replaces it.
void OvpMechanicalMaterialElastic::flexibility(const OvElement* e, unsigned int mask, arma::Mat<double>& Ce,
                                               const arma::Col<double>* coords, unsigned int ps, int ip) const
{
    double E, nu;
    if (isotropicConstants(e, coords, ip, E, nu)) {
        OvpMechanicalUtils::elasticCompliance(Ce, E, nu, mask, ps != 0);
    } else {
        fillFromDe(e, Ce, coords, ip);
        Ce = OvpMechanicalUtils::pseudoInverse(Ce);
    }
}

void OvpMechanicalMaterialElastic::tangentModulus(const OvElement* e, arma::Mat<double>& D,
                                                  const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                                                  unsigned int mask, unsigned int ps) const
{
    const arma::uword n = OvpMechanicalUtils::componentCount(mask);
    if (D.n_rows != n || D.n_cols != n)
        D.zeros(n, n);
    stiffness(e, mask, D, coords, ps, mp->ip);
}

// nu = 0.5 gives 1 - 1 = 0 and is refused, nu = 0.49 gives 0.02 and passes. Plane stress, masks
// with fewer than four components and elements without nu pass untested.
bool OvpMechanicalMaterialElastic::compressible(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                unsigned int mask, bool ps) const
{
    // Plane strain, axisymmetry and 3D divide by 1 - 2 nu.
    return ps || OvpMechanicalUtils::componentCount(mask) < 4 || !propertyAc(PoissonRatio) ||
           1.0 - 2.0 * poissonRatio(e, coords, ip) > 0.0;
}

// An unusable nu is refused before anything is written. The old stress and strain are only read,
// so repeating the call within a step with the same new strain gives the same stress.
bool OvpMechanicalMaterialElastic::mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                               const OvpMechanicPoint* mp,
                                                               const arma::Col<double>* coords,
                                                               const arma::Col<double>&, unsigned int mask,
                                                               bool ps) const
{
    const int n = OvpMechanicalUtils::componentCount(mask);
    if (!compressible(e, coords, mp->ip, mask, ps))
        return false;
    const int ip = mp->ip;
    // Copies n components out of the accessor. savedAc returns null for an unbound value, so the
    // four values read below must be bound.
    auto read = [&](int code) {
        return arma::vec(mp->savedAc(code)->valueAt(e, ip, coords), n);
    };
    const arma::vec eps0 = read(OvpMechanicPoint::oldStrain);
    const arma::vec eps = read(OvpMechanicPoint::newStrain);
    const arma::vec sig0 = read(OvpMechanicPoint::oldStress);
    const arma::vec sigR = read(OvpMechanicPoint::residualStress);
    stiffness(e, mask, D, coords, ps, ip);
    arma::vec sig = sig0 + D * (eps - eps0) + sigR;
    // The rule acts on the finished stress, so it replaces the horizontal components whatever the
    // increment and residual gave; shear stresses and D keep their elastic values. In 2D, k0 =
    // (0.5, 0.6) with sig(1) = -100 gives sig(0) = -50 and sig(2) = -60.
    if (propertyAc(K0) && mp->enabledK0) {
        arma::vec k0;
        vectorPropertyValue(e, propertyAc(K0), k0, coords, -1);
        // The vertical is the last coordinate: yy in 2D, zz in 3D; the other
        // normal components follow it.
        if (n == 6) {
            sig(0) = k0(0) * sig(2);
            sig(1) = k0(1) * sig(2);
        } else {
            sig(0) = k0(0) * sig(1);
            sig(2) = k0(1) * sig(1);
        }
    }
    // The stored value may hold more components than the mask (bars).
    return OvpGaussVector::writeVector(mp->savedAc(OvpMechanicPoint::newStress), e, ip, sig);
}

bool OvpMechanicalMaterialElastic::checkLoadedData(const OvElement* e) const
{
    const bool hasE = propertyAc(YoungModulus), hasNu = propertyAc(PoissonRatio);
    const bool hasDe = propertyAc(StressStrainMatrix);
    if (!hasDe && hasNu && !hasE)
        return youngModulusError("Missing value", 0.0);
    if (!(hasE && hasNu) && !hasDe) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error missing elastic constants (E and nu, or De).").arg(typeName()));
        return false;
    }
    const double E = elasticModulus(e, nullptr, 0);
    const double nu = poissonRatio(e, nullptr, 0);
    // Both constants 0 with De given: the matrix is the material.
    if (hasDe && E == 0.0 && nu == 0.0)
        return true;
    if (hasE) {
        // Each mistake its own words: a NaN or an infinity is no negative value.
        if (std::isnan(E) || std::isinf(E))
            return youngModulusError("The value %2 is not a finite number", E);
        if (E == 0.0)
            return youngModulusError("Missing or zero value", E);
        if (E < 0.0)
            return youngModulusError("Negative value", E);
    }
    // The negated form also refuses a NaN, for which both comparisons are false. nu = 0.5 passes
    // here because plane stress can use it; compressible turns it down where the stiffness divides
    // by 1 - 2 nu.
    if (!(nu >= 0.0 && nu <= 0.5)) {
        logger().log(ErrorLevel,
                     QStringLiteral("%1: Error Poisson's coeficient, value higher than 0.5 o lower than 0.0")
                         .arg(typeName()));
        return false;
    }
    return true;
}

bool OvpMechanicalMaterialElastic::youngModulusError(const char* what, double E) const
{
    QString text = QStringLiteral("%1: Error Young modulus property data. ") + QString::fromLatin1(what);
    text = text.arg(typeName());
    // QString::arg fills the lowest numbered marker, so the type name must go in before E. The
    // test avoids an arg call with no marker left, which Qt warns about.
    if (text.contains(QLatin1String("%2")))
        text = text.arg(E);
    logger().log(ErrorLevel, text);
    return false;
}

void OvpMechanicalMaterialElastic::spatialc(const arma::Mat<double>& M, const arma::Mat<double>& F,
                                            arma::Mat<double>& c, int dim) const
{
    c.zeros();
    // Voigt position of a tensor index pair (smaller index first); -1: none.
    const int pos2[3][3] = {{0, 3, -1}, {3, 1, -1}, {-1, -1, 2}};
    const int pos3[3][3] = {{0, 3, 4}, {3, 1, 5}, {4, 5, 2}};
    const int n = dim == 2 ? 4 : (dim == 3 ? 6 : 0);
    const int pairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    auto v = [&](int i, int j) { return dim == 2 ? pos2[i][j] : pos3[i][j]; };
    for (int a = 0; a < n; ++a) {
        for (int b = a; b < n; ++b) {
            double sum = 0.0;
            for (int I = 0; I < 3; ++I)
                for (int J = 0; J < 3; ++J) {
                    const int p = v(I, J);
                    // In 2D the out-of-plane shear pairs have no Voigt position and drop out. For
                    // the others both orders, such as (0, 1) and (1, 0), are visited, so shear
                    // entries of M need no factor 2.
                    if (p < 0)
                        continue;
                    for (int K = 0; K < 3; ++K)
                        for (int L = 0; L < 3; ++L) {
                            const int q = v(K, L);
                            if (q >= 0)
                                sum += F(pairs[a][0], I) * F(pairs[a][1], J) * F(pairs[b][0], K) *
                                       F(pairs[b][1], L) * M(p, q);
                        }
                }
            c(a, b) = c(b, a) = sum;
        }
    }
    c /= arma::det(F);
}
