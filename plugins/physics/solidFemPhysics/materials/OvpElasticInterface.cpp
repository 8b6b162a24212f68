/*
 * Computes the tractions and the tangent of an elastic joint whose normal response follows one of
 * three closure laws: linear, penalty or Barton-Bandis. A call of mechanicalConstitutiveModel
 * reduces the stored strains and stress to joint components, shears first and normal last, adds
 * the traction increment to the old traction and expands the result into the new stress. Positive
 * normal displacement opens the joint and compression is negative. setInitialConditions has to run
 * before a Barton-Bandis step, as it stores the maximum closure "Vm" which both the stress and the
 * tangent read. checkLoadedData screens the properties that the other methods then use without
 * further tests.
 */
#include "OvpElasticInterface.h"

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

// Penalty factor of closure model 1.
const double kPenalty = 1000.0;
// Barton-Bandis: below 99 % of the maximum closure the tangent stays at
// its value there, 1e4 Kn, instead of running into the pole at -gap.
const double kClosureFraction = 0.01;

QMap<QString, QVariant> elasticInterfaceDescription()
{
    // The stiffness getters use their accessors without a null test, so the conditions here must
    // require each stiffness that is read. "Gap" and "Closure" are optional because their getters
    // fall back to 0 and to the linear model.
    const Common::ValueType scalar = shape(0);
    QMap<QString, QVariant> d;
    d.insert("properties",
             QVariant::fromValue(Common::ValueList{
                 value(0, "Kn", "Normal elastic stiffness", "kPa/m", {scalar}, always()),
                 value(1, "Ks", "Shear elastic stiffness at direction 1", "kPa/m", {scalar},
                       Common::RequiredIf("dimension", "", Common::RequiredIf::Ge, 2)),
                 value(2, "Kt", "Shear elastic stiffness at direction 2", "kPa/m", {scalar},
                       equals("dimension", "", 3)),
                 value(3, "Gap", "Initial gap opening", "m", {scalar}, never()),
                 value(4, "Closure", "Fracture closure model", " ", {scalar}, never())}));
    d.insert("gaussAttributes", QVariant::fromValue(Common::ValueList{value(
                                    0, "Vm", "maximum closure", "m", {shape(0, -1, -1, false, 1)}, always())}));
    // "Vm" is written once, from the initial stress: a restart needs it.
    d.insert("savedGaussAttributes", QVariant::fromValue(Common::IntList{0}));
    d.insert("savedGaussAttributesPrefix", QStringLiteral("FEM_MEC"));
    return d;
}

}  // namespace

OvpElasticInterface::OvpElasticInterface(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpInterfaceMaterial(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpElasticInterface::instance(OvSimulationData*, int typeIndex, const QString& typeName,
                                                           const OvLogCategory& logger)
{
    // The caller receives a plain new object; no pointer to it is kept here.
    return new OvpElasticInterface(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpElasticInterface::materialMetaDataMap() const
{
    // Built on the first call and shared by all objects of the class, so the returned pointer
    // stays valid and must not be deleted.
    static const QMap<QString, QVariant> description = elasticInterfaceDescription();
    return &description;
}

bool OvpElasticInterface::refuseProperty(int property, double v) const
{
    // An unbound property is reported by its number, as there is no accessor to give its name.
    OvCellAccessor* ac = propertyAc(property);
    logger().log(ErrorLevel, QStringLiteral("%1: Error invalid value %2 of property '%3'.")
                                 .arg(typeName())
                                 .arg(v)
                                 .arg(ac ? ac->info()->id() : QString::number(property)));
    return false;
}

bool OvpElasticInterface::checkLoadedData(const OvElement* e) const
{
    // The second shear stiffness is read only in 3D, the one case where "Kt" is required;
    // otherwise 1.0 stands in and passes the test below.
    const int m = nodeDim();
    const struct {
        int property;
        double v;
    } stiffnesses[] = {{NormalStiffness, normalElasticStiffness(e, nullptr, -1)},
                       {ShearStiffness, shearElasticStiffness(e, nullptr, -1)},
                       {ShearStiffnessTwo, m == 3 ? shearElasticStiffnessTwo(e, nullptr, -1) : 1.0}};
    // Written as a negation so that NaN fails as well. Kn is later a divisor in
    // setInitialConditions, so zero cannot be let through.
    for (const auto& s : stiffnesses)
        if (!(std::isfinite(s.v) && s.v > 0.0))
            return refuseProperty(s.property, s.v);
    const double gap = fractureOpening(e, nullptr, -1);
    if (!(std::isfinite(gap) && gap >= 0.0))
        return refuseProperty(GapOpening, gap);
    // A code that is not finite would match neither 1 nor 2 and quietly select the linear model,
    // so it is refused here.
    if (OvCellAccessor* ac = propertyAc(Closure)) {
        const double code = ac->scalarValueAt(e, nullptr, -1);
        if (!std::isfinite(code))
            return refuseProperty(Closure, code);
    }
    // With a zero gap the equation for Vm in setInitialConditions gives Vm = 0, and the hyperbola,
    // which divides by Vm, has no meaning.
    if (fractureClosureModel(e, nullptr, -1) == BartonBandisClosure && !(gap > 0.0)) {
        logger().log(ErrorLevel,
                     QStringLiteral("%1: Barton-Bandis closure needs a positive initial gap.").arg(typeName()));
        return false;
    }
    return true;
}

double OvpElasticInterface::normalElasticStiffness(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(NormalStiffness)->scalarValueAt(e, coords, ip);
}

double OvpElasticInterface::shearElasticStiffness(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(ShearStiffness)->scalarValueAt(e, coords, ip);
}

double OvpElasticInterface::shearElasticStiffnessTwo(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(ShearStiffnessTwo)->scalarValueAt(e, coords, ip);
}

double OvpElasticInterface::fractureOpening(const OvElement* e, const arma::vec* coords, int ip) const
{
    OvCellAccessor* ac = propertyAc(GapOpening);
    return ac ? ac->scalarValueAt(e, coords, ip) : 0.0;
}

OvpElasticInterface::closureModel OvpElasticInterface::fractureClosureModel(const OvElement* e,
                                                                            const arma::vec* coords, int ip) const
{
    OvCellAccessor* ac = propertyAc(Closure);
    if (!ac)
        return LinearClosure;
    // The fraction is cut off, so 2.7 selects Barton-Bandis; a code other than 1 or 2, such as 7,
    // gives the linear model.
    const double code = std::trunc(ac->scalarValueAt(e, coords, ip));
    return code == 1.0 ? PenaltyClosure : code == 2.0 ? BartonBandisClosure : LinearClosure;
}

// D must arrive sized: its row count, 2 or 3, decides between one and two shear directions, and
// the last diagonal entry is the normal one. normalFactor scales that entry alone.
bool OvpElasticInterface::fillElasticStiffnessMatrix(const OvElement* e, arma::mat& D, const arma::vec* coords,
                                                     int ip, double normalFactor) const
{
    D.zeros();
    D(0, 0) = shearElasticStiffness(e, coords, ip);
    if (D.n_rows == 2) {
        D(1, 1) = normalElasticStiffness(e, coords, ip) * normalFactor;
        return true;
    }
    if (D.n_rows == 3) {
        D(1, 1) = shearElasticStiffnessTwo(e, coords, ip);
        D(2, 2) = normalElasticStiffness(e, coords, ip) * normalFactor;
        return true;
    }
    return false;
}

// Slope of the normal traction at displacement w. It is Kn at w = vm - gap, where c = vm, so it
// joins the open branch without a jump. With vm = gap = 0.001 and w = -0.0005, c is 0.0005 and the
// slope 4 Kn.
double OvpElasticInterface::bartonBandisTangent(double kn, double vm, double gap, double w)
{
    if (w > vm - gap)
        return kn;
    const double c = std::max(gap + w, kClosureFraction * vm);
    return kn * vm * vm / (c * c);
}

// Antiderivative of bartonBandisTangent, zero at w = vm - gap; the two must change together or the
// tangent no longer fits the stress. With Kn = 1000, vm = gap = 0.001 and w = -0.0005 it gives
// 1000 * 1e-6 * (1000 - 2000) = -1.
double OvpElasticInterface::bartonBandisIntegral(double kn, double vm, double gap, double w)
{
    if (w > vm - gap)
        return kn * (w - (vm - gap));
    // Where gap + w has shrunk to 1 % of vm. Both branches give -99 Kn vm there, so the traction
    // is continuous.
    const double wc = -gap + kClosureFraction * vm;
    if (w >= wc)
        return kn * vm * vm * (1.0 / vm - 1.0 / (gap + w));
    // The hyperbola down to wc, then the constant tangent there.
    return kn * vm * (1.0 - 1.0 / kClosureFraction) + kn / (kClosureFraction * kClosureFraction) * (w - wc);
}

// Splits the increment at w = 0, so the result does not depend on how a closing step is divided.
// With Kn = 1000, t0 = 0 and a move from 0.001 to -0.001, the open part gives -1 and the closed
// part -1000, together -1001.
double OvpElasticInterface::penaltyTraction(double kn, double t0, double w0, double w1)
{
    // Kn while open, kPenalty Kn while closed, over each part of the increment.
    return t0 + kn * (std::max(w1, 0.0) - std::max(w0, 0.0)) + kPenalty * kn * (std::min(w1, 0.0) - std::min(w0, 0.0));
}

bool OvpElasticInterface::fillBartonBandisStiffnessMatrix(const OvElement* e, arma::mat& D,
                                                          const OvpMechanicPoint* mp, const arma::vec* coords) const
{
    const int m = D.n_rows;
    if (m != 2 && m != 3) {
        D.zeros();
        return false;
    }
    // A joint with m components is stored in a strain vector of 2 m entries, hence 4 in 2D and 6
    // in 3D.
    arma::vec full(mp->savedAc(OvpMechanicPoint::newStrain)->valueAt(e, mp->ip, coords), 2 * m), d1(m);
    splitJoinTensorToInterface(e, full, d1, true);
    fillElasticStiffnessMatrix(e, D, coords, mp->ip, 1.0);
    const double vm = gaussAttrAc(MaximumClosure)->scalarValueAt(e, mp->ip, coords);
    // Replaces the linear normal entry just filled in; the shear entries stay elastic. The slope
    // is taken at the new displacement, the end of the step.
    D(m - 1, m - 1) =
        bartonBandisTangent(normalElasticStiffness(e, coords, mp->ip), vm, fractureOpening(e, coords, mp->ip), d1(m - 1));
    return true;
}

bool OvpElasticInterface::fillBartonBandisStresses(const OvElement* e, arma::vec& t, const OvpMechanicPoint* mp,
                                                   const arma::vec* coords, const arma::vec& d1, const arma::vec& d0,
                                                   const arma::vec& t0) const
{
    const arma::uword m = d1.n_elem;
    if (m != 2 && m != 3)
        return false;
    const int ip = mp->ip;
    t = t0;
    t(0) += shearElasticStiffness(e, coords, ip) * (d1(0) - d0(0));
    if (m == 3)
        t(1) += shearElasticStiffnessTwo(e, coords, ip) * (d1(1) - d0(1));
    const double kn = normalElasticStiffness(e, coords, ip);
    const double vm = gaussAttrAc(MaximumClosure)->scalarValueAt(e, ip, coords);
    const double gap = fractureOpening(e, coords, ip);
    // The difference of the integral between both ends is exact for any step size. With Kn = 1000
    // and vm = gap = 0.001, closing from 0 to -0.0005 changes the traction by -1, while the end
    // tangent of 4000 times the increment would give -2.
    t(m - 1) += bartonBandisIntegral(kn, vm, gap, d1(m - 1)) - bartonBandisIntegral(kn, vm, gap, d0(m - 1));
    return true;
}

bool OvpElasticInterface::mechanicalConstitutiveModel(const OvElement* e, arma::mat& D, const OvpMechanicPoint* mp,
                                                      const arma::vec* coords, unsigned int mask) const
{
    using P = OvpMechanicPoint;
    const int ip = mp->ip;
    const int n = OvpMechanicalUtils::componentCount(mask);
    const int m = n / 2;
    // full is a buffer used in turn for old strain, old stress, new strain and finally the new
    // stress, so each split must come before the next read.
    arma::vec full(n), d0(m), d1(m), t0(m), t(m);
    full = arma::vec(mp->savedAc(P::oldStrain)->valueAt(e, ip, coords), n);
    splitJoinTensorToInterface(e, full, d0, true);
    full = arma::vec(mp->savedAc(P::oldStress)->valueAt(e, ip, coords), n);
    splitJoinTensorToInterface(e, full, t0, true);
    full = arma::vec(mp->savedAc(P::newStrain)->valueAt(e, ip, coords), n);
    splitJoinTensorToInterface(e, full, d1, true);
    switch (fractureClosureModel(e, coords, ip)) {
    case PenaltyClosure: {
        // The factor follows the sign of the new normal displacement; exactly 0 counts as open,
        // where penaltyTraction adds no closed part either.
        fillElasticStiffnessMatrix(e, D, coords, ip, d1(m - 1) < 0.0 ? kPenalty : 1.0);
        t = t0 + D * (d1 - d0);
        // The product with D holds for the shears only: D has the end-of-step normal stiffness,
        // which is wrong for a step that crosses zero. The normal entry is therefore overwritten.
        t(m - 1) = penaltyTraction(normalElasticStiffness(e, coords, ip), t0(m - 1), d0(m - 1), d1(m - 1));
        break;
    }
    case BartonBandisClosure:
        fillBartonBandisStresses(e, t, mp, coords, d1, d0, t0);
        fillBartonBandisStiffnessMatrix(e, D, mp, coords);
        break;
    default:
        fillElasticStiffnessMatrix(e, D, coords, ip, 1.0);
        t = t0 + D * (d1 - d0);
    }
    // full still holds the new strain; it is cleared so that none of it can pass into the stress.
    full.zeros();
    splitJoinTensorToInterface(e, full, t, false);
    mp->savedAc(P::newStress)->setValue(e, ip, full.memptr());
    return true;
}

// Derives "Vm" from the initial stress, which is read from the old stress of the point. It is
// stored for every closure model, though in this class only the Barton-Bandis methods read it.
bool OvpElasticInterface::setInitialConditions(const OvElement* e, OvpMechanicPoint* mp, const arma::vec* coords,
                                               unsigned int mask) const
{
    const int ip = mp->ip;
    const int n = OvpMechanicalUtils::componentCount(mask);
    const int m = n / 2;
    if (m < 1)
        return false;
    arma::vec full(mp->savedAc(OvpMechanicPoint::oldStress)->valueAt(e, ip, coords), n), t0(m);
    if (!splitJoinTensorToInterface(e, full, t0, true))
        return false;
    const double s = t0(m - 1);
    const double gap = fractureOpening(e, coords, ip);
    const double kn = normalElasticStiffness(e, coords, ip);
    // The larger root of Vm^2 - gap Vm + gap s / Kn = 0; a tensile stress
    // beyond its real range leaves the gap.
    const double root = gap * gap - 4.0 * gap * s / kn;
    // The root makes the closure curve pass through s at w = 0. With gap = 0.001, Kn = 1000 and s
    // = -2, root is 9e-6 and vm = 0.5 * (0.001 + 0.003) = 0.002; bartonBandisIntegral at 0 then
    // gives 1000 * 4e-6 * (500 - 1000) = -2. Tension gives a root below the gap, so the gap is
    // taken.
    const double vm = root > 0.0 ? std::max(gap, 0.5 * (gap + std::sqrt(root))) : gap;
    OvGaussAccessor* ac = gaussAttrAc(MaximumClosure);
    // The negated test also turns down a NaN, which would otherwise be stored and reach every
    // later stress.
    if (!(vm >= 0.0) || !ac)
        return false;
    return ac->setScalarValue(e, ip, vm);
}
