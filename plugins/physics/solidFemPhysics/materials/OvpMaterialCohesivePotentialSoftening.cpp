/*
 * Computes the normal and shear tractions of a plane joint and their 2 x 2 tangent from its
 * opening and sliding. checkLoadedData admits parameters for which the constants of Potential can
 * be formed; mechanicalConstitutiveModel then builds a Potential at the Gauss point, splits the
 * strain into separations and picks loading curve, secant, contact or separation by comparing them
 * with the old largest separations. It reads the old history and writes the new one, so repeated
 * calls within a step start from the same history. Index 0 is shear and index 1 normal in the
 * separations, the history and D.
 */
#include "OvpMaterialCohesivePotentialSoftening.h"

#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueInfo.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace OvpMechanicalDescription;

// Trial tractions down to this count as cohesive.
const double kTractionFloor = -1e-5;

QMap<QString, QVariant> materialCohesivePotentialSofteningDescription()
{
    const Common::ValueType scalar = shape(0);
    QMap<QString, QVariant> d;
    // The numbers here and in the Gauss attributes must agree with the enums Property and
    // GaussAttribute, which serve as read indexes.
    d.insert("properties",
             QVariant::fromValue(Common::ValueList{
                 value(0, "Gn", "Normal fracture energy", "kN/m", {scalar}, always()),
                 value(1, "Gs", "Shear fracture energy at direction 1", "kN/m", {scalar}, always()),
                 value(2, "Sn", "Normal strength", "kPa", {scalar}, always()),
                 value(3, "Ts", "Shear strength at direction 1", "kPa", {scalar}, always()),
                 value(4, "Tt", "Shear strength at direction 2", "kPa", {scalar}, equals("dimension", "", 3)),
                 value(5, "alpha", "Normal shape parameter", "", {scalar}, always()),
                 value(6, "beta", "Shear shape parameter", " ", {scalar}, always()),
                 value(7, "Ln", "Normal initial slope", "", {scalar}, always()),
                 value(8, "Ls", "Shear initial slope", " ", {scalar}, always())}));
    d.insert("gaussAttributes",
             QVariant::fromValue(Common::ValueList{
                 value(0, "delMax", "maximum fracture aperture", "m", {shape(1, -2, -1, false, 2, "12.4f")}, always()),
                 stateReference(1, 0)}));
    d.insert("savedGaussAttributes", QVariant::fromValue(Common::IntList{1}));
    d.insert("savedGaussAttributesPrefix", QStringLiteral("FEM_MEC"));
    return d;
}

// The potential of one point: its constants, shape functions and tractions.
struct Potential {
    // dN and dT are the final separations, mN and mT exponents; gamN, gamT, cN and cT carry the
    // energies. One of gamN and gamT is negative, which offsets the negative sign of F1 and makes
    // the tractions positive while the joint holds.
    double alpha, beta, mN, mT, dN, dT, gamN, gamT, cN, cT;

    Potential(double Gn, double Gs, double Sn, double Ts, double a, double b, double Ln, double Ls)
        : alpha(a), beta(b)
    {
        mN = a * (a - 1) * Ln * Ln / (1 - a * Ln * Ln);
        mT = b * (b - 1) * Ls * Ls / (1 - b * Ls * Ls);
        // The choice of mN and dN puts the peak Sn at un = Ln dN without sliding. With a = 2 and
        // Ln = 0.5, mN is 1 and dN = 1.5 Gn / Sn, or 0.0015 for Gn = 0.1 and Sn = 100. If Gn is
        // not below Gs, gamN is -0.2, F1(0.5) is -0.75 and Tn = 0.2 * 0.75 / 0.0015 = 100.
        dN = Gn / Sn * a * Ln * std::pow(1 - Ln, a - 1) * (a / mN + 1) * std::pow(a * Ln / mN + 1, mN - 1);
        dT = Gs / Ts * b * Ls * std::pow(1 - Ls, b - 1) * (b / mT + 1) * std::pow(b * Ls / mT + 1, mT - 1);
        cN = std::max(Gn - Gs, 0.0);
        cT = std::max(Gs - Gn, 0.0);
        const double pn = std::pow(a / mN, mN), pt = std::pow(b / mT, mT);
        // Each mode keeps its own energy: with Gn = 0.1 and Gs = 0.2, normalTerm(0) is -0.2 + 0.1
        // = -0.1, which is -Gn. Equal energies take the second branch, with cN and cT both 0.
        if (Gn < Gs) {
            gamN = pn;
            gamT = -Gs * pt;
        } else {
            gamN = -Gn * pn;
            gamT = pt;
        }
    }
    // (1 - y)^a (m / a + y)^m and its first two derivatives.
    static double F(double y, double a, double m) { return std::pow(1 - y, a) * std::pow(m / a + y, m); }
    // Equals -(m + a) y (1 - y)^(a - 1) (m / a + y)^(m - 1): zero at y = 0 and y = 1 and negative
    // between, so tractions start and end at zero.
    static double F1(double y, double a, double m)
    {
        const double r = m / a + y;
        return m * std::pow(1 - y, a) * std::pow(r, m - 1) - a * std::pow(1 - y, a - 1) * std::pow(r, m);
    }
    // For a below 2 the last power is infinite at y = 1, so the caller has to stay strictly below
    // the final separation.
    static double F2(double y, double a, double m)
    {
        const double r = m / a + y;
        return m * (m - 1) * std::pow(1 - y, a) * std::pow(r, m - 2) -
               2 * a * m * std::pow(1 - y, a - 1) * std::pow(r, m - 1) +
               a * (a - 1) * std::pow(1 - y, a - 2) * std::pow(r, m);
    }
    double y(double un) const { return un / dN; }
    double x(double ut) const { return std::abs(ut) / dT; }
    double normalTerm(double ut) const { return gamT * F(x(ut), beta, mT) + cT; }
    double shearTerm(double un) const { return gamN * F(y(un), alpha, mN) + cN; }
    double Tn(double un, double ut) const { return gamN / dN * F1(y(un), alpha, mN) * normalTerm(ut); }
    double Tt(double un, double ut) const { return gamT / dT * F1(x(ut), beta, mT) * shearTerm(un); }
    double dTnDun(double un, double ut) const { return gamN / (dN * dN) * F2(y(un), alpha, mN) * normalTerm(ut); }
    // The cross derivative of the magnitudes; the signs are the caller's.
    double cross(double un, double ut) const
    {
        return gamN / dN * gamT / dT * F1(y(un), alpha, mN) * F1(x(ut), beta, mT);
    }
    double dTtDut(double un, double ut) const { return gamT / (dT * dT) * F2(x(ut), beta, mT) * shearTerm(un); }
    // dTn/dun at zero separations.
    double initialNormalStiffness() const
    {
        // At y = 0, F2 reduces to -(m + a) (m / a)^(m - 1), and the last factor is normalTerm(0).
        // The result is positive and equals dTnDun(0, 0), so without sliding the tangent does not
        // jump between contact and first opening.
        return -(gamN / (dN * dN)) * std::pow(mN / alpha, mN - 1) * (mN + alpha) *
               (gamT * std::pow(mT / beta, mT) + cT);
    }
};

}  // namespace

OvpMaterialCohesivePotentialSoftening::OvpMaterialCohesivePotentialSoftening(int typeIndex, const QString& typeName,
                                                                             const OvLogCategory& logger)
    : OvpInterfaceMaterial(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialCohesivePotentialSoftening::instance(OvSimulationData*, int typeIndex,
                                                                             const QString& typeName,
                                                                             const OvLogCategory& logger)
{
    return new OvpMaterialCohesivePotentialSoftening(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialCohesivePotentialSoftening::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description = materialCohesivePotentialSofteningDescription();
    return &description;
}

// The readers below pass their enum index through here. checkLoadedData takes energies and
// strengths by index, so overriding one of those readers affects the model but not the check.
double OvpMaterialCohesivePotentialSoftening::property(int i, const OvElement* e, const arma::vec* coords,
                                                       int ip) const
{
    return propertyAc(i)->scalarValueAt(e, coords, ip);
}

double OvpMaterialCohesivePotentialSoftening::normalEnergy(const OvElement* e, const arma::vec* c, int ip) const
{
    return property(NormalEnergy, e, c, ip);
}
double OvpMaterialCohesivePotentialSoftening::shearEnergy(const OvElement* e, const arma::vec* c, int ip) const
{
    return property(ShearEnergy, e, c, ip);
}
double OvpMaterialCohesivePotentialSoftening::normalStrength(const OvElement* e, const arma::vec* c, int ip) const
{
    return property(NormalStrength, e, c, ip);
}
double OvpMaterialCohesivePotentialSoftening::shearStrength(const OvElement* e, const arma::vec* c, int ip) const
{
    return property(ShearStrength, e, c, ip);
}
double OvpMaterialCohesivePotentialSoftening::shearStrengthTwo(const OvElement* e, const arma::vec* c, int ip) const
{
    return property(ShearStrengthTwo, e, c, ip);
}
double OvpMaterialCohesivePotentialSoftening::normalShape(const OvElement* e, const arma::vec* c, int ip) const
{
    return property(NormalShape, e, c, ip);
}
double OvpMaterialCohesivePotentialSoftening::shearShape(const OvElement* e, const arma::vec* c, int ip) const
{
    return property(ShearShape, e, c, ip);
}
double OvpMaterialCohesivePotentialSoftening::normalSlope(const OvElement* e, const arma::vec* c, int ip) const
{
    return property(NormalSlope, e, c, ip);
}
double OvpMaterialCohesivePotentialSoftening::shearSlope(const OvElement* e, const arma::vec* c, int ip) const
{
    return property(ShearSlope, e, c, ip);
}

bool OvpMaterialCohesivePotentialSoftening::checkLoadedData(const OvElement* e) const
{
    if (nodeDim() != 2) {
        logger().log(ErrorLevel,
                     QStringLiteral("%1: cohesivePotentialSoftening supports plane interfaces only.").arg(typeName()));
        return false;
    }
    for (int i : {NormalEnergy, ShearEnergy, NormalStrength, ShearStrength}) {
        const double v = property(i, e, nullptr, -1);
        if (!(std::isfinite(v) && v > 0.0)) {
            logger().log(ErrorLevel, QStringLiteral("%1: Error invalid value %2 of property '%3'.")
                                         .arg(typeName())
                                         .arg(v)
                                         .arg(propertyAc(i)->info()->id()));
            return false;
        }
    }
    // As a > 1, the bound a Ln^2 < 1 also holds Ln below 1 and 1 - Ln positive as a base of the
    // powers. With a = 3, Ln = 0.5 passes (0.75) and Ln = 0.6 is refused (1.08).
    const double a = normalShape(e, nullptr, -1), b = shearShape(e, nullptr, -1);
    const double ln = normalSlope(e, nullptr, -1), ls = shearSlope(e, nullptr, -1);
    // So that mN, mT, dN and dT are finite and positive.
    if (!(a > 1.0 && b > 1.0 && ln > 0.0 && ls > 0.0 && a * ln * ln < 1.0 && b * ls * ls < 1.0 &&
          std::isfinite(a) && std::isfinite(b))) {
        logger().log(ErrorLevel, QStringLiteral("%1: Invalid shape or slope parameters.").arg(typeName()));
        return false;
    }
    return true;
}

bool OvpMaterialCohesivePotentialSoftening::mechanicalConstitutiveModel(const OvElement* e, arma::mat& D,
                                                                        const OvpMechanicPoint* mp,
                                                                        const arma::vec* coords,
                                                                        unsigned int mask) const
{
    using P = OvpMechanicPoint;
    const int ip = mp->ip;
    const int n = OvpMechanicalUtils::componentCount(mask);
    const double* previous = gaussAttrAc(OldMaximumSeparation)->valueAt(e, ip, coords);
    const double utMax = previous[0], unMax = previous[1];
    double state = mp->savedAc(P::newState)->scalarValueAt(e, ip, coords);
    arma::vec full(mp->savedAc(P::newStrain)->valueAt(e, ip, coords), n), d(2, arma::fill::zeros);
    if (!splitJoinTensorToInterface(e, full, d, true))
        logger().log(ErrorLevel, QStringLiteral("Error to split cohesive strains"));
    const double ut = d(0), un = d(1), aut = std::abs(ut), s = ut >= 0.0 ? 1.0 : -1.0;
    const Potential pot(normalEnergy(e, coords, ip), shearEnergy(e, coords, ip), normalStrength(e, coords, ip),
                        shearStrength(e, coords, ip), normalShape(e, coords, ip), shearShape(e, coords, ip),
                        normalSlope(e, coords, ip), shearSlope(e, coords, ip));
    // A closed joint counts as zero opening in the shear law, so contact pressure does not change
    // the shear traction.
    const double unC = std::max(un, 0.0);
    // A largest separation at or past the final one leaves that row separated
    // before a shape function is evaluated outside [0, 1].
    const bool normalGone = unMax >= pot.dN, shearGone = utMax >= pot.dT;
    // Once either separation reaches its final value, the opening and shear tractions both vanish;
    // contact still carries pressure.
    const bool inRange = unC < pot.dN && aut < pot.dT;
    double B = 0.0, W = 0.0;
    // The division is reached with 0 <= un < unMax, so unMax is positive. The secant runs to the
    // origin: with Tn = 80 at unMax = 0.001, un = 0.00025 gives 20.
    if (un >= 0.0 && inRange && !normalGone)
        B = un >= unMax ? pot.Tn(un, ut) : pot.Tn(unMax, ut) * un / unMax;
    if (inRange && !shearGone)
        W = aut >= utMax ? pot.Tt(unC, ut) : pot.Tt(unC, utMax) * aut / utMax;
    D.zeros(2, 2);
    double tn = 0.0, tt = 0.0;
    if (un < 0.0) {
        // Contact is linear and uncoupled from sliding, and leaves the state as it was read.
        D(1, 1) = pot.initialNormalStiffness();
        tn = D(1, 1) * un;
    } else if (inRange && !normalGone && B >= kTractionFloor) {
        tn = B;
        if (un >= unMax) {
            D(1, 1) = pot.dTnDun(un, ut);
            // cross works with the magnitude of ut; s is the derivative of that magnitude.
            D(1, 0) = s * pot.cross(un, ut);
            state = Loading;
        } else {
            D(1, 1) = pot.Tn(unMax, ut) / unMax;
            D(1, 0) = s * pot.cross(unMax, ut) * un / unMax;
            state = Secant;
        }
    } else {
        // The state follows the normal direction alone: with normalGone set, the shear row below
        // can still carry traction.
        state = Separated;
    }
    if (inRange && !shearGone && W >= kTractionFloor) {
        // With Gn = 0.2 and Gs = 0.1, shearTerm runs from -0.1 at zero opening towards 0.1 near
        // dN. Past its change of sign W is negative, and below the floor the shear row stays zero.
        // The floor admits the tiny negative values rounding can leave where F1 is zero.
        tt = s * W;
        if (aut >= utMax) {
            // The sign enters twice here, through tt and through the magnitude of ut, and cancels;
            // the coupling term has it once.
            D(0, 0) = pot.dTtDut(unC, ut);
            D(0, 1) = s * pot.cross(unC, ut);
        } else {
            D(0, 0) = pot.Tt(unC, utMax) / utMax;
            // On a secant this generally differs from D(1, 0), so D must not be taken as
            // symmetric.
            D(0, 1) = s * pot.cross(unC, utMax) * aut / utMax;
        }
    }
    arma::vec history(nodeDim(), arma::fill::zeros);
    history(0) = utMax;
    history(1) = unMax;
    // A maximum grows only beyond the initial slope point. With dN = 0.0015 and Ln = 0.5 that
    // point is 0.00075: an opening of 0.0006 leaves no trace and closing retraces the curve, while
    // 0.0009 is recorded.
    if (aut > utMax && aut > shearSlope(e, coords, ip) * pot.dT)
        history(0) = aut;
    if (un > unMax && un > normalSlope(e, coords, ip) * pot.dN)
        history(1) = un;
    // The strain vector is reused for the stress, with the normal traction in entry 1 and shear in
    // entry 3; the mask must therefore give at least four components.
    full.zeros();
    full(1) = tn;
    full(3) = tt;
    mp->savedAc(P::newStress)->setValue(e, ip, full.memptr());
    gaussAttrAc(MaximumSeparation)->setValue(e, ip, history.memptr());
    mp->savedAc(P::newState)->setScalarValue(e, ip, state);
    return true;
}
