/*
 * Treats a solid cut by sets of parallel fractures as one continuum: the compliances of the intact
 * solid and of the fracture sets are added, and the inverse of the sum is D. The tangent and the
 * stress update share this calculation. For the hyperbolic closure model, setInitialConditions
 * must first store the maximum closure. Once the new stress is written, calcDerivedResults turns
 * its increment into a change of aperture, which a later step reads back as the old value. Entry i
 * of the per-set properties belongs to set i, so their lengths must agree, as checkLoadedData
 * verifies.
 */
#include "OvpMechanicalMaterialEquivalentContinuum.h"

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

// One entry per set, or a scalar for one set.
QList<Common::ValueType> perSet()
{
    return {shape(1, -1), shape(0)};
}

// A vector with as many entries as property Sfr.
Common::ValueType likeSpacing()
{
    Common::ValueType t = shape(1, -4, -1, false, 1, "12.4f");
    t.dim1Source = QStringLiteral("properties");
    t.dim1Name = QStringLiteral("Sfr");
    return t;
}

// Works on a copy of the elastic map and puts the longer list back under the same key, so
// positions 0 to 3 keep their meaning and the fracture properties follow from 4. Bfr holds the
// change of aperture, not the aperture itself: updatedFractureAperture adds it to bfr.
QMap<QString, QVariant> mechanicalMaterialEquivalentContinuumDescription(const QMap<QString, QVariant>& elastic)
{
    QMap<QString, QVariant> d = elastic;
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    properties << value(4, "Knf", "Normal elastic stiffness of fracture", "kPa/m", perSet(), always())
               << value(5, "Ksf", "Shear elastic stiffness of fracture", "kPa/m", perSet(), always())
               << value(6, "Sfr", "Fracture spacing", "m", perSet(), always())
               << value(7, "Dip", "Angle of Dip", "rad", perSet(), always())
               << value(8, "Strike", "Angle of Strike", "rad", perSet(), never())
               << value(9, "bfr", "fracture aperture", "m", perSet(), never())
               << value(10, "Closure", "Fracture closure model", " ", {shape(0)}, never());
    d.insert("properties", QVariant::fromValue(properties));
    const Common::RequiredIf withAperture(QStringLiteral("properties"), QStringLiteral("bfr"),
                                          Common::RequiredIf::Defined);
    Common::ValueType history = likeSpacing();
    // The previous value keeps a repeated or restored derived pass from
    // adding the same increment twice.
    history.history = 2;
    d.insert("gaussAttributes",
             QVariant::fromValue(Common::ValueList{value(0, "Vmfr", "maximum fracture closure", "m", {likeSpacing()},
                                                         withAperture),
                                                   value(1, "Bfr", "fracture apertures", "m", {history}, withAperture),
                                                   stateReference(2, 1)}));
    d.insert("savedGaussAttributes", QVariant::fromValue(Common::IntList{0, 2}));
    d.insert("savedGaussAttributesPrefix", QStringLiteral("FEM_MEC"));
    return d;
}

QString text(const char* id) { return QString::fromLatin1(id); }

}  // namespace

OvpMechanicalMaterialEquivalentContinuum::OvpMechanicalMaterialEquivalentContinuum(int typeIndex,
                                                                                   const QString& typeName,
                                                                                   const OvLogCategory& logger)
    : OvpMechanicalMaterialElastic(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMechanicalMaterialEquivalentContinuum::instance(OvSimulationData*, int typeIndex,
                                                                                const QString& typeName,
                                                                                const OvLogCategory& logger)
{
    return new OvpMechanicalMaterialEquivalentContinuum(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMechanicalMaterialEquivalentContinuum::materialMetaDataMap() const
{
    // The qualified call fetches the elastic map; an unqualified one would re-enter this method
    // while its static is being initialised.
    static const QMap<QString, QVariant> description =
        mechanicalMaterialEquivalentContinuumDescription(*OvpMechanicalMaterialElastic::materialMetaDataMap());
    return &description;
}

// The length of this vector is the number of fracture sets: stiffness and calcDerivedResults loop
// over it and index the other vectors with the same i.
arma::vec OvpMechanicalMaterialEquivalentContinuum::normalElasticStiffnessFracture(const OvElement* e,
                                                                                   const arma::vec* coords,
                                                                                   int ip) const
{
    arma::vec v;
    vectorPropertyValue(e, propertyAc(NormalStiffness), v, coords, ip);
    return v;
}

arma::vec OvpMechanicalMaterialEquivalentContinuum::shearElasticStiffnessFracture(const OvElement* e,
                                                                                  const arma::vec* coords,
                                                                                  int ip) const
{
    arma::vec v;
    vectorPropertyValue(e, propertyAc(ShearStiffness), v, coords, ip);
    return v;
}

arma::vec OvpMechanicalMaterialEquivalentContinuum::fractureSpacing(const OvElement* e, const arma::vec* coords,
                                                                    int ip) const
{
    arma::vec v;
    vectorPropertyValue(e, propertyAc(Spacing), v, coords, ip);
    return v;
}

arma::vec OvpMechanicalMaterialEquivalentContinuum::fracturedDip(const OvElement* e, const arma::vec* coords,
                                                                 int ip) const
{
    arma::vec v;
    vectorPropertyValue(e, propertyAc(DipAngle), v, coords, ip);
    return v;
}

// Without a strike a single 0 is returned, enough for one set. In 2D the callers pass 0 to
// setRotation instead of reading the vector.
arma::vec OvpMechanicalMaterialEquivalentContinuum::fractureStrike(const OvElement* e, const arma::vec* coords,
                                                                   int ip) const
{
    arma::vec v;
    if (!vectorPropertyValue(e, propertyAc(StrikeAngle), v, coords, ip))
        v.zeros(1);
    return v;
}

arma::vec OvpMechanicalMaterialEquivalentContinuum::fractureAperture(const OvElement* e, const arma::vec* coords,
                                                                     int ip) const
{
    arma::vec v;
    vectorPropertyValue(e, propertyAc(Aperture), v, coords, ip);
    return v;
}

// The value is truncated to an integer: 1 selects the stiff model and 2 the hyperbolic one.
// Another code, such as 3, or a missing property means constant stiffness.
OvpMechanicalMaterialEquivalentContinuum::closureModel
OvpMechanicalMaterialEquivalentContinuum::fractureClosureModel(const OvElement* e, const arma::vec* coords,
                                                               int ip) const
{
    OvCellAccessor* ac = propertyAc(Closure);
    if (!ac)
        return constantClosure;
    const int code = int(ac->scalarValueAt(e, coords, ip));
    return code == 1 ? stiffClosure : code == 2 ? hyperbolicClosure : constantClosure;
}

// Copies at most n entries. An unbound attribute gives n zeros, but a bound one with fewer
// components gives a shorter vector, so callers that index by set rely on the attribute being
// sized like Sfr.
arma::vec OvpMechanicalMaterialEquivalentContinuum::gaussVector(int attr, const OvElement* e, int ip,
                                                                const arma::vec* coords, int n) const
{
    OvGaussAccessor* ac = gaussAttrAc(attr);
    if (!ac)
        return arma::vec(n, arma::fill::zeros);
    return arma::vec(ac->valueAt(e, ip, coords), std::min(n, ac->info()->size()));
}

// Adds the change stored by calcDerivedResults to the initial aperture and stops at 0: an aperture
// of 0.001 with a change of -0.0015 gives 0, not -0.0005.
arma::vec OvpMechanicalMaterialEquivalentContinuum::updatedFractureAperture(const OvElement* e,
                                                                            const arma::vec* coords, int ip) const
{
    arma::vec b = fractureAperture(e, coords, ip);
    const arma::vec db = gaussVector(ApertureChange, e, ip, coords, int(b.n_elem));
    for (arma::uword i = 0; i < b.n_elem; ++i)
        b(i) = std::max(0.0, b(i) + db(i));
    return b;
}

// Angles are in radians. The rotated frame must have the fracture normal on its last axis, index n
// / 2 - 1 (1 in 2D, 2 in 3D), because factureFlexibility and the normal stress lookups use that
// index. An n other than 4 is treated as 3D.
void OvpMechanicalMaterialEquivalentContinuum::setRotation(arma::mat& R, int n, double dip, double strike) const
{
    if (n == 4)
        OvpMechanicalUtils::rotationFromAngles(R, dip, 0.0, 0.0);
    else
        OvpMechanicalUtils::rotationFromAngles(R, 0.5 * M_PI - strike, dip + M_PI, 0.0);
}

double OvpMechanicalMaterialEquivalentContinuum::closedNormalStiffness(closureModel code, int i, const arma::vec& kn,
                                                                       const arma::vec& b0, const arma::vec& vm,
                                                                       const arma::vec& db) const
{
    if (code == stiffClosure)
        return 1000.0 * kn(i);
    if (code == hyperbolicClosure) {
        const double b = b0(i) + db(i);
        if (b <= vm(i))
            return kn(i) * vm(i) * vm(i) / (b * b);
    }
    return kn(i);
}

// Compliance of one set in its own axes: kn = 1e6 with a spacing of 0.5 gives 1 / 5e5 = 2e-6, so
// closer fractures make a softer solid. The normal direction and the shears along the fracture
// plane get an entry; the rest stay 0, since the fracture adds no strain there. Ci must arrive
// sized n x n.
void OvpMechanicalMaterialEquivalentContinuum::factureFlexibility(arma::mat& Ci, double kn, double ks,
                                                                  double spacing, int n) const
{
    Ci.zeros();
    Ci(n / 2 - 1, n / 2 - 1) = 1.0 / (kn * spacing);
    if (n == 4) {
        Ci(3, 3) = 1.0 / (ks * spacing);
    } else {
        Ci(4, 4) = 1.0 / (ks * spacing);
        Ci(5, 5) = 1.0 / (ks * spacing);
    }
}

// Adding compliances puts the intact solid and the fractures in series: they carry the same stress
// and their strains add up. Cf returns the fracture part in global axes and must arrive sized n x
// n, since zeros() keeps the size it finds; D is resized by the final assignment.
void OvpMechanicalMaterialEquivalentContinuum::stiffness(const OvElement* e, unsigned int mask, arma::mat& D,
                                                         arma::mat& Cf, const arma::vec* coords, unsigned int ps,
                                                         int ip) const
{
    const int n = componentCount(mask);
    Cf.zeros();
    const arma::vec kn = normalElasticStiffnessFracture(e, coords, ip);
    const arma::vec ks = shearElasticStiffnessFracture(e, coords, ip);
    const arma::vec s = fractureSpacing(e, coords, ip);
    const arma::vec dip = fracturedDip(e, coords, ip);
    const arma::vec strike = fractureStrike(e, coords, ip);
    SmallMatrix Cm(n);
    flexibility(e, mask, Cm.m, coords, ps, ip);
    const closureModel code = fractureClosureModel(e, coords, ip);
    arma::vec b0, vm, db;
    // The old aperture change is used, so D does not shift while a step iterates, and
    // calcDerivedResults later divides by the same stiffness.
    if (code == hyperbolicClosure) {
        b0 = fractureAperture(e, coords, ip);
        vm = gaussVector(MaximumClosure, e, ip, coords, int(s.n_elem));
        db = gaussVector(OldApertureChange, e, ip, coords, int(s.n_elem));
    }
    arma::mat::fixed<3, 3> R;
    SmallMatrix Te(n), Ts(n), Ci(n);
    for (arma::uword i = 0; i < kn.n_elem; ++i) {
        setRotation(R, n, dip(i), n == 6 ? strike(i) : 0.0);
        OvpMechanicalUtils::voigtTransformationMatrices(R, Te.m, Ts.m, n);
        factureFlexibility(Ci.m, closedNormalStiffness(code, int(i), kn, b0, vm, db), ks(i), s(i), n);
        // Ts^T Ci Ts over the diagonal Ci's non-zero entries.
        for (int d = 0; d < n; ++d) {
            // Ci has two non-zero entries in 2D and three in 3D, so adding outer products of the
            // matching rows of Ts spares two full matrix products per set.
            const double c = Ci.m(d, d);
            if (c == 0.0)
                continue;
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b)
                    Cf(a, b) += c * Ts.m(d, a) * Ts.m(d, b);
        }
    }
    Cm.m += Cf;
    // inv_sympd needs a symmetric positive definite sum; the fracture part is symmetric by
    // construction. Armadillo throws std::runtime_error when the inversion fails, and the
    // exception passes to the caller.
    D = arma::inv_sympd(Cm.m);
}

void OvpMechanicalMaterialEquivalentContinuum::tangentModulus(const OvElement* e, arma::mat& D,
                                                              const OvpMechanicPoint* mp, const arma::vec* coords,
                                                              unsigned int mask, unsigned int ps) const
{
    const arma::uword n = componentCount(mask);
    arma::mat Cf(n, n);
    stiffness(e, mask, D, Cf, coords, ps, mp->ip);
}

// D depends on properties and on state stored before the step, not on the new strain, so the
// stress is linear in the strain increment.
bool OvpMechanicalMaterialEquivalentContinuum::mechanicalConstitutiveModel(const OvElement* e, arma::mat& D,
                                                                           const OvpMechanicPoint* mp,
                                                                           const arma::vec* coords, const arma::vec&,
                                                                           unsigned int mask, bool ps) const
{
    const int n = componentCount(mask), ip = mp->ip;
    auto read = [&](int code) { return arma::vec(mp->savedAc(code)->valueAt(e, ip, coords), n); };
    arma::mat Cf(n, n);
    stiffness(e, mask, D, Cf, coords, ps, ip);
    const arma::vec sig = read(OvpMechanicPoint::oldStress) +
                          D * (read(OvpMechanicPoint::newStrain) - read(OvpMechanicPoint::oldStrain)) +
                          read(OvpMechanicPoint::residualStress);
    return OvpGaussVector::writeVector(mp->savedAc(OvpMechanicPoint::newStress), e, ip, sig);
}

// Finds vm, the aperture at zero normal stress, taking b0 as the aperture under the initial
// stress: vm is the larger root of vm^2 - b0 vm + b0 sn / kn = 0. It must run once oldStress holds
// the initial stress and before the first stiffness call, because with vm still 0 an open fracture
// just gets kn. The other closure models need no vm.
bool OvpMechanicalMaterialEquivalentContinuum::setInitialConditions(const OvElement* e, OvpMechanicPoint* mp,
                                                                    const arma::vec* coords, unsigned int mask) const
{
    const int ip = mp->ip, n = componentCount(mask);
    if (!propertyAc(Aperture) || fractureClosureModel(e, coords, ip) != hyperbolicClosure ||
        !gaussAttrAc(MaximumClosure))
        return true;
    const arma::vec kn = normalElasticStiffnessFracture(e, coords, ip);
    const arma::vec dip = fracturedDip(e, coords, ip);
    const arma::vec strike = fractureStrike(e, coords, ip);
    const arma::vec b0 = fractureAperture(e, coords, ip);
    arma::vec sigma(mp->savedAc(OvpMechanicPoint::oldStress)->valueAt(e, ip, coords), n);
    arma::mat S, R;
    OvpMechanicalUtils::voigtTensorConversion(sigma, S, n, QStringLiteral("stress"), true);
    OvGaussAccessor* out = gaussAttrAc(MaximumClosure);
    // setValue receives a bare pointer without a length, so the buffer gets at least as many
    // entries as the attribute; those beyond the sets stay 0.
    arma::vec vm(std::max<arma::uword>(arma::uword(out->info()->size()), b0.n_elem), arma::fill::zeros);
    for (arma::uword i = 0; i < b0.n_elem; ++i) {
        setRotation(R, n, dip(i), n == 6 ? strike(i) : 0.0);
        const double sn = arma::mat(R * S * R.t())(n / 2 - 1, n / 2 - 1);
        // Zero or tensile normal stress leaves the set at its initial
        // aperture (a strong tension has no real root).
        const double root = b0(i) * b0(i) - 4.0 * b0(i) * sn / kn(i);
        // With b0 = 0.001, kn = 1e6 and sn = -2000, root is 1e-6 + 8e-6 = 9e-6 and vm = 0.5 *
        // (0.001 + 0.003) = 0.002.
        vm(i) = sn < 0.0 && root >= 0.0 ? std::max(b0(i), 0.5 * (b0(i) + std::sqrt(root))) : b0(i);
    }
    return out->setValue(e, ip, vm.memptr());
}

// Needs the new stress already written and the old stress still that of the step's start. The
// result goes to ApertureChange while the old value is only read. Without an aperture or the two
// attributes there is nothing to update, which counts as success.
bool OvpMechanicalMaterialEquivalentContinuum::calcDerivedResults(const OvElement* e, OvpMechanicPoint* mp,
                                                                  const arma::vec* coords, unsigned int mask) const
{
    const int ip = mp->ip, n = componentCount(mask);
    OvGaussAccessor* out = gaussAttrAc(ApertureChange);
    if (!propertyAc(Aperture) || !out || !gaussAttrAc(OldApertureChange))
        return true;
    const arma::vec kn = normalElasticStiffnessFracture(e, coords, ip);
    const arma::vec dip = fracturedDip(e, coords, ip);
    const arma::vec strike = fractureStrike(e, coords, ip);
    const closureModel code = fractureClosureModel(e, coords, ip);
    const int sets = int(kn.n_elem);
    const arma::vec b0 = fractureAperture(e, coords, ip);
    const arma::vec vm = gaussVector(MaximumClosure, e, ip, coords, sets);
    const arma::vec previous = gaussVector(OldApertureChange, e, ip, coords, sets);
    // The increment of the step, from the last converged state: a repeated
    // pass gives the same aperture.
    arma::vec ds = arma::vec(mp->savedAc(OvpMechanicPoint::newStress)->valueAt(e, ip, coords), n) -
                   arma::vec(mp->savedAc(OvpMechanicPoint::oldStress)->valueAt(e, ip, coords), n);
    arma::mat dS, R;
    OvpMechanicalUtils::voigtTensorConversion(ds, dS, n, QStringLiteral("stress"), true);
    arma::vec db(std::max<arma::uword>(arma::uword(out->info()->size()), previous.n_elem), arma::fill::zeros);
    for (int i = 0; i < sets; ++i) {
        setRotation(R, n, dip(i), n == 6 ? strike(i) : 0.0);
        const double dsn = arma::mat(R * dS * R.t())(n / 2 - 1, n / 2 - 1);
        // Compression is negative and narrows the fracture: a stiffness of 4e6 and dsn = -1000 add
        // -0.00025. The stored change is not limited here; updatedFractureAperture bounds the sum
        // at 0.
        db(i) = previous(i) + dsn / closedNormalStiffness(code, i, kn, b0, vm, previous);
    }
    return out->setValue(e, ip, db.memptr());
}

// The elastic constants are tested first, then the fracture data as read at point 0, with the
// length of Knf as the reference for the other properties.
bool OvpMechanicalMaterialEquivalentContinuum::checkLoadedData(const OvElement* e) const
{
    if (!OvpMechanicalMaterialElastic::checkLoadedData(e))
        return false;
    auto inconsistent = [&](const char* id) {
        logger().log(ErrorLevel,
                     QStringLiteral("%1: Fracture set data are inconsistent: %2.").arg(typeName(), text(id)));
        return false;
    };
    const arma::vec kn = normalElasticStiffnessFracture(e, nullptr, 0);
    const struct {
        int property;
        const char* id;
    } sets[] = {{NormalStiffness, "Knf"}, {ShearStiffness, "Ksf"}, {Spacing, "Sfr"}, {DipAngle, "Dip"},
                {StrikeAngle, "Strike"}, {Aperture, "bfr"}, {Closure, "Closure"}};
    const bool threeD = nodeDim() == 3;
    for (const auto& s : sets) {
        arma::vec v;
        if (!vectorPropertyValue(e, propertyAc(s.property), v, nullptr, 0))
            continue;
        // Tested before the lengths and signs, so that a NaN or infinity is reported with its
        // value rather than as an inconsistent set.
        if (!v.is_finite()) {
            const arma::uvec where = arma::find_nonfinite(v);
            const double bad = v(where(0));
            logger().log(ErrorLevel, QStringLiteral("%1: Error invalid value %2 of property '%3'.")
                                         .arg(typeName())
                                         .arg(bad)
                                         .arg(text(s.id)));
            return false;
        }
        // The strike has to match only in 3D with several sets, since a single set uses the first
        // entry. Closure is one code for all sets.
        const bool sized = s.property == ShearStiffness || s.property == Spacing || s.property == DipAngle ||
                           s.property == Aperture || (s.property == StrikeAngle && threeD && kn.n_elem > 1);
        if (sized && v.n_elem != kn.n_elem)
            return inconsistent(s.id);
        // These three are divisors in factureFlexibility, and positive values keep the compliance
        // added by a set from being negative.
        if ((s.property == NormalStiffness || s.property == ShearStiffness || s.property == Spacing) &&
            !arma::all(v > 0.0))
            return inconsistent(s.id);
    }
    // fractureStrike would return a single 0 here, and stiffness would index past it for the
    // second set.
    if (threeD && kn.n_elem > 1 && !propertyAc(StrikeAngle))
        return inconsistent("Strike");
    // The hyperbolic stiffness reads the initial aperture of each set, so this model cannot work
    // without bfr.
    if (fractureClosureModel(e, nullptr, 0) == hyperbolicClosure && !propertyAc(Aperture))
        return inconsistent("bfr");
    return true;
}
