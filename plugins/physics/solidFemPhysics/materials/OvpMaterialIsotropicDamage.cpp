/*
 * Scales an elastic stress by one minus a scalar damage that depends on the largest equivalent
 * strain reached so far. At each point the update adds the geostatic strain to the total strain,
 * lets the criterion raise the internal variable, lets the law turn that into damage and its
 * slope, and then forms the stress and the tangent. Old values are read and current ones written,
 * so a repeated call starts from the same state. The initial conditions must run first: they set
 * the internal variable to the threshold, by which the laws divide, and derive the geostatic
 * strain. The load check ties the required properties to the chosen criterion and law.
 */
#include "OvpMaterialIsotropicDamage.h"

#include "OvpGaussVector.h"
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
using OvpMechanicalUtils::componentCount;
using OvpMechanicalUtils::SmallMatrix;

QMap<QString, QVariant> materialIsotropicDamageDescription(const QMap<QString, QVariant>& elastic)
{
    QMap<QString, QVariant> d = elastic;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    // The last five are marked never() since each is needed by some choices only; checkLoadedData
    // demands the ones that the selected criterion and law read.
    properties << value(4, "DAMCRT", "Damage criterion", "", {shape(0)}, always())
               << value(5, "DAMLAW", "Damage law", "", {shape(0)}, always())
               << value(6, "R0", "Damage threshold", "", {shape(0)}, always())
               << value(7, "Rmax", "Maximum admissible internal variable", "", {shape(0)}, never())
               << value(8, "A", "Exponential or polynomial parameter A", "", {shape(0)}, never())
               << value(9, "B", "Exponential or polynomial parameter B", "", {shape(0)}, never())
               << value(10, "Gf", "Fracture energy", "kN/m", {shape(0)}, never())
               << value(11, "Kappa",
                        "Ratio between the uniaxial compressive strength and the uniaxial tensile strength", "",
                        {shape(0)}, never());
    d.insert("properties", QVariant::fromValue(properties));
    d.insert("gaussAttributes",
             QVariant::fromValue(Common::ValueList{
                 value(0, "Sdv", "Scalar damage variable", "", {shape(0, -1, -1, false, 2)}, always()),
                 stateReference(1, 0),
                 value(2, "Isv", "Internal state variable", "", {shape(0, -1, -1, false, 2)}, always()),
                 stateReference(3, 2),
                 value(4, "Eo", "Geostatic strain", "",
                       {Common::named(shape(1, -3, -1, false, 2, "12.4f"), strainComponents())}, always())}));
    // The old damage, the old internal variable and the geostatic strain are what the update reads
    // back, so a restart needs all three.
    d.insert("savedGaussAttributes", QVariant::fromValue(Common::IntList{1, 3, 4}));
    d.insert("savedGaussAttributesPrefix", QStringLiteral("FEM_MEC"));
    // The law's element-size limit: the solid checks every element.
    d.insert("checkEveryElement", true);
    return d;
}

// The upper bound leaves a remainder of 1e-10 of the elastic stiffness, so a fully damaged point
// does not lose its stiffness entirely.
double clampDamage(double x) { return std::min(0.9999999999, std::max(0.0, x)); }

// The six Voigt entries of a masked vector, 0 where absent.
void expand(const arma::vec& v, unsigned int mask, double out[6])
{
    // k moves on only at a set bit. With bits 0 to 3 set, the four entries of v go to out[0] to
    // out[3], and out[4] and out[5] become 0.
    int k = 0;
    for (int b = 0; b < 6; ++b)
        out[b] = mask & (1u << b) ? v(k++) : 0.0;
}

const char* const kInvalidCriterion = "MaterialIsotropicDamage: Invalid Damage Criterion";
const char* const kInvalidLaw = "MaterialIsotropicDamage: Invalid Damage law";

}  // namespace

OvpMaterialIsotropicDamage::OvpMaterialIsotropicDamage(int typeIndex, const QString& typeName,
                                                       const OvLogCategory& logger)
    : OvpMechanicalMaterialElastic(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialIsotropicDamage::instance(OvSimulationData*, int typeIndex,
                                                                  const QString& typeName,
                                                                  const OvLogCategory& logger)
{
    return new OvpMaterialIsotropicDamage(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialIsotropicDamage::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        materialIsotropicDamageDescription(*OvpMechanicalMaterialElastic::materialMetaDataMap());
    return &description;
}

// An absent property reads as criterion 0. The cast truncates, which does no harm after
// checkLoadedData, where only exactly 0, 1 or 2 passes.
int OvpMaterialIsotropicDamage::damageCriterion(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(Criterion) ? int(scalarProperty(Criterion, e, coords, ip)) : 0;
}

int OvpMaterialIsotropicDamage::damageLaw(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(Law) ? int(scalarProperty(Law, e, coords, ip)) : 0;
}

double OvpMaterialIsotropicDamage::damageThreshold(const OvElement* e, const arma::vec* coords, int ip) const
{
    return scalarProperty(Threshold, e, coords, ip);
}

double OvpMaterialIsotropicDamage::maximumInternalVariable(const OvElement* e, const arma::vec* coords,
                                                           int ip) const
{
    return scalarProperty(MaxInternalVariable, e, coords, ip);
}

double OvpMaterialIsotropicDamage::parameterA(const OvElement* e, const arma::vec* coords, int ip) const
{
    return scalarProperty(ParameterA, e, coords, ip);
}

double OvpMaterialIsotropicDamage::parameterB(const OvElement* e, const arma::vec* coords, int ip) const
{
    return scalarProperty(ParameterB, e, coords, ip);
}

double OvpMaterialIsotropicDamage::fractureEnergy(const OvElement* e, const arma::vec* coords, int ip) const
{
    return scalarProperty(FractureEnergy, e, coords, ip);
}

double OvpMaterialIsotropicDamage::ratioCompressiveTensile(const OvElement* e, const arma::vec* coords,
                                                           int ip) const
{
    return scalarProperty(CompressiveTensileRatio, e, coords, ip);
}

// Halves the shear entries in place: an engineering shear of 0.002 becomes the tensor component
// 0.001. Entry 3 is touched for every mask, so v needs at least four entries.
bool OvpMaterialIsotropicDamage::engineeringToCauchyShearStrain(unsigned int mask, arma::vec& v) const
{
    v(3) *= 0.5;
    if (componentCount(mask) == 6) {
        v(4) *= 0.5;
        v(5) *= 0.5;
    }
    return true;
}

// Dyadic product of v with itself in the order xx, yy, zz, xy, xz, yz. The shear entries are not
// doubled: for a unit eigenvector the result is then the derivative of the eigenvalue with respect
// to strains that hold engineering shear. The output must already have its size.
bool OvpMaterialIsotropicDamage::tensorialProduct(bool, unsigned int mask, arma::vec v, arma::vec& out) const
{
    out(0) = v(0) * v(0);
    out(1) = v(1) * v(1);
    out(2) = v(2) * v(2);
    out(3) = v(0) * v(1);
    if (componentCount(mask) == 6) {
        out(4) = v(0) * v(2);
        out(5) = v(1) * v(2);
    }
    return true;
}

double OvpMaterialIsotropicDamage::characteristicLength(const OvElement* e, OvValueAccessor* nodeAc,
                                                        bool correct) const
{
    return OvpMechanicalUtils::characteristicLength(e, nodeAc, correct);
}

// Computes an equivalent strain and its derivative by the strain vector. kappa is both input and
// output: it arrives with the old value and leaves as the larger of the two. dKappa is filled even
// when kappa does not rise, so the caller has to decide whether it applies.
bool OvpMaterialIsotropicDamage::damageCriterion(const OvElement* e, const OvpMechanicPoint* mp,
                                                 const arma::vec* coords, unsigned int mask, arma::vec strain,
                                                 double& kappa, arma::vec& dKappa, unsigned int ps) const
{
    const int ip = mp->ip;
    const int code = damageCriterion(e, coords, ip);
    if (code < 0 || code > 2) {
        logger().log(ErrorLevel, QString::fromLatin1(kInvalidCriterion));
        return true;
    }
    const arma::uword n = strain.n_elem;
    const double nu = poissonRatio(e, coords, ip);
    arma::vec hat = strain;
    // In plane stress the zz strain follows from a zero zz stress. With nu = 0.25 and xx + yy =
    // 0.003 it is -0.001. Criterion 0 does not use this vector, as its plane stress stiffness
    // already accounts for the condition.
    if (ps && n > 2)
        hat(2) = nu / (nu - 1.0) * (strain(0) + strain(1));
    arma::vec deriv(n, arma::fill::zeros);
    double eq = 0.0;
    if (code == 0) {
        const double E = elasticModulus(e, coords, ip);
        SmallMatrix De(n);
        stiffness(e, mask, De.m, coords, ps, ip);
        const arma::vec s = De.m * strain;
        // Energy norm, scaled so that a uniaxial stress state gives the axial strain: 0.001
        // returns 0.001, in tension and compression alike. The derivative stays zero at zero
        // strain, where the quotient would be 0 / 0.
        eq = std::sqrt(std::max(0.0, arma::dot(strain, s) / E));
        if (eq > 0.0)
            deriv = s / (E * eq);
    } else if (code == 1) {
        // Modified von Mises measure, in which k makes compression less harmful than tension. For
        // uniaxial stress with k = 10, an axial strain of 0.001 returns 0.001 in tension but only
        // 0.0001 in compression.
        const double k = ratioCompressiveTensile(e, coords, ip);
        if (n >= 4)
            engineeringToCauchyShearStrain(mask, hat);
        const double I1 = OvpMechanicalUtils::firstInvariant(hat, mask);
        // The floor keeps R above zero, by which both derivatives below divide. At zero strain
        // with k = 10 and nu = 0.2 it leaves an equivalent strain of about 4.6e-9, far below a
        // usual threshold.
        const double J2 = std::max(1e-16, OvpMechanicalUtils::secondDeviatoricInvariant(hat, mask));
        const double c = 1.0 - 2.0 * nu, p = 1.0 + nu;
        const double R = std::sqrt(I1 * I1 * (k - 1) * (k - 1) / (c * c) + 12.0 * k * J2 / (p * p));
        eq = (k - 1) / (2 * k * c) * I1 + R / (2 * k);
        // a and b are the derivatives of the equivalent strain with respect to I1 and J2.
        const double a = (k - 1) * (k - 1) * I1 / (2 * k * c * c * R) + (k - 1) / (2 * k * c);
        const double b = 3.0 / (p * p * R);
        arma::vec dI1(n), dJ2(n), M(n);
        OvpMechanicalUtils::firstInvariantGradient(hat, mask, dI1);
        OvpMechanicalUtils::secondDeviatoricInvariantGradient(hat, mask, dJ2);
        // The invariants were taken from halved shear strains while the caller differentiates by
        // the engineering ones, so the chain rule brings a factor 0.5 on each shear entry.
        const double halves[6] = {1, 1, 1, 0.5, 0.5, 0.5};
        OvpMechanicalUtils::maskedVectorFromTable(halves, M, mask, 1.0);
        deriv = M % (a * dI1 + b * dJ2);
    } else {
        double f[6];
        expand(hat, mask, f);
        // Shear is halved here because eigenvalues need the true tensor. Positions 3, 4 and 5 are
        // xy, xz and yz, the order that tensorialProduct also uses.
        arma::mat::fixed<3, 3> T = {{f[0], 0.5 * f[3], 0.5 * f[4]},
                                    {0.5 * f[3], f[1], 0.5 * f[5]},
                                    {0.5 * f[4], 0.5 * f[5], f[2]}};
        arma::vec::fixed<3> lambda;
        arma::mat::fixed<3, 3> V;
        arma::eig_sym(lambda, V, T, "dc");
        // Only tensile principal strains count: 0.004, 0.003 and -0.002 give 0.005. If none is
        // positive, the result and its derivative are zero.
        for (int i = 0; i < 3; ++i)
            eq += OvpMechanicalUtils::macaulay(lambda(i)) * OvpMechanicalUtils::macaulay(lambda(i));
        eq = std::sqrt(eq);
        if (eq > 0.0) {
            // The derivative is the sum of n n^T over the tensile directions, weighted by strain
            // over eq. It is built with all six components, since a principal direction may have
            // any of them, and then reduced to those in the mask.
            arma::vec full(6, arma::fill::zeros), product(6);
            for (int i = 0; i < 3; ++i) {
                const double w = OvpMechanicalUtils::macaulay(lambda(i)) / eq;
                if (w == 0.0)
                    continue;
                tensorialProduct(false, 63u, V.col(i), product);
                full += w * product;
            }
            int j = 0;
            for (int b = 0; b < 6; ++b)
                if (mask & (1u << b))
                    deriv(j++) = full(b);
        }
    }
    // Damage cannot heal: a smaller equivalent strain leaves the history value as it is.
    if (eq > kappa)
        kappa = eq;
    dKappa = deriv;
    return true;
}

// Turns kappa into damage D and its slope dD by kappa. Each of the five laws gives D = 0 at kappa
// = k0, so damage sets in without a jump. They count on kappa being at least k0, which the initial
// conditions and the rising history ensure.
bool OvpMaterialIsotropicDamage::damageLaw(const OvElement* e, const arma::vec* coords, const OvpMechanicPoint* mp,
                                           unsigned int, arma::vec, double kappa, arma::vec, double& D,
                                           double& dD) const
{
    const int ip = mp->ip;
    const double k0 = damageThreshold(e, coords, ip);
    switch (damageLaw(e, coords, ip)) {
    case 0: {
        // Linear softening to zero stress at ku. Gf is the area under the falling branch times the
        // element length: Gf = 0.1, E = 2e7, k0 = 1e-4 and a length of 0.1 give ku = 0.0011. At
        // kappa = 0.0002 the damage is then 1.1 * 0.5 = 0.55. A zero Gf selects the given maximum
        // instead.
        const double Gf = fractureEnergy(e, coords, ip);
        const double ku = Gf == 0.0 ? maximumInternalVariable(e, coords, ip)
                                    : 2.0 * Gf / (elasticModulus(e, coords, ip) * k0 *
                                                  characteristicLength(e, nodeAc(), true)) +
                                          k0;
        D = clampDamage(ku / (ku - k0) * (1.0 - k0 / kappa));
        // Beyond ku the damage sits at its upper bound and no longer changes, so the slope must be
        // zero.
        dD = ku > kappa ? ku * k0 / ((ku - k0) * kappa * kappa) : 0.0;
        break;
    }
    case 1: {
        // The stress decays towards a plateau of 1 - A times the peak: A = 0.8 leaves 20 percent.
        // B sets how quickly it gets there.
        const double A = parameterA(e, coords, ip), B = parameterB(e, coords, ip);
        const double g = std::exp(-B * (kappa - k0));
        D = clampDamage(1.0 - (1.0 - A) * k0 / kappa - A * g);
        dD = (1.0 - A) * k0 / (kappa * kappa) + A * B * g;
        break;
    }
    case 2: {
        const double A = parameterA(e, coords, ip), B = parameterB(e, coords, ip);
        // q grows from 1 at the threshold. With A = 0, B = 1000 and x = 0.001, q is 2 and half of
        // the stiffness is lost.
        const double x = kappa - k0, q = 1.0 + B * x + A * x * x;
        D = clampDamage(1.0 - 1.0 / q);
        dD = (2.0 * A * x + B) / (q * q);
        break;
    }
    case 3: {
        // The decay rate grows with the element length, so that the energy released after the peak
        // stays Gf per unit of crack area whatever the mesh size.
        const double beta = k0 * elasticModulus(e, coords, ip) * characteristicLength(e, nodeAc(), true) /
                            fractureEnergy(e, coords, ip);
        const double g = std::exp(-beta * (kappa - k0));
        D = clampDamage(1.0 - k0 / kappa * g);
        dD = (1.0 / kappa + beta) * (k0 / kappa) * g;
        break;
    }
    case 4: {
        const double E = elasticModulus(e, coords, ip), ft = k0 * E;
        const double h = characteristicLength(e, nodeAc(), false);
        // Here the elastic energy up to the peak counts towards Gf, hence the 0.5, and the rate
        // refers to kappa / k0. With Gf = 0.1, E = 2e7, ft = 2000 and h = 0.1 the denominator is 5
        // - 0.5 = 4.5 and beta about 0.222. An element too large for Gf makes it negative, and
        // beta is then held at 0.
        const double beta = std::max(0.0, 1.0 / (fractureEnergy(e, coords, ip) * E / (ft * ft * h) - 0.5));
        const double g = std::exp(-beta * (kappa / k0 - 1.0));
        D = 1.0 - k0 / kappa * g;
        dD = g * k0 / (kappa * kappa) + g * beta / kappa;
        break;
    }
    default:
        logger().log(ErrorLevel, QString::fromLatin1(kInvalidLaw));
    }
    return true;
}

bool OvpMaterialIsotropicDamage::mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                             const OvpMechanicPoint* mp, const arma::vec* coords,
                                                             const arma::vec&, unsigned int mask, bool ps) const
{
    const int ip = mp->ip;
    // Criterion 1 divides by 1 - 2 nu in plane stress too.
    if (!compressible(e, coords, ip, mask, ps) ||
        (damageCriterion(e, coords, ip) == 1 && !(1.0 - 2.0 * poissonRatio(e, coords, ip) > 0.0)))
        return false;
    const arma::uword n = componentCount(mask);
    double damage = gaussAttrAc(OldDamage)->scalarValueAt(e, ip, coords);
    const double kappaOld = gaussAttrAc(OldInternalVariable)->scalarValueAt(e, ip, coords);
    double kappa = kappaOld;
    // The geostatic strain is added so that the in-situ stress is reproduced at zero displacement
    // and also counts in the damage criterion.
    const arma::vec strain = arma::vec(mp->savedAc(OvpMechanicPoint::newStrain)->valueAt(e, ip, coords), n) +
                             arma::vec(gaussAttrAc(GeostaticStrain)->valueAt(e, ip, coords), n);
    SmallMatrix De(n);
    stiffness(e, mask, De.m, coords, ps, ip);
    const arma::vec effective = De.m * strain;
    arma::vec dKappa(n, arma::fill::zeros);
    double dD = 0.0;
    // The order matters: the criterion raises kappa in place, and the law reads the raised value.
    damageCriterion(e, mp, coords, mask, strain, kappa, dKappa, ps);
    damageLaw(e, coords, mp, mask, strain, kappa, effective, damage, dD);
    // Total and not incremental: unloading at constant damage runs straight back to zero strain,
    // with no permanent strain.
    const arma::vec stress = (1.0 - damage) * effective;

    // The tangent needs the full stiffness because the zz direction is condensed out further down,
    // after the damage term has been added. This must come after the effective stress, which uses
    // the plane stress matrix.
    if (ps)
        stiffness(e, mask, De.m, coords, 0, ip);
    if (D.n_rows != n || D.n_cols != n)
        D.set_size(n, n);
    // This secant part is the whole tangent while unloading or reloading below the old maximum.
    // When kappa grows, the change of damage takes away the product of effective stress and damage
    // gradient, which in general makes the matrix unsymmetric.
    D = (1.0 - damage) * De.m;
    // Loops: an n x n temporary would be a heap block per call.
    if (kappa - kappaOld > 0.0)
        for (arma::uword i = 0; i < n; ++i)
            for (arma::uword j = 0; j < n; ++j)
                D(i, j) -= dD * effective(i) * dKappa(j);
    // Eliminates zz by requiring its stress increment to vanish. With no damage and nu = 0.25 the
    // xx entry goes from 1.2 E to 1.2 E - 0.4 * 0.4 / 1.2 E = 1.067 E, the plane stress value.
    if (ps && n == 4) {
        const arma::uword keep[3] = {0, 1, 3};
        const double d = D(2, 2);
        double A[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                A[i][j] = D(keep[i], keep[j]) - D(keep[i], 2) * D(2, keep[j]) / d;
        // The reduced entries are held in A because they are computed from the matrix cleared
        // here. The 1 on the zz diagonal keeps the matrix invertible although that row carries
        // nothing.
        D.zeros();
        D(2, 2) = 1.0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                D(keep[i], keep[j]) = A[i][j];
    }

    // Stops at the first write that fails, so damage and internal variable are stored only after
    // the stress has been.
    return OvpGaussVector::writeVector(mp->savedAc(OvpMechanicPoint::newStress), e, ip, stress) &&
           gaussAttrAc(Damage)->setValue(e, ip, &damage) &&
           gaussAttrAc(InternalVariable)->setValue(e, ip, &kappa);
}

bool OvpMaterialIsotropicDamage::setInitialConditions(const OvElement* e, OvpMechanicPoint* mp,
                                                      const arma::vec* coords, unsigned int mask) const
{
    const int ip = mp->ip;
    // A positive value, such as one brought back by a restart, is kept; otherwise the history
    // begins at the threshold.
    double kappa = gaussAttrAc(OldInternalVariable)->scalarValueAt(e, ip, coords);
    if (kappa <= 0.0)
        kappa = damageThreshold(e, coords, ip);
    OvGaussAccessor* eo = gaussAttrAc(GeostaticStrain);
    if (!eo)
        return false;
    const arma::uword n = componentCount(mask);
    SmallMatrix C(n);
    // Elastic strain that belongs to the old stress. The update adds it to each new strain, so the
    // old stress has to be in place before this call.
    flexibility(e, mask, C.m, coords, 0, ip);
    const arma::vec eps0 = C.m * arma::vec(mp->savedAc(OvpMechanicPoint::oldStress)->valueAt(e, ip, coords), n);
    // kappa goes to both the current and the old attribute, because the first update reads the old
    // one.
    return OvpGaussVector::writeVector(eo, e, ip, eps0) && gaussAttrAc(InternalVariable)->setValue(e, ip, &kappa) &&
           gaussAttrAc(OldInternalVariable)->setValue(e, ip, &kappa);
}

// Checks in stages: first the two selectors, then the presence of what they need, then the values.
// Each stage relies on the one before, for instance when the size limit divides by E and k0.
bool OvpMaterialIsotropicDamage::checkLoadedData(const OvElement* e) const
{
    if (!OvpMechanicalMaterialElastic::checkLoadedData(e))
        return false;
    auto fail = [&](const QString& text) {
        logger().log(ErrorLevel, text);
        return false;
    };
    auto missing = [&](const char* id) {
        return fail(QStringLiteral("MaterialIsotropicDamage: Missing property %1").arg(QLatin1String(id)));
    };
    auto invalid = [&](int p, double v) {
        return fail(QStringLiteral("%1: Error invalid value %2 of property '%3'.")
                        .arg(typeName())
                        .arg(v)
                        .arg(propertyAc(p)->info()->id()));
    };
    const double criterion = scalarProperty(Criterion, e, nullptr, 0);
    if (!(criterion == 0.0 || criterion == 1.0 || criterion == 2.0))
        return fail(QString::fromLatin1(kInvalidCriterion));
    const double law = scalarProperty(Law, e, nullptr, 0);
    // Comparing with the floor refuses fractions such as 2.5, which the integer cast would
    // otherwise turn into law 2.
    if (!(law >= 0.0 && law <= 4.0 && law == std::floor(law)))
        return fail(QString::fromLatin1(kInvalidLaw));
    const int c = int(criterion), l = int(law);
    // An absent Gf reads as zero here, so the tests below that depend on its value check its
    // presence separately.
    const double Gf = propertyAc(FractureEnergy) ? fractureEnergy(e, nullptr, 0) : 0.0;
    if ((c == 0 || l == 0 || l == 3 || l == 4) && !propertyAc(YoungModulus))
        return missing("E");
    // Law 0 must be given Gf even when it is to use Rmax: an explicit zero makes that choice.
    if ((l == 0 || l == 3 || l == 4) && !propertyAc(FractureEnergy))
        return missing("Gf");
    if (l == 0 && Gf == 0.0 && !propertyAc(MaxInternalVariable))
        return missing("Rmax");
    if ((l == 1 || l == 2) && !propertyAc(ParameterA))
        return missing("A");
    if ((l == 1 || l == 2) && !propertyAc(ParameterB))
        return missing("B");
    if (c == 1 && !propertyAc(CompressiveTensileRatio))
        return missing("Kappa");
    // Runs over the ids from the threshold to the strength ratio, so these enumerators must stay
    // contiguous. Optional properties that were not given are passed over.
    for (int p = Threshold; p <= CompressiveTensileRatio; ++p)
        if (propertyAc(p) && !std::isfinite(scalarProperty(p, e, nullptr, 0)))
            return invalid(p, scalarProperty(p, e, nullptr, 0));
    const double k0 = damageThreshold(e, nullptr, 0);
    if (!(k0 > 0.0))
        return invalid(Threshold, k0);
    // Laws 3 and 4 divide by Gf; law 0 takes Rmax in place of a zero Gf.
    if (propertyAc(FractureEnergy) && (Gf < 0.0 || (Gf == 0.0 && (l == 3 || l == 4))))
        return invalid(FractureEnergy, Gf);
    // Rmax takes the place of ku, and the law divides by ku - k0, so it must lie strictly above
    // the threshold.
    if (l == 0 && Gf == 0.0 && !(maximumInternalVariable(e, nullptr, 0) > k0))
        return invalid(MaxInternalVariable, maximumInternalVariable(e, nullptr, 0));
    if (c == 1 && !(ratioCompressiveTensile(e, nullptr, 0) > 0.0))
        return invalid(CompressiveTensileRatio, ratioCompressiveTensile(e, nullptr, 0));
    if (l == 4) {
        // Without softening the stress would stay at the strength.
        const double E = elasticModulus(e, nullptr, 0);
        // This is the length at which the denominator of law 4 reaches zero. With Gf = 0.1, E =
        // 2e7 and k0 = 1e-4 the limit is 0.2 / 0.2 = 1, so a length of 0.1 passes. The length is
        // taken with the same false flag as in the law; a different one would test another size
        // than the law uses.
        if (characteristicLength(e, nodeAc(), false) >= 2.0 * Gf / (E * k0 * k0))
            return fail(QStringLiteral("MaterialIsotropicDamage: Invalid Finite Element Size"));
    }
    return true;
}
