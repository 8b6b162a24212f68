/*
 * Computes stress and tangent of a material that softens in tension and crushes in compression. At
 * a Gauss point, mechanicalConstitutiveModel forms the undamaged stress from the total strain,
 * damageCriterion raises the thresholds kappaT and kappaC, damageLaw turns them into one damage D,
 * and the results go back to the point. The static helpers hold the formulas and take their
 * constants in one struct, so the plastic-damage model can run them too. checkLoadedData and
 * setInitialConditions establish what they rely on: positive divisors, a small enough element and
 * positive thresholds.
 */
#include "OvpMaterialCrackingCrushingDamage.h"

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

QMap<QString, QVariant> materialCrackingCrushingDamageDescription(const QMap<QString, QVariant>& elastic)
{
    QMap<QString, QVariant> d = elastic;
    using Material = OvpMaterialCrackingCrushingDamage;
    Material::appendDamageProperties(d, Material::UltimateCompressiveStrength);
    // The ids must equal the GaussAttribute enum used with gaussAttrAc. Even ids hold the values
    // being computed; each odd id refers to the even one before it as its old state, such as 3 to
    // 2.
    d.insert("gaussAttributes",
             QVariant::fromValue(Common::ValueList{
                 value(0, "Sdv", "Scalar damage variable", "", {shape(0, -1, -1, false, 2)}, always()),
                 stateReference(1, 0),
                 value(2, "Tisv", "Tensile internal state variable", "", {shape(0, -1, -1, false, 2)}, always()),
                 stateReference(3, 2),
                 value(4, "Cisv", "Compressive internal state variable", "", {shape(0, -1, -1, false, 2)},
                       always()),
                 stateReference(5, 4)}));
    d.insert("savedGaussAttributes", QVariant::fromValue(Common::IntList{1, 3, 5}));
    d.insert("savedGaussAttributesPrefix", QStringLiteral("FEM_MEC"));
    // The crushing energy bounds the element size: the solid checks every element.
    d.insert("checkEveryElement", true);
    return d;
}

// Exactly 0 counts as off, so a zero principal stress opens neither criterion.
double heaviside(double x) { return x > 0.0 ? 1.0 : 0.0; }

const char* const kInvalidSize = "MaterialCrackingCrushingDamage: Invalid Finite Element Size";

}  // namespace

// Ids run without gaps from first and have to agree with the enum of the calling model: with first
// = 4, Fcm is 4, Gf is 12 and Lchmin is 15. Inserting a property in the middle shifts the later
// ids.
void OvpMaterialCrackingCrushingDamage::appendDamageProperties(QMap<QString, QVariant>& d, int first)
{
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(first, "Fcm", "Ultimate compressive strength of the material", "kPa", {shape(0)}, always())
               << value(first + 1, "Rcm",
                        "Strain that corresponds to the ultimate uniaxial compressive strength of the material", "",
                        {shape(0)}, always())
               << value(first + 2, "Ft0", "Uniaxial tensile strength of the material", "kPa", {shape(0)}, always())
               << value(first + 3, "Fbt", "Biaxial tensile strength of the material", "kPa", {shape(0)}, always())
               << value(first + 4, "Ftc", "Tensile criterion shape parameter", "kPa", {shape(0)}, always())
               << value(first + 5, "Fc0", "Uniaxial compressive stress in which the damage process is initialized",
                        "kPa", {shape(0)}, always())
               << value(first + 6, "Fbc", "Biaxial compressive strength of the material", "kPa", {shape(0)}, always())
               << value(first + 7, "Rho", "Triaxial compression adjustment parameter", "", {shape(0)}, always())
               << value(first + 8, "Gf", "Fracture energy", "kN/m", {shape(0)}, always())
               << value(first + 9, "Gc", "Crushing energy", "kN/m", {shape(0)}, always())
               << value(first + 10, "Lch", "User-defined characteristic element length", "m", {shape(0)}, never())
               << value(first + 11, "Lchmin", "Minimum characteristic element length", "m", {shape(0)}, never());
    d.insert("properties", QVariant::fromValue(properties));
}

OvpMaterialCrackingCrushingDamage::OvpMaterialCrackingCrushingDamage(int typeIndex, const QString& typeName,
                                                                     const OvLogCategory& logger)
    : OvpMechanicalMaterialElastic(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialCrackingCrushingDamage::instance(OvSimulationData*, int typeIndex,
                                                                         const QString& typeName,
                                                                         const OvLogCategory& logger)
{
    return new OvpMaterialCrackingCrushingDamage(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialCrackingCrushingDamage::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description =
        materialCrackingCrushingDamageDescription(*OvpMechanicalMaterialElastic::materialMetaDataMap());
    return &description;
}

// constantsOf collects the strengths, shape constants and energies through these virtual getters,
// so an override changes the criterion and the law together.
double OvpMaterialCrackingCrushingDamage::ultimateUniaxialCompressiveStrength(const OvElement* e,
                                                                              const arma::vec* coords, int ip) const
{
    return scalarProperty(UltimateCompressiveStrength, e, coords, ip);
}

double OvpMaterialCrackingCrushingDamage::strainAtUltimateCompressiveStrength(const OvElement* e,
                                                                              const arma::vec* coords, int ip) const
{
    return scalarProperty(StrainAtUltimateStrength, e, coords, ip);
}

double OvpMaterialCrackingCrushingDamage::uniaxialTensileStrength(const OvElement* e, const arma::vec* coords,
                                                                  int ip) const
{
    return scalarProperty(TensileStrength, e, coords, ip);
}

double OvpMaterialCrackingCrushingDamage::biaxialTensileStrength(const OvElement* e, const arma::vec* coords,
                                                                 int ip) const
{
    return scalarProperty(BiaxialTensileStrength, e, coords, ip);
}

double OvpMaterialCrackingCrushingDamage::tensileCriterionShapeParameter(const OvElement* e, const arma::vec* coords,
                                                                         int ip) const
{
    return scalarProperty(TensileShape, e, coords, ip);
}

double OvpMaterialCrackingCrushingDamage::elasticUniaxialCompressiveLimit(const OvElement* e,
                                                                          const arma::vec* coords, int ip) const
{
    return scalarProperty(ElasticCompressiveLimit, e, coords, ip);
}

double OvpMaterialCrackingCrushingDamage::biaxialCompressiveStrength(const OvElement* e, const arma::vec* coords,
                                                                     int ip) const
{
    return scalarProperty(BiaxialCompressiveStrength, e, coords, ip);
}

double OvpMaterialCrackingCrushingDamage::parameterRho(const OvElement* e, const arma::vec* coords, int ip) const
{
    return scalarProperty(Rho, e, coords, ip);
}

double OvpMaterialCrackingCrushingDamage::fractureEnergy(const OvElement* e, const arma::vec* coords, int ip) const
{
    return scalarProperty(FractureEnergy, e, coords, ip);
}

double OvpMaterialCrackingCrushingDamage::crushingEnergy(const OvElement* e, const arma::vec* coords, int ip) const
{
    return scalarProperty(CrushingEnergy, e, coords, ip);
}

double OvpMaterialCrackingCrushingDamage::userDefinedCharacteristicLength(const OvElement* e,
                                                                          const arma::vec* coords, int ip) const
{
    return scalarProperty(UserLength, e, coords, ip);
}

double OvpMaterialCrackingCrushingDamage::minimumCharacteristicLength(const OvElement* e, const arma::vec* coords,
                                                                      int ip) const
{
    return scalarProperty(MinimumLength, e, coords, ip);
}

double OvpMaterialCrackingCrushingDamage::characteristicLength(const OvElement* e, const arma::vec* coords, int ip,
                                                               OvValueAccessor* nodeAc, bool correct) const
{
    return regularisedLength(userDefinedCharacteristicLength(e, coords, ip), minimumCharacteristicLength(e, coords, ip),
                             e, nodeAc, correct);
}

// The floor also applies to the user's length: user 0.02 with minimum 0.05 gives 0.05, while user
// 0 takes the cell's size.
double OvpMaterialCrackingCrushingDamage::regularisedLength(double user, double minimum, const OvElement* e,
                                                            OvValueAccessor* nodeAc, bool correct)
{
    return std::max(minimum, user > 0.0 ? user : OvpMechanicalUtils::characteristicLength(e, nodeAc, correct));
}

// Area under the quadratic Bezier curve with control points (sel / E, sel), (fc / E, fc) and (ec,
// fc); the elastic triangle before sel / E is not included. With E = 30e6, sel = 15000, fc = 30000
// and ec = 0.002 the terms are -5, -11.25 and 55, in total 38.75 kPa. A Gc of 20 kN/m then needs
// an element below 20 / 38.75 = 0.516 m.
double OvpMaterialCrackingCrushingDamage::prePeakEnergy(const Constants& k)
{
    const double eel = k.sel / k.E, ef = k.fc / k.E;
    return (k.sel - k.fc) * ef / 3.0 - (k.sel + k.fc) * eel / 2.0 + (5.0 * k.fc + k.sel) * k.ec / 6.0;
}

void OvpMaterialCrackingCrushingDamage::startThresholds(const Constants& k, double& kappaT, double& kappaC)
{
    if (!(kappaT > 0.0))
        kappaT = k.ft / k.E;
    if (!(kappaC > 0.0))
        kappaC = k.sel / k.E;
}

// Tension is positive. Both criteria are scaled so that a uniaxial stress s of their own sign
// gives the strain s / E. The thresholds come in as the largest values reached so far and can grow
// but not shrink, which keeps damage from healing on unloading.
void OvpMaterialCrackingCrushingDamage::equivalentStrains(const arma::mat& De, const arma::vec& sigma,
                                                          unsigned int mask, const Constants& k, double& kappaT,
                                                          double& kappaC, arma::vec& dT, arma::vec& dC)
{
    const arma::uword n = sigma.n_elem;
    const double E = k.E;
    // In equal biaxial tension s, I1 = 2s, q = s and smax = s, so the tensile sum is s (beta + 2
    // alpha + c) = s (1 + alpha) = s ft / fbt. The starting threshold ft / E is thus met at s =
    // fbt.
    const double alpha = k.ft / k.fbt - 1.0, beta = k.ft / k.ftc + alpha, c = 1.0 - alpha - beta;
    // alphaC does the same in compression: with fc = 30000 and fbc = 34800 it is 4800 / 39600 =
    // 0.121, and equal biaxial pressure fbc gives fc / E. gamma acts where even the largest
    // principal stress is negative.
    const double alphaC = (k.fbc - k.fc) / (2.0 * k.fbc - k.fc), gamma = 3.0 * (1.0 - k.rho) / (2.0 * k.rho - 1.0);

    const double I1 = OvpMechanicalUtils::firstInvariant(sigma, mask);
    double J2 = OvpMechanicalUtils::secondDeviatoricInvariant(sigma, mask);
    const double J3 = OvpMechanicalUtils::thirdDeviatoricInvariant(sigma, mask);
    arma::vec dI1(n), dJ2(n), dJ3(n), dTheta(n, arma::fill::zeros);
    OvpMechanicalUtils::firstInvariantGradient(sigma, mask, dI1);
    OvpMechanicalUtils::secondDeviatoricInvariantGradient(sigma, mask, dJ2);
    OvpMechanicalUtils::thirdDeviatoricInvariantGradient(sigma, mask, dJ3);
    // The tests compare without dividing by I1: pure shear (I1 = J3 = 0)
    // takes the general branch, whose Lode-angle gradient stays finite.
    double s1 = 0.0, s3 = 0.0;
    // The gradients below divide by J2, so a nearly hydrostatic stress needs its own path: s1 and
    // s3 stay 0 and both extreme principal stresses become I1 / 3. The second test catches zero
    // stress, where the first would compare 0 < 0.
    const bool hydrostatic = std::abs(J2) < 1e-10 * I1 * I1 || std::abs(J2) + std::abs(J3) == 0.0;
    if (hydrostatic) {
        J2 = 0.0;
        dJ2.zeros();
    } else if (std::abs(J3) < 1e-10 * std::abs(I1 * I1 * I1)) {
        s1 = std::sqrt(J2);
        s3 = -s1;
    } else {
        // x is the sine of three times the Lode angle: 1 in uniaxial compression, -1 in uniaxial
        // tension. Rounding can push it past these ends, where asin gives NaN. The angle gradient
        // divides by cos(3 theta), which is 0 there, so dTheta is left at zero.
        const double x = -3.0 * std::sqrt(3.0) * J3 / (2.0 * std::pow(J2, 1.5));
        const double r = std::sqrt(3.0 * J2);
        if (x >= 1.0) {
            s1 = r / 3.0;
            s3 = -2.0 * r / 3.0;
        } else if (x <= -1.0) {
            s1 = 2.0 * r / 3.0;
            s3 = -r / 3.0;
        } else {
            const double theta = std::asin(x) / 3.0;
            s1 = (std::cos(theta) - std::sin(theta) / std::sqrt(3.0)) * std::sqrt(J2);
            s3 = -(std::cos(theta) + std::sin(theta) / std::sqrt(3.0)) * std::sqrt(J2);
            dTheta = -std::sqrt(3.0) / (2.0 * std::cos(3.0 * theta)) * (dJ3 - 1.5 * (J3 / J2) * dJ2) /
                     std::pow(J2, 1.5);
        }
    }
    double smax = I1 / 3.0 + s1, smin = I1 / 3.0 + s3;
    // In uniaxial compression I1 / 3 and s1 cancel. A positive rounding residue would pass for
    // tension and open the tensile criterion, so values tiny against the deviator become 0.
    if (std::abs(smax) < 1e-6 * std::abs(s1))
        smax = 0.0;
    if (std::abs(smin) < 1e-6 * std::abs(s3))
        smin = 0.0;

    const double q = std::sqrt(3.0 * J2);
    const double epsT = (beta * q + alpha * I1 + c * std::max(smax, 0.0)) * heaviside(smax) / E;
    const double epsC =
        (alphaC * I1 + q - gamma * std::max(-smax, 0.0)) * heaviside(-smin) / ((1.0 - alphaC) * E);
    if (epsT > kappaT)
        kappaT = epsT;
    if (epsC > kappaC)
        kappaC = epsC;

    arma::vec dSmax = dI1 / 3.0;
    // St and Sc are gradients over stress, formed even where heaviside switched the strain off. A
    // caller must therefore use one just where its threshold grew, as both constitutive models do.
    arma::vec St = alpha * dI1 + heaviside(smax) * c * dSmax;
    arma::vec Sc = alphaC * dI1 + heaviside(-smax) * gamma * dSmax;
    if (!hydrostatic) {
        dSmax += s1 / (2.0 * J2) * dJ2 + (2.0 * s3 + s1) / std::sqrt(3.0) * dTheta;
        const double root = std::sqrt(3.0 / J2);
        St = alpha * dI1 + 0.5 * beta * root * dJ2 + heaviside(smax) * c * dSmax;
        Sc = alphaC * dI1 + 0.5 * root * dJ2 + heaviside(-smax) * gamma * dSmax;
    }
    // The stiffness turns a gradient over stress into one over elastic strain.
    dT = De * St / E;
    dC = De * Sc / ((1.0 - alphaC) * E);
}

void OvpMaterialCrackingCrushingDamage::damage(const Constants& k, double h, double kappaT, double kappaC, double& D,
                                               double& dDdT, double& dDdC)
{
    // Past the tensile peak the stress is ft exp(-Ht (kappaT - et0)), with area ft / Ht = Gf / h.
    // Multiplied by the element size this spends Gf whatever the mesh size.
    const double et0 = k.ft / k.E, eel = k.sel / k.E, ef = k.fc / k.E, ec = k.ec, Ht = k.ft * h / k.Gf;
    const double a = eel - 2.0 * ef + ec, b = 2.0 * (ef - eel);
    // Solves a m^2 + b m + eel = kappaC for the curve parameter m, 0 at the elastic limit and 1 at
    // the peak. With the constants of the prePeakEnergy example, a = 0.0005 and b = 0.001, so
    // kappaC = 0.001125 gives m = 0.5. Then dc = 1 - 0.111 - 0.667 = 0.222 and the stress (1 - dc)
    // E kappaC is 26250. Past ec, m is not used.
    const double m = a == 0.0 ? (kappaC - eel) / b : (std::sqrt(b * b - 4.0 * a * (eel - kappaC)) - b) / (2.0 * a);
    // Sets the bell's width so that its area, fc sqrt(pi) / (2 sqrt(r)), equals Gc / h -
    // prePeakEnergy. At h = Gc / prePeakEnergy this divides by zero, and beyond it the square
    // would hide the wrong sign; damageLaw refuses both.
    const double r = 0.7853981633974483 * std::pow(k.fc * h / (k.Gc - prePeakEnergy(k) * h), 2);
    const double dt = 1.0 - (et0 / kappaT) * std::exp(-Ht * (kappaT - et0));
    const double dc = kappaC < ec ? 1.0 - (eel / kappaC) * (1.0 - m) * (1.0 - m) - (ef / kappaC) * (2.0 - m) * m
                                  : 1.0 - (ef / kappaC) * std::exp(-r * (kappaC - ec) * (kappaC - ec));
    // The undamaged fractions multiply: dt = 0.5 and dc = 0.2 give D = 1 - 0.5 * 0.8 = 0.6.
    D = 1.0 - (1.0 - dt) * (1.0 - dc);
    // At the starting threshold dt is exactly 0, because startThresholds forms ft / E by the same
    // expression; the derivative is then 0 instead of the softening slope.
    dDdT = dt == 0.0 ? 0.0 : (1.0 / kappaT + Ht) * (1.0 - dt) * (1.0 - dc);
    // Before the peak, 1 - dc is the curve's stress over E kappaC, so the derivative needs the
    // curve's slope, b (1 - m) / (2 a m + b). After the peak the bell is differentiated directly.
    if (dc == 0.0)
        dDdC = 0.0;
    else if (kappaC < ec)
        dDdC = ((1.0 - dc) - b * (1.0 - m) / (2.0 * a * m + b)) * (1.0 - dt) / kappaC;
    else
        dDdC = (2.0 * r * (kappaC - ec) + 1.0 / kappaC) * (1.0 - dt) * (1.0 - dc);
}

bool OvpMaterialCrackingCrushingDamage::damageCriterion(const OvElement* e, const OvpMechanicPoint* mp,
                                                        const arma::vec* coords, unsigned int mask,
                                                        arma::vec sigma, double& kappaT, double& kappaC,
                                                        arma::vec& dT, arma::vec& dC, unsigned int ps) const
{
    const int ip = mp->ip;
    SmallMatrix De(sigma.n_elem);
    stiffness(e, mask, De.m, coords, ps, ip);
    equivalentStrains(De.m, sigma, mask, constantsOf(this, e, coords, ip), kappaT, kappaC, dT, dC);
    return true;
}

bool OvpMaterialCrackingCrushingDamage::damageLaw(const OvElement* e, const arma::vec* coords,
                                                  const OvpMechanicPoint* mp, double kappaT, double kappaC, double& D,
                                                  double& dDdT, double& dDdC) const
{
    const int ip = mp->ip;
    const double h = characteristicLength(e, coords, ip, nodeAc(), true);
    const Constants k = constantsOf(this, e, coords, ip);
    if (h >= k.Gc / prePeakEnergy(k)) {
        logger().log(ErrorLevel, QString::fromLatin1(kInvalidSize));
        return false;
    }
    damage(k, h, kappaT, kappaC, D, dDdT, dDdC);
    return true;
}

// Needs newStrain stored in the point beforehand. Old histories are read and new ones written
// under separate ids, so calling it again within an iteration starts from the same state and does
// not accumulate damage.
bool OvpMaterialCrackingCrushingDamage::mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                                    const OvpMechanicPoint* mp,
                                                                    const arma::vec* coords, const arma::vec&,
                                                                    unsigned int mask, bool ps) const
{
    const int ip = mp->ip;
    if (!compressible(e, coords, ip, mask, ps))
        return false;
    const arma::uword n = componentCount(mask);
    double damage = gaussAttrAc(OldDamage)->scalarValueAt(e, ip, coords);
    double kappaTOld = gaussAttrAc(OldTensileVariable)->scalarValueAt(e, ip, coords);
    double kappaCOld = gaussAttrAc(OldCompressiveVariable)->scalarValueAt(e, ip, coords);
    if (!(kappaTOld > 0.0 && kappaCOld > 0.0))
        startThresholds(constantsOf(this, e, coords, ip), kappaTOld, kappaCOld);
    double kappaT = kappaTOld, kappaC = kappaCOld;
    const arma::vec strain(mp->savedAc(OvpMechanicPoint::newStrain)->valueAt(e, ip, coords), n);
    SmallMatrix De(n);
    stiffness(e, mask, De.m, coords, ps, ip);
    const arma::vec effective = De.m * strain;
    arma::vec dT(n, arma::fill::zeros), dC(n, arma::fill::zeros);
    double dDdT = 0.0, dDdC = 0.0;
    damageCriterion(e, mp, coords, mask, effective, kappaT, kappaC, dT, dC, ps);
    // An element too large for the crushing energy has no sound answer.
    if (!damageLaw(e, coords, mp, kappaT, kappaC, damage, dDdT, dDdC))
        return false;
    const arma::vec stress = (1.0 - damage) * effective;

    if (D.n_rows != n || D.n_cols != n)
        D.set_size(n, n);
    D = (1.0 - damage) * De.m;
    // Subtracts the stress lost per unit strain through growing damage. Without growth the damage
    // is constant and the secant stiffness above is the full tangent, so the term is skipped on
    // unloading.
    auto soften = [&](double grown, double dD, arma::vec& dKappa) {
        if (!(grown > 0.0))
            return;
        if (ps && n > 2)
            dKappa(2) = 0.0;
        for (arma::uword i = 0; i < n; ++i)
            for (arma::uword j = 0; j < n; ++j)
                D(i, j) -= dD * effective(i) * dKappa(j);
        if (ps && n > 2)
            D(2, 2) = 1.0;
    };
    soften(kappaT - kappaTOld, dDdT, dT);
    soften(kappaC - kappaCOld, dDdC, dC);

    return OvpGaussVector::writeVector(mp->savedAc(OvpMechanicPoint::newStress), e, ip, stress) &&
           gaussAttrAc(Damage)->setValue(e, ip, &damage) &&
           gaussAttrAc(TensileVariable)->setValue(e, ip, &kappaT) &&
           gaussAttrAc(CompressiveVariable)->setValue(e, ip, &kappaC);
}

// Stores each threshold under both its current and its old id, so the first step reads a positive
// old value. Positive histories already there are kept.
bool OvpMaterialCrackingCrushingDamage::setInitialConditions(const OvElement* e, OvpMechanicPoint* mp,
                                                             const arma::vec* coords, unsigned int) const
{
    const int ip = mp->ip;
    double kappaT = gaussAttrAc(OldTensileVariable)->scalarValueAt(e, ip, coords);
    double kappaC = gaussAttrAc(OldCompressiveVariable)->scalarValueAt(e, ip, coords);
    startThresholds(constantsOf(this, e, coords, ip), kappaT, kappaC);
    return gaussAttrAc(TensileVariable)->setValue(e, ip, &kappaT) &&
           gaussAttrAc(OldTensileVariable)->setValue(e, ip, &kappaT) &&
           gaussAttrAc(CompressiveVariable)->setValue(e, ip, &kappaC) &&
           gaussAttrAc(OldCompressiveVariable)->setValue(e, ip, &kappaC);
}

// The order matters: the size test comes last because prePeakEnergy divides by E and makes sense
// just for finite, positive strengths. The first failure is logged and ends the check.
bool OvpMaterialCrackingCrushingDamage::checkLoadedData(const OvElement* e) const
{
    if (!OvpMechanicalMaterialElastic::checkLoadedData(e))
        return false;
    if (!propertyAc(YoungModulus)) {
        logger().log(ErrorLevel, QStringLiteral("MaterialCrackingCrushingDamage: Missing property E"));
        return false;
    }
    auto invalid = [&](int p, double v) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error invalid value %2 of property '%3'.")
                                     .arg(typeName())
                                     .arg(v)
                                     .arg(propertyAc(p)->info()->id()));
        return false;
    };
    for (int p = UltimateCompressiveStrength; p <= MinimumLength; ++p) {
        if (!propertyAc(p))
            continue;
        const double v = scalarProperty(p, e, nullptr, 0);
        if (!std::isfinite(v))
            return invalid(p, v);
    }
    // The criteria and laws divide by these.
    for (int p : {UltimateCompressiveStrength, StrainAtUltimateStrength, TensileStrength, BiaxialTensileStrength,
                  TensileShape, ElasticCompressiveLimit, BiaxialCompressiveStrength, FractureEnergy,
                  CrushingEnergy}) {
        // Rho and the two lengths are not in this list: a user length of 0 selects the cell's size
        // and a minimum of 0 sets no floor.
        const double v = scalarProperty(p, e, nullptr, 0);
        if (!(v > 0.0))
            return invalid(p, v);
    }
    // gamma divides by 2 rho - 1, which is 0 here.
    if (parameterRho(e, nullptr, 0) == 0.5)
        return invalid(Rho, 0.5);
    const double g = prePeakEnergy(constantsOf(this, e, nullptr, 0));
    if (characteristicLength(e, nullptr, 0, nodeAc(), true) >= crushingEnergy(e, nullptr, 0) / g) {
        logger().log(ErrorLevel, QString::fromLatin1(kInvalidSize));
        return false;
    }
    return true;
}
