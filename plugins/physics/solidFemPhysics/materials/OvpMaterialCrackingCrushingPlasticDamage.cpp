/*
 * Combines plastic flow on two yield surfaces with the tensile and compressive damage laws of the
 * model without plasticity. mechanicalConstitutiveModel undoes the old damage to get the effective
 * stress, returnMappingAlgorithm brings that stress back to the surfaces in one or more substeps,
 * and the damage is then evaluated on the result and applied to stress and tangent. The return
 * solves a local Newton system over stress, hardening variable and two multipliers, held in
 * LocalSystem, with a line search on the merit given by objectiveFunction. setInitialConditions
 * has to run first, since it tests the element size and sets the starting thresholds.
 */
#include "OvpMaterialCrackingCrushingPlasticDamage.h"

#include "OvpComplementarity.h"
#include "OvpMaterialCrackingCrushingDamage.h"
#include "OvpGaussVector.h"
#include "OvpGoldenSection.h"
#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mechanics/OvpEmbeddedFractureGeometry.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"

#include <armadillo>

#include <algorithm>
#include <cmath>

namespace {

using namespace OvpMechanicalDescription;
using OvpGaussVector::readVector;
using OvpGaussVector::writeVector;
using Material = OvpMaterialCrackingCrushingPlasticDamage;
using Law = OvpMaterialCrackingCrushingDamage;
using OvpGoldenSection::kSufficientDecrease;

const int kNewtonPasses = 50;
const double kPlaneStressTol = 1e-6;
const int kReductions = 4;
const char* const kInvalidSize = "MaterialCrackingCrushingPlasticDamage: Invalid Finite Element Size";

// Unlike the model without plasticity, this one extends the base's attribute list, so the new ids
// start at 5 and must follow the base's own. Each of 7, 9 and 11 is the old state of the id before
// it.
QMap<QString, QVariant> materialCrackingCrushingPlasticDamageDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = base;
    Law::appendDamageProperties(d, Material::UltimateCompressiveStrength);
    Material::appendCapProperties(d, Material::Cohesion);
    Common::ValueList attributes = d.value("gaussAttributes").value<Common::ValueList>();
    attributes << value(5, "DLamb", "Plastic Multipliers", "", {shape(1, 2, -1, false, 1, "12.4f")}, always())
               << value(6, "Sdv", "Scalar damage variable", "", {shape(0, -1, -1, false, 2)}, always())
               << stateReference(7, 6)
               << value(8, "Tisv", "Tensile internal state variable", "", {shape(0, -1, -1, false, 2)}, always())
               << stateReference(9, 8)
               << value(10, "Cisv", "Compressive internal state variable", "", {shape(0, -1, -1, false, 2)},
                        always())
               << stateReference(11, 10);
    d.insert("gaussAttributes", QVariant::fromValue(attributes));
    // The damage and its histories survive a restart with the plastic state.
    d.insert("savedGaussAttributes", QVariant::fromValue(Common::IntList{1, 3, 7, 9, 11}));
    return d;
}

// Step lengths on a merit psi(t) along a Newton direction (slope -2 psi(0)):
// quadratic, and with cubic true cubic after the first, backtracking.
template <class Psi>
double interpolation(Psi psi, bool cubic)
{
    // The merit is half the squared residual. Along a full Newton direction the residual changes
    // at the rate of minus itself, so the slope at 0 is -2 psi(0) and needs no extra evaluation.
    const double psi0 = psi(0.0), slope = -2.0 * psi0, psi1 = psi(1.0);
    if (psi1 <= psi0 + kSufficientDecrease * slope)
        return 1.0;
    // Keeps a proposed step between a lower bound and 1; a step that is not finite, as from a
    // merit that overflowed, becomes the lower bound.
    auto limited = [](double t, double lower) { return std::isfinite(t) ? std::min(1.0, std::max(lower, t)) : lower; };
    // Minimiser of the parabola through psi(0), its slope and psi(1). With psi0 = 1, slope = -2
    // and psi1 = 3 it is 2 / (2 * 4) = 0.25.
    double alpha = limited(-slope / (2.0 * (psi1 - psi0 - slope)), 0.1);
    double psiA = psi(alpha), alphaP = 1.0, psiP = psi1;
    // Stops once the merit has dropped enough or after kReductions passes. The last step is
    // returned even when the decrease was not reached, and the Newton loop goes on from there.
    for (int k = 0; k < kReductions && psiA > psi0 + kSufficientDecrease * alpha * slope; ++k) {
        double next;
        if (!cubic) {
            next = -slope * alpha * alpha / (2.0 * (psiA - psi0 - slope * alpha));
        } else {
            // Fits psi0 + slope t + b t^2 + a t^3 through the last two trial steps. r1 and r2 are
            // what remains of their merits after the constant and linear parts.
            const double r1 = psiA - psi0 - slope * alpha, r2 = psiP - psi0 - slope * alphaP;
            const double den = alpha * alpha * alphaP * alphaP * (alpha - alphaP);
            const double a = (alphaP * alphaP * r1 - alpha * alpha * r2) / den;
            const double b = (-alphaP * alphaP * alphaP * r1 + alpha * alpha * alpha * r2) / den;
            // The cubic then has no stationary point, so the current step is kept.
            if (b * b < 3.0 * a * slope)
                break;
            // A vanishing cubic term leaves the parabola's minimiser.
            next = a == 0.0 ? (b > 0.0 ? -slope / (2.0 * b) : 0.5 * alpha)
                            : (-b + std::sqrt(b * b - 3.0 * a * slope)) / (3.0 * a);
        }
        alphaP = alpha;
        psiP = psiA;
        alpha = limited(next, 0.1 * alpha);
        psiA = psi(alpha);
    }
    return alpha;
}

using OvpEmbeddedFractureGeometry::addTransposedProduct;
using OvpEmbeddedFractureGeometry::multiply;
using OvpMechanicalUtils::SmallMatrix;

// out = C (sigma - start), term by term.
void strainOf(const arma::mat& C, const arma::vec& sigma, const arma::vec& start, arma::vec& out)
{
    const arma::uword n = sigma.n_elem;
    for (arma::uword i = 0; i < n; ++i) {
        double sum = 0.0;
        for (arma::uword j = 0; j < n; ++j)
            sum += C.at(i, j) * (sigma[j] - start[j]);
        out[i] = sum;
    }
}

// The local system of one Newton iterate of the two-surface return:
// J = [M P; diag(A) Q^T diag(B)] over (sigma, kappa; dlambda), held as the
// pseudo-inverse K of M and that of the complement S = diag(A) Q^T K P - B.
struct LocalSystem {
    explicit LocalSystem(arma::uword N) : k(N) {}
    // On the stack, its products term by term: no heap block.
    SmallMatrix k;
    // K refers to the matrix inside this object's own k, which must be declared before it. Use the
    // object in place: a copy's K would still refer to the source.
    arma::mat& K = k.m;
    arma::mat P, Q, Si;
    arma::vec A, B;
    // x of J x = (b1; b2).
    void solve(const arma::vec& b1, const arma::vec& b2, arma::vec& y, arma::vec& l) const
    {
        // Eliminates y. The first row gives y = K (b1 - P l); put into the second it leaves S l =
        // diag(A) Q^T K b1 - b2, which Si solves. K must therefore hold the inverse of M and Si
        // that of S before this or block is called, while complement needs just K, P, Q, A and B.
        const arma::uword N = K.n_rows, ns = P.n_cols;
        arma::vec Kb1(N), r(ns, arma::fill::zeros);
        multiply(K, b1, Kb1);
        addTransposedProduct(Q, Kb1.memptr(), 1.0, r);
        r = A % r - b2;
        l.set_size(ns);
        multiply(Si, r, l);
        arma::vec c = b1;
        for (arma::uword j = 0; j < ns; ++j)
            for (arma::uword i = 0; i < N; ++i)
                c[i] -= P.at(i, j) * l[j];
        y.set_size(N);
        multiply(K, c, y);
    }
    // K P, and the complement S = diag(A) Q^T K P - diag(B).
    void complement(arma::mat& KP, arma::mat& S) const
    {
        const arma::uword N = K.n_rows, ns = P.n_cols;
        KP.set_size(N, ns);
        multiply(K, P, KP);
        S.set_size(ns, ns);
        for (arma::uword j = 0; j < ns; ++j)
            for (arma::uword i = 0; i < ns; ++i) {
                double sum = 0.0;
                for (arma::uword r = 0; r < N; ++r)
                    sum += Q.at(r, i) * KP.at(r, j);
                S.at(i, j) = A[i] * sum - (i == j ? B[i] : 0.0);
            }
    }
    // The (sigma, kappa) block of J^-1: K - K P Si diag(A) Q^T K.
    void block(arma::mat& Z) const
    {
        // Maps a change of the strain and hardening equations to the change of stress and kappa
        // with both multipliers following along, which is what the consistent tangent needs.
        const arma::uword N = K.n_rows, ns = P.n_cols;
        arma::mat KP(N, ns), AQK(ns, N);
        multiply(K, P, KP);
        for (arma::uword c = 0; c < N; ++c)
            for (arma::uword i = 0; i < ns; ++i) {
                double sum = 0.0;
                for (arma::uword r = 0; r < N; ++r)
                    sum += Q.at(r, i) * K.at(r, c);
                AQK.at(i, c) = A[i] * sum;
            }
        OvpMechanicalUtils::subtractTripleProduct(K, KP, Si, AQK, Z);
    }
};

}  // namespace

OvpMaterialCrackingCrushingPlasticDamage::OvpMaterialCrackingCrushingPlasticDamage(int typeIndex,
                                                                                   const QString& typeName,
                                                                                   const OvLogCategory& logger)
    : OvpMaterialCapGeneralYieldSurface(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialCrackingCrushingPlasticDamage::instance(OvSimulationData*, int typeIndex,
                                                                                const QString& typeName,
                                                                                const OvLogCategory& logger)
{
    return new OvpMaterialCrackingCrushingPlasticDamage(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialCrackingCrushingPlasticDamage::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        materialCrackingCrushingPlasticDamageDescription(*OvpMaterialElastoplastic::materialMetaDataMap());
    return &description;
}

// ---- properties ----

double OvpMaterialCrackingCrushingPlasticDamage::property(int i, const OvElement* e, const arma::vec* coords,
                                                          int gauss) const
{
    // Reads the accessor without testing it, so it is meant for properties that are present. Note
    // the argument order: property accessors take the coordinates before the Gauss index, Gauss
    // accessors after it.
    return propertyAc(i)->scalarValueAt(e, coords, gauss);
}

#define OVP_PROPERTY(getter, id)                                                                                       \
    double OvpMaterialCrackingCrushingPlasticDamage::getter(const OvElement* e, const arma::vec* coords, int gauss)    \
        const                                                                                                          \
    {                                                                                                                  \
        return property(id, e, coords, gauss);                                                                         \
    }
OVP_PROPERTY(ultimateUniaxialCompressiveStrength, UltimateCompressiveStrength)
OVP_PROPERTY(strainAtUltimateCompressiveStrength, StrainAtUltimateStrength)
OVP_PROPERTY(uniaxialTensileStrength, TensileStrength)
OVP_PROPERTY(biaxialTensileStrength, BiaxialTensileStrength)
OVP_PROPERTY(tensileCriterionShapeParameter, TensileShape)
OVP_PROPERTY(elasticUniaxialCompressiveLimit, ElasticCompressiveLimit)
OVP_PROPERTY(biaxialCompressiveStrength, BiaxialCompressiveStrength)
OVP_PROPERTY(parameterRho, Rho)
OVP_PROPERTY(fractureEnergy, FractureEnergy)
OVP_PROPERTY(crushingEnergy, CrushingEnergy)
OVP_PROPERTY(cohesion, Cohesion)
OVP_PROPERTY(frictionAngle, FrictionAngle)
OVP_PROPERTY(dilationAngle, DilationAngle)
OVP_PROPERTY(firstShapeFactor, FirstShapeFactor)
OVP_PROPERTY(secondShapeFactor, SecondShapeFactor)
OVP_PROPERTY(thirdShapeFactor, ThirdShapeFactor)
OVP_PROPERTY(fourthShapeFactor, FourthShapeFactor)
OVP_PROPERTY(initialCenterEllipse, InitialCenter)
OVP_PROPERTY(ratioSemiaxes, Ratio)
#undef OVP_PROPERTY

double OvpMaterialCrackingCrushingPlasticDamage::userDefinedCharacteristicLength(const OvElement* e,
                                                                                 const arma::vec* coords,
                                                                                 int gauss) const
{
    // The final 0.0 matters: a length that is not above 0 makes regularisedLength take the cell's
    // size.
    return scalarProperty(UserLength, e, coords, gauss, 0.0);
}

double OvpMaterialCrackingCrushingPlasticDamage::minimumCharacteristicLength(const OvElement* e,
                                                                             const arma::vec* coords, int gauss) const
{
    return scalarProperty(MinimumLength, e, coords, gauss, 0.0);
}

double OvpMaterialCrackingCrushingPlasticDamage::maxVolumetricStrain(const OvElement* e, const arma::vec* coords,
                                                                     int gauss) const
{
    return scalarProperty(MaxVolStrain, e, coords, gauss, 1e10);
}

double OvpMaterialCrackingCrushingPlasticDamage::volumetricStrainRate(const OvElement* e, const arma::vec* coords,
                                                                      int gauss) const
{
    return scalarProperty(VolStrainRate, e, coords, gauss, 0.001);
}

double OvpMaterialCrackingCrushingPlasticDamage::characteristicLength(const OvElement* e, const arma::vec* coords,
                                                                      int gauss, OvValueAccessor* nodes,
                                                                      bool correct) const
{
    return Law::regularisedLength(userDefinedCharacteristicLength(e, coords, gauss),
                                  minimumCharacteristicLength(e, coords, gauss), e, nodes, correct);
}

bool OvpMaterialCrackingCrushingPlasticDamage::checkLoadedData(const OvElement* e) const
{
    if (!OvpMaterialElastoplastic::checkLoadedData(e) ||
        !checkFrictionalStrength(e, Cohesion, {FrictionAngle, DilationAngle}))
        return false;
    // Relies on the enum's order: the damage properties come first and end with CrushingEnergy,
    // the cap's end with VolStrainRate. A property inserted among them falls under these rules by
    // its position. Absent properties are skipped.
    for (int p = UltimateCompressiveStrength; p <= VolStrainRate; ++p) {
        const OvCellAccessor* ac = propertyAc(p);
        if (!ac)
            continue;
        const double v = ac->scalarValueAt(e, nullptr, 0);
        // The damage laws and the cap divide by these.
        const bool divisor = p <= CrushingEnergy && p != Rho;
        const bool positive = divisor || p == Ratio || p == MaxVolStrain || p == VolStrainRate;
        // The negated comparison turns away zero and negative divisors alike. A Rho of 0.5 would
        // make the divisor 2 rho - 1 in the compressive criterion zero.
        if (!std::isfinite(v) || (positive && !(v > 0.0)) || (p == SecondShapeFactor && std::abs(v) > 1.0) ||
            (p == Rho && v == 0.5))
            return invalidProperty(p, v);
    }
    return true;
}

// Tests the element size before writing anything, so a refused element keeps its stored histories.
// Positive thresholds are kept, others start at ft / E and Fc0 / E, and both the current and the
// old id are written because the first step reads the old one.
bool OvpMaterialCrackingCrushingPlasticDamage::setInitialConditions(const OvElement* e, OvpMechanicPoint* mp,
                                                                    const arma::vec* coords, unsigned int mask) const
{
    const int ip = mp->ip;
    const Law::Constants k = Law::constantsOf(this, e, coords, ip);
    // Checked once per point here rather than at every evaluation.
    if (characteristicLength(e, coords, ip, nodeAc(), true) >= k.Gc / Law::prePeakEnergy(k)) {
        logger().log(ErrorLevel, QString::fromLatin1(kInvalidSize));
        return false;
    }
    double kappaT = gaussAttrAc(OldTensileVariable)->scalarValueAt(e, ip, coords);
    double kappaC = gaussAttrAc(OldCompressiveVariable)->scalarValueAt(e, ip, coords);
    Law::startThresholds(k, kappaT, kappaC);
    return gaussAttrAc(TensileVariable)->setScalarValue(e, ip, kappaT) &&
           gaussAttrAc(OldTensileVariable)->setScalarValue(e, ip, kappaT) &&
           gaussAttrAc(CompressiveVariable)->setScalarValue(e, ip, kappaC) &&
           gaussAttrAc(OldCompressiveVariable)->setScalarValue(e, ip, kappaC) &&
           OvpMaterialCapGeneralYieldSurface::setInitialConditions(e, mp, coords, mask);
}

// ---- damage ----

bool OvpMaterialCrackingCrushingPlasticDamage::damageCriterion(const OvElement* e, const OvpMechanicPoint* mp,
                                                               const arma::vec* coords, unsigned int mask,
                                                               arma::vec sigma, double& kappaT, double& kappaC,
                                                               arma::vec& eT, arma::vec& eC, bool elasticPs) const
{
    const int ip = mp->ip;
    OvpMechanicalUtils::SmallMatrix De(sigma.n_elem);
    stiffness(e, mask, De.m, coords, elasticPs, ip);
    const Law::Constants k = Law::constantsOf(this, e, coords, ip);
    Law::equivalentStrains(De.m, sigma, mask, k, kappaT, kappaC, eT, eC);
    return true;
}

bool OvpMaterialCrackingCrushingPlasticDamage::damageLaw(const OvElement* e, const arma::vec* coords,
                                                         const OvpMechanicPoint* mp, double kappaT, double kappaC,
                                                         double& d, double& dDdT, double& dDdC) const
{
    const int ip = mp->ip;
    const Law::Constants k = Law::constantsOf(this, e, coords, ip);
    const double h = characteristicLength(e, coords, ip, nodeAc(), true);
    if (h >= k.Gc / Law::prePeakEnergy(k)) {
        logger().log(ErrorLevel, QString::fromLatin1(kInvalidSize));
        return false;
    }
    Law::damage(k, h, kappaT, kappaC, d, dDdT, dDdC);
    // The negated test also catches NaN. The limit must stay below 1, because the next step
    // divides the old stress by 1 - d. Once the damage is held at the limit it no longer changes
    // with the thresholds, so its derivatives are 0.
    if (!(d <= kMaxDamage)) {
        d = kMaxDamage;
        dDdT = dDdC = 0.0;
    }
    return true;
}

// Plasticity and damage are coupled one way: the return works on effective stress and knows
// nothing of damage, and the damage then follows from the returned stress. Starting values come
// from old ids, apart from the multipliers, which the return overwrites on its normal path. New
// values are stored at the very end, so a failed return or damage law leaves the stored damage,
// plastic strain and hardening as they were.
bool OvpMaterialCrackingCrushingPlasticDamage::mechanicalConstitutiveModel(const OvElement* e, arma::mat& D,
                                                                           const OvpMechanicPoint* mp,
                                                                           const arma::vec* coords, const arma::vec&,
                                                                           unsigned int mask, bool ps) const
{
    using P = OvpMechanicPoint;
    const int ip = mp->ip;
    const CallConstants constants(this, e, coords, ip);
    const arma::uword n = arma::uword(OvpMechanicalUtils::componentCount(mask));
    const double dOld = gaussAttrAc(OldDamage)->scalarValueAt(e, ip, coords);
    double kappaTOld = gaussAttrAc(OldTensileVariable)->scalarValueAt(e, ip, coords);
    double kappaCOld = gaussAttrAc(OldCompressiveVariable)->scalarValueAt(e, ip, coords);
    if (!(kappaTOld > 0.0 && kappaCOld > 0.0))
        Law::startThresholds(Law::constantsOf(this, e, coords, ip), kappaTOld, kappaCOld);
    double kappa = gaussAttrAc(OldHardening)->scalarValueAt(e, ip, coords);
    arma::vec ep = readVector(gaussAttrAc(OldPlasticStrain), e, ip, coords, n);
    const arma::vec deps = readVector(mp->savedAc(P::newStrain), e, ip, coords, n) -
                           readVector(mp->savedAc(P::oldStrain), e, ip, coords, n);
    // The stored stress carries the damage, so it is divided out: a stored 600 with dOld = 0.4 is
    // an effective stress of 1000.
    arma::vec sigma = readVector(mp->savedAc(P::oldStress), e, ip, coords, n) / (1.0 - dOld);
    arma::vec multipliers(readVector(gaussAttrAc(SurfaceMultipliers), e, ip, coords, 2));
    SmallMatrix dep(n), ce(n), pm(n);
    arma::mat &Dep = dep.m, &Ce = ce.m, &Pm = pm.m;
    if (!returnMappingAlgorithm(e, sigma, deps, ep, kappa, multipliers, Dep, mp, coords, mask, ps, false))
        return false;

    // The thresholds start from their old values, so the differences tested further down show
    // whether this step made them grow.
    double kappaT = kappaTOld, kappaC = kappaCOld, d = dOld, dDdT = 0.0, dDdC = 0.0;
    arma::vec eT(n, arma::fill::zeros), eC(n, arma::fill::zeros);
    damageCriterion(e, mp, coords, mask, sigma, kappaT, kappaC, eT, eC, false);
    if (!damageLaw(e, coords, mp, kappaT, kappaC, d, dDdT, dDdC))
        return false;

    flexibility(e, mask, Ce, coords, false, ip);
    // eT and eC are gradients over elastic strain, while D must be taken over total strain. Ce Dep
    // is the change of elastic strain per unit of total strain; without it the damage terms would
    // ignore plastic flow.
    multiply(Ce, Dep, Pm);
    D = (1.0 - d) * Dep;
    // D -= sigma (dD/dkappa Pm' e)', term by term.
    auto softening = [&](double dD, const arma::vec& eq) {
        arma::vec r(n, arma::fill::zeros);
        addTransposedProduct(Pm, eq.memptr(), dD, r);
        for (arma::uword j = 0; j < n; ++j)
            for (arma::uword i = 0; i < n; ++i)
                D.at(i, j) -= sigma[i] * r[j];
    };
    // Damage that did not grow adds nothing to the tangent; the gradients are filled in either
    // case and must not be used then.
    if (kappaT - kappaTOld > 0.0)
        softening(dDdT, eT);
    if (kappaC - kappaCOld > 0.0)
        softening(dDdC, eC);
    const arma::vec stress = (1.0 - d) * sigma;
    if (ps) {
        // sigma_zz = 0: condense zz out of the in-plane rows and columns.
        const arma::uvec in{0, 1, 3};
        // The zz row is solved for the strain that keeps sigma_zz at 0 and put into the others,
        // after the damage terms so that they are condensed too. The result is stored in a matrix
        // of its own because D is cleared next. Index 3 is the shear component, so four components
        // are required.
        const arma::mat A = D.submat(in, in) - D.submat(in, arma::uvec{2}) * D.submat(arma::uvec{2}, in) / D(2, 2);
        D.zeros();
        D.submat(in, in) = A;
        D(2, 2) = 1.0;
    }
    // The writes stop at the first failure and the call then reports false.
    return writeVector(mp->savedAc(P::newStress), e, ip, stress) &&
           gaussAttrAc(Damage)->setScalarValue(e, ip, d) &&
           gaussAttrAc(TensileVariable)->setScalarValue(e, ip, kappaT) &&
           gaussAttrAc(CompressiveVariable)->setScalarValue(e, ip, kappaC) &&
           gaussAttrAc(Hardening)->setScalarValue(e, ip, kappa) &&
           gaussAttrAc(SurfaceMultipliers)->setValue(e, ip, multipliers.memptr()) &&
           writeVector(gaussAttrAc(PlasticStrain), e, ip, ep);
}

// ---- return over both surfaces ----

double OvpMaterialCrackingCrushingPlasticDamage::objectiveFunction(const OvElement* e, const OvpMechanicPoint* mp,
                                                                   const arma::vec* coords, const arma::mat& Ce,
                                                                   const arma::vec& sigma, const arma::vec& sigmaS,
                                                                   const arma::vec& increment, double kappa,
                                                                   double kappaS, const arma::vec& dlam, double c,
                                                                   double mu, unsigned int mask, bool ps) const
{
    // Rebuilds the residuals of the Newton loop at a trial point: strain balance, hardening
    // balance, one complementarity value per surface and, in plane stress, sigma_zz. A term
    // changed there must be changed here as well, or the line search measures another problem and
    // its assumed slope of -2 psi(0) no longer holds.
    const int ip = mp->ip;
    arma::vec F(2, arma::fill::zeros);
    yieldSurfaces(e, F, sigma, kappa, coords, ip, mask);
    arma::vec Rs(sigma.n_elem);
    strainOf(Ce, sigma, sigmaS, Rs);
    Rs -= increment;
    double Rk = kappaS - kappa, phi2 = 0.0;
    for (int j = 0; j < 2; ++j) {
        arma::vec m(sigma.n_elem, arma::fill::zeros), h(1, arma::fill::zeros);
        flowVectors(e, m, j, sigma, kappa, coords, ip, mask, false);
        hardeningLaws(e, h, j, sigma, kappa, coords, ip, mask);
        Rs += dlam(j) * m;
        Rk += dlam(j) * h(0);
        const double phi = OvpComplementarity::evaluate(dlam(j), F(j), c, mu).value;
        phi2 += phi * phi;
    }
    const double zz = ps ? sigma(2) : 0.0;
    return 0.5 * (Rk * Rk + arma::dot(Rs, Rs) + phi2 + zz * zz);
}

double OvpMaterialCrackingCrushingPlasticDamage::lineSearch(
    const OvElement* e, const OvpMechanicPoint* mp, const arma::vec* coords, const arma::mat& Ce,
    const arma::vec& increment, const arma::vec& dinc, const arma::vec& sigma, const arma::vec& sigmaS,
    const arma::vec& dsigma, double kappa, double kappaS, double dkappa, const arma::vec& dlam, const arma::vec& ddlam,
    double c, double mu, unsigned int mask, bool ps) const
{
    // Values other than 1, 2 and 3 mean no line search: the full Newton step is taken.
    const double option = lineSearchStrategy(e, coords, mp->ip);
    if (option == 1.0)
        return goldenSectionMethod(e, mp, coords, Ce, increment, dinc, sigma, sigmaS, dsigma, kappa, kappaS, dkappa,
                                   dlam, ddlam, c, mu, mask, ps);
    if (option == 2.0)
        return quadraticInterpolation(e, mp, coords, Ce, increment, dinc, sigma, sigmaS, dsigma, kappa, kappaS, dkappa,
                                      dlam, ddlam, c, mu, mask, ps);
    if (option == 3.0)
        return cubicInterpolation(e, mp, coords, Ce, increment, dinc, sigma, sigmaS, dsigma, kappa, kappaS, dkappa,
                                  dlam, ddlam, c, mu, mask, ps);
    return 1.0;
}

// Expands to the merit as a function of the step length t. It moves stress, strain increment,
// kappa and multipliers together and depends on the parameter names of the three methods below,
// which therefore have to stay alike.
#define OVP_MERIT                                                                                                      \
    [&](double t) {                                                                                                    \
        return objectiveFunction(e, mp, coords, Ce, sigma + t * dsigma, sigmaS, increment + t * dinc,                 \
                                 kappa + t * dkappa, kappaS, dlam + t * ddlam, c, mu, mask, ps);                       \
    }

double OvpMaterialCrackingCrushingPlasticDamage::goldenSectionMethod(
    const OvElement* e, const OvpMechanicPoint* mp, const arma::vec* coords, const arma::mat& Ce,
    const arma::vec& increment, const arma::vec& dinc, const arma::vec& sigma, const arma::vec& sigmaS,
    const arma::vec& dsigma, double kappa, double kappaS, double dkappa, const arma::vec& dlam, const arma::vec& ddlam,
    double c, double mu, unsigned int mask, bool ps) const
{
    return OvpGoldenSection::step(OVP_MERIT);
}

double OvpMaterialCrackingCrushingPlasticDamage::quadraticInterpolation(
    const OvElement* e, const OvpMechanicPoint* mp, const arma::vec* coords, const arma::mat& Ce,
    const arma::vec& increment, const arma::vec& dinc, const arma::vec& sigma, const arma::vec& sigmaS,
    const arma::vec& dsigma, double kappa, double kappaS, double dkappa, const arma::vec& dlam, const arma::vec& ddlam,
    double c, double mu, unsigned int mask, bool ps) const
{
    return interpolation(OVP_MERIT, false);
}

double OvpMaterialCrackingCrushingPlasticDamage::cubicInterpolation(
    const OvElement* e, const OvpMechanicPoint* mp, const arma::vec* coords, const arma::mat& Ce,
    const arma::vec& increment, const arma::vec& dinc, const arma::vec& sigma, const arma::vec& sigmaS,
    const arma::vec& dsigma, double kappa, double kappaS, double dkappa, const arma::vec& dlam, const arma::vec& ddlam,
    double c, double mu, unsigned int mask, bool ps) const
{
    return interpolation(OVP_MERIT, true);
}
#undef OVP_MERIT

bool OvpMaterialCrackingCrushingPlasticDamage::returnMappingAlgorithm(const OvElement* e, arma::vec& sigma,
                                                                      arma::vec deps, arma::vec& ep, double& kappa,
                                                                      arma::vec& multipliers, arma::mat& D,
                                                                      const OvpMechanicPoint* mp,
                                                                      const arma::vec* coords, unsigned int mask,
                                                                      bool ps, bool elasticPs) const
{
    using P = OvpMechanicPoint;
    // Walks through the strain increment in substeps of fraction a, with done the part already
    // covered. sigS, epS and kappaS hold the last accepted state, from which each substep starts
    // and to which a failed one returns. deps is a copy, so its zz component can be adjusted
    // freely. On success sigma, ep, kappa and multipliers hold the end state and D the derivative
    // of the final stress over the whole increment.
    const int ip = mp->ip;
    const arma::uword n = sigma.n_elem;
    OvGaussAccessor* newState = mp->savedAc(P::newState);
    const double oldState = mp->savedAc(P::oldState)->scalarValueAt(e, ip, coords);
    // State 3 is permanent: the point carries no stress and no stiffness, and the return is
    // skipped. Plastic strain, kappa and multipliers are left as they came in.
    if (oldState == 3.0) {
        sigma.zeros();
        D.zeros(n, n);
        writeVector(mp->savedAc(P::newStress), e, ip, sigma);
        newState->setScalarValue(e, ip, 3.0);
        if (OvGaussAccessor* ysr = mp->savedAc(P::newYSR))
            ysr->setScalarValue(e, ip, 1.0);
        return true;
    }

    const arma::vec sigR = readVector(mp->savedAc(P::residualStress), e, ip, coords, n);
    // Every matrix of the return on the stack: a plastic call asks the heap
    // for nothing.
    const arma::uword N1 = n + 1;
    // The matrices of size n + 1 have an extra row and column for kappa.
    SmallMatrix de(n), ce(n), mStore(N1), dmsStore(n), zStore(N1), startStore(n);
    arma::mat &De = de.m, &Ce = ce.m, &M = mStore.m, &dms = dmsStore.m;
    stiffness(e, mask, De, coords, elasticPs, ip);
    flexibility(e, mask, Ce, coords, elasticPs, ip);
    const double FTol = yieldTolerance(e, coords, ip);
    const double STol = stressTolerance(e, coords, ip);
    const double HTol = hardeningTolerance(e, coords, ip);
    const bool sub = substepping(e, coords, ip);
    const double nu = poissonRatio(e, coords, ip);
    const double c = OvpComplementarity::defaultScale, mu = OvpComplementarity::defaultSmoothing;
    ReturnCounters counters(mp, e, ip, coords);
    double &iterations = counters.iterations, &substeps = counters.substeps, &searches = counters.searches;

    // D is built up over the substeps from zero, and g is the matching derivative of kappa. Both
    // must survive from one substep to the next.
    D.zeros(n, n);
    arma::rowvec g(n, arma::fill::zeros);
    arma::vec U(2, arma::fill::zeros), sigS = sigma, epS = ep;
    double kappaS = kappa, a = 1.0, done = 0.0;
    bool failed = false;
    while (true) {
        // Elastic guess for the thickness strain in plane stress: nu = 0.2 and in-plane strains
        // adding up to 0.001 give -0.00025. It is set anew for each substep because the Newton
        // loop below corrects it.
        if (ps)
            deps(2) = nu / (nu - 1.0) * (deps(0) + deps(1));
        // The residual stress enters once, with the first substep.
        const arma::vec start = done == 0.0 ? arma::vec(sigS + sigR) : sigS;
        arma::vec increment = a * deps;
        sigma = start;
        for (arma::uword j = 0; j < n; ++j)
            for (arma::uword i = 0; i < n; ++i)
                sigma[i] += De.at(i, j) * increment[j];
        arma::vec F(2, arma::fill::zeros), lam(2, arma::fill::zeros);
        yieldSurfaces(e, F, sigma, kappaS, coords, ip, mask);
        const double reached = done + a;
        double next;
        // When neither surface is exceeded the trial stress is accepted as it stands. Plastic
        // strain and kappa do not change, so epS and kappaS remain valid.
        if (F.max() <= FTol) {
            // Elastic: the chain adds this substep's stiffness, g stays.
            D += a * De;
            sigS = sigma;
            // Rewritten in each substep, so the last one decides the stored state: 1 after a
            // plastic substep, 2 after an elastic one at a point whose old state was not 0.
            newState->setScalarValue(e, ip, oldState != 0.0 ? 2.0 : 0.0);
            next = nextSubstepSize(a, reached, 0, SubstepOutcome::Elastic);
            done = reached;
        } else {
            newState->setScalarValue(e, ip, 1.0);
            kappa = kappaS;
            LocalSystem J(N1);
            bool converged = false;
            int k = 0;
            for (;; ++k) {
                arma::vec phi(2), Rs(n);
                strainOf(Ce, sigma, start, Rs);
                Rs -= increment;
                double Rk = kappaS - kappa;
                M.zeros();
                for (arma::uword j = 0; j < n; ++j)
                    for (arma::uword i = 0; i < n; ++i)
                        M.at(i, j) = Ce.at(i, j);
                // The kappa residual is kappaS - kappa plus the hardening terms, hence -1 for its
                // own derivative. Ce fills the stress block in the same way, and addSurfaceTerms
                // adds the parts that grow with the multipliers.
                M.at(n, n) = -1.0;
                J.P.zeros(n + 1, 2);
                J.Q.zeros(n + 1, 2);
                J.A.zeros(2);
                J.B.zeros(2);
                for (int j = 0; j < 2; ++j) {
                    const double l = lam(j);
                    arma::vec m(n, arma::fill::zeros), h(1, arma::fill::zeros), fs(n, arma::fill::zeros),
                        fk(1, arma::fill::zeros), dmk(n, arma::fill::zeros), dhs(n, arma::fill::zeros);
                    arma::mat dhk(1, 1, arma::fill::zeros);
                    dms.zeros();
                    // The surfaces' own plane-stress treatment stays off:
                    // zz is held by the strain correction below.
                    flowVectors(e, m, j, sigma, kappa, coords, ip, mask, false);
                    hardeningLaws(e, h, j, sigma, kappa, coords, ip, mask);
                    gradientVectors_Stress(e, fs, j, sigma, kappa, coords, ip, mask, false);
                    gradientVectors_Hardening(e, fk, j, sigma, kappa, coords, ip, mask);
                    flowVectorDerivatives_Stress(e, dms, j, sigma, kappa, coords, ip, mask, false);
                    flowVectorDerivatives_Hardening(e, dmk, j, sigma, kappa, coords, ip, mask, false);
                    hardeningLawDerivatives_Stress(e, dhs, j, sigma, kappa, coords, ip, mask, false);
                    hardeningLawDerivatives_Hardening(e, dhk, j, sigma, kappa, coords, ip, mask);
                    // The plastic strain of each surface is its multiplier times the flow
                    // direction. With the multipliers at 0 in the first pass, Rs starts as
                    // rounding error alone, because the trial stress is elastic.
                    Rs += l * m;
                    Rk += l * h(0);
                    OvpMechanicalUtils::addSurfaceTerms(M, l, dms, dmk, dhs, dhk(0, 0));
                    J.P.col(j).head(n) = m;
                    J.P(n, j) = h(0);
                    J.Q.col(j).head(n) = fs;
                    J.Q(n, j) = fk(0);
                    // Both surfaces stay in the system all the time. The complementarity value
                    // combines multiplier and yield value in one smooth equation, so the loop need
                    // not guess which surface is active or switch between sets; its two
                    // derivatives fill the lower rows of J.
                    const OvpComplementarity cf = OvpComplementarity::evaluate(l, F(j), c, mu);
                    phi(j) = cf.value;
                    J.A(j) = cf.dYield;
                    J.B(j) = cf.dMultiplier;
                }
                // A failed inversion leaves converged false and is handled like any other failure
                // of the substep, by a smaller substep where that is allowed.
                if (!pseudoInverse(M, J.K))
                    break;
                arma::mat KP, S;
                J.complement(KP, S);
                if (!pseudoInverse(S, J.Si))
                    break;
                // Tested after both inverses are built, so that on success J belongs to the
                // converged state and block can form the tangent without another factorisation.
                // All residuals have to pass together, and in plane stress sigma_zz as well.
                if (arma::norm(phi, 2) < FTol && arma::norm(Rs, 2) < STol && std::abs(Rk) < HTol &&
                    (!ps || std::abs(sigma(2)) < kPlaneStressTol)) {
                    converged = true;
                    break;
                }
                if (k == kNewtonPasses)
                    break;
                arma::vec r(n + 1), dy, dl;
                r.head(n) = Rs;
                r(n) = Rk;
                J.solve(-r, -phi, dy, dl);
                arma::vec dinc(n, arma::fill::zeros);
                double delta = 0.0;
                if (ps) {
                    // The response to a unit zz strain, scaled so that the
                    // linearised sigma_zz vanishes after the step.
                    arma::vec b1(n + 1, arma::fill::zeros), my, ml;
                    // In plane stress the thickness strain is one more unknown, found with a
                    // second solve of the same system. If dy(2) = -30, sigma(2) = 10 and my(2) =
                    // 40, then delta = -(10 - 30) / 40 = 0.5, and 10 - 30 + 0.5 * 40 = 0. The load
                    // is a rather than 1 because this substep takes the fraction a of deps.
                    b1(2) = a;
                    J.solve(b1, arma::vec(2, arma::fill::zeros), my, ml);
                    delta = -(sigma(2) + dy(2)) / my(2);
                    // A zero response my(2) would make the correction infinite, so the pass gives
                    // up instead of spoiling the iterate.
                    if (!std::isfinite(delta))
                        break;
                    dy += delta * my;
                    dl += delta * ml;
                    dinc(2) = a * delta;
                }
                const arma::vec dsigma = dy.head(n);
                const double t = lineSearch(e, mp, coords, Ce, increment, dinc, sigma, start, dsigma, kappa, kappaS,
                                            dy(n), lam, dl, c, mu, mask, ps);
                if (t != 1.0)
                    searches += 1.0;
                sigma += t * dsigma;
                kappa += t * dy(n);
                lam += t * dl;
                increment += t * dinc;
                // deps belongs to the whole step and increment to the substep, so deps moves by
                // delta and increment by a times delta; this keeps increment equal to a * deps.
                if (ps)
                    deps(2) += t * delta;
                iterations += 1.0;
                // The next pass reads F with the new multipliers, so it has to be renewed at the
                // updated stress and kappa.
                yieldSurfaces(e, F, sigma, kappa, coords, ip, mask);
            }
            if (converged) {
                // The chain rule through this substep from the tangent and
                // kappa sensitivity it started with.
                arma::mat &Z = zStore.m, &dStart = startStore.m;
                J.block(Z);
                // The strain equation depends on the total strain in two ways: through the
                // starting stress, whose derivative is the tangent D so far, and directly through
                // the increment, with the factor a. In the first substep D is zero and just a on
                // the diagonal remains.
                multiply(Ce, D, dStart);
                dStart.diag() += a;
                OvpMechanicalUtils::chainSubstep(Z, dStart, D, g);
                U += lam;
                arma::vec elastic(n);
                // The elastic part of the increment follows from the stress change, and the rest
                // is plastic: an increment of 0.002 with 0.0005 elastic adds 0.0015 to ep.
                strainOf(Ce, sigma, start, elastic);
                ep = epS + increment - elastic;
                sigS = sigma;
                epS = ep;
                kappaS = kappa;
                next = nextSubstepSize(a, reached, std::max(k, 1), SubstepOutcome::Plastic);
                done = reached;
            } else {
                // Goes back to the last accepted plastic strain and kappa. The stress needs no
                // reset, since the next attempt rebuilds it from sigS. done does not move, so a
                // retry of the first substep adds the residual stress again.
                ep = epS;
                kappa = kappaS;
                if (!sub)
                    return false;
                failed = true;
                next = nextSubstepSize(a, done, 0, SubstepOutcome::Failed);
            }
            // Counting begins with the first failure: that attempt and the plastic attempts after
            // it are counted, so a step that converges at once reports none.
            if (failed)
                substeps += 1.0;
        }
        // A negative size means that the step cannot be completed, 0 that the whole increment is
        // covered, and a positive value is the fraction to try next.
        if (next < 0.0)
            return false;
        if (next == 0.0)
            break;
        a = next;
    }

    // Hands back the accepted state and not the working variables of the last substep; multipliers
    // are the sums over the plastic substeps.
    sigma = sigS;
    ep = epS;
    kappa = kappaS;
    multipliers = U;
    if (OvGaussAccessor* ysr = mp->savedAc(P::newYSR))
        ysr->setScalarValue(e, ip, yieldStrengthRatio(e, sigma, coords, ip, mask));
    counters.write(e, ip);
    return true;
}
