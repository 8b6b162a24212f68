/*
 * Follows a single axial stress through each step and drops it to zero once it reaches the
 * strength. The description extends the elastic material's with two properties and a pair of
 * rupture flags, current and previous. The load check refuses values the update could not use, and
 * the initial conditions clear both flags before the first update. The update then starts from the
 * old strain, stress and flag, and writes the new stress, state and flag.
 */
#include "OvpMaterialFiberStrainHardening.h"

#include "OvpMechanicPoint.h"
#include "OvpMechanicalUtils.h"

#include "log/OvLogCategory.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueInfo.h"

#include <cmath>

namespace {

using namespace OvpMechanicalDescription;

QMap<QString, QVariant> materialFiberStrainHardeningDescription(const QMap<QString, QVariant>& elastic)
{
    QMap<QString, QVariant> d = elastic;
    // The list taken out of the map is a copy, so the additions count only once it is inserted
    // again below.
    Common::ValueList properties = d.value("properties").value<Common::ValueList>();
    // The ids 5 and 4 must match InitialYieldStress and FiberStiffness, because propertyAc is
    // indexed with those enumerators.
    properties << value(5, "Sy0", "Initial yield stress", "kPa", {shape(0)}, always())
               << value(4, "Kfs", "Elastic fiber stiffness", "kPa/m", {shape(0)}, always());
    d.insert("properties", QVariant::fromValue(properties));
    d.insert("gaussAttributes", QVariant::fromValue(Common::ValueList{
                                    value(0, "Uc", "Critical displacement", "m", {shape(0, -1, -1, false, 2)}, always()),
                                    stateReference(1, 0)}));
    // A rupture is for good: a restart keeps it.
    d.insert("savedGaussAttributes", QVariant::fromValue(Common::IntList{1}));
    d.insert("savedGaussAttributesPrefix", QStringLiteral("FEM_MEC"));
    return d;
}

}  // namespace

OvpMaterialFiberStrainHardening::OvpMaterialFiberStrainHardening(int typeIndex, const QString& typeName,
                                                                 const OvLogCategory& logger)
    : OvpMechanicalMaterialElastic(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialFiberStrainHardening::instance(OvSimulationData*, int typeIndex,
                                                                       const QString& typeName,
                                                                       const OvLogCategory& logger)
{
    return new OvpMaterialFiberStrainHardening(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialFiberStrainHardening::materialMetaDataMap() const
{
    // Built on the first call and shared by all instances. The base is called by its qualified
    // name; a plain virtual call would come back here while the static is still being initialised.
    static const QMap<QString, QVariant> description =
        materialFiberStrainHardeningDescription(*OvpMechanicalMaterialElastic::materialMetaDataMap());
    return &description;
}

// Returns false in every case, so that a check can log and fail in one statement. The property
// must be loaded, since its accessor supplies the name for the message.
bool OvpMaterialFiberStrainHardening::refuse(int property, double v) const
{
    logger().log(ErrorLevel, QStringLiteral("%1: Error invalid value %2 of property '%3'.")
                                 .arg(typeName())
                                 .arg(v)
                                 .arg(propertyAc(property)->info()->id()));
    return false;
}

bool OvpMaterialFiberStrainHardening::checkLoadedData(const OvElement* e) const
{
    if (propertyAc(YoungModulus)) {
        const double E = elasticModulus(e, nullptr, -1);
        // Written as a negated condition so that NaN, for which every comparison is false, is
        // refused too.
        if (!(std::isfinite(E) && E > 0.0))
            return refuse(YoungModulus, E);
    }
    if (propertyAc(PoissonRatio)) {
        const double nu = poissonRatio(e, nullptr, -1);
        if (!(nu >= 0.0 && nu <= 0.5))
            return refuse(PoissonRatio, nu);
    }
    // These two are read without a test for a null accessor, so both have to be loaded by now.
    for (int i : {FiberStiffness, InitialYieldStress}) {
        const double v = propertyAc(i)->scalarValueAt(e, nullptr, -1);
        if (!(std::isfinite(v) && v > 0.0))
            return refuse(i, v);
    }
    return true;
}

double OvpMaterialFiberStrainHardening::initialYieldStress(const OvElement* e, const arma::vec* coords, int ip) const
{
    return propertyAc(InitialYieldStress)->scalarValueAt(e, coords, ip);
}

double OvpMaterialFiberStrainHardening::elasticFiberStiffness(const OvElement* e, const arma::vec* coords,
                                                              int ip) const
{
    return propertyAc(FiberStiffness)->scalarValueAt(e, coords, ip);
}

// Elastic predictor followed by a cut-off. With Kfs = 1000, Sy0 = 50 and an old stress of 40, a
// strain increment of 0.005 gives 45 and stays intact; an increment of 0.01 gives 50, which
// ruptures. Only D(0, 0) is assigned, so the caller must pass a D that is already sized, and its
// other entries stay as they were.
bool OvpMaterialFiberStrainHardening::mechanicalConstitutiveModel(const OvElement* e, arma::mat& D,
                                                                  const OvpMechanicPoint* mp, const arma::vec* coords,
                                                                  const arma::vec&, unsigned int mask, bool) const
{
    using P = OvpMechanicPoint;
    const int ip = mp->ip;
    const double kfs = elasticFiberStiffness(e, coords, ip), sy0 = initialYieldStress(e, coords, ip);
    const int n = OvpMechanicalUtils::componentCount(mask);
    const arma::vec strain(mp->savedAc(P::newStrain)->valueAt(e, ip, coords), n);
    const arma::vec oldStrain(mp->savedAc(P::oldStrain)->valueAt(e, ip, coords), n);
    const arma::vec oldStress(mp->savedAc(P::oldStress)->valueAt(e, ip, coords), n);
    // Taken from the old flag, not the current one: a rupture found by one trial strain does not
    // bind a repeated call that starts from the same old state.
    const double u0 = gaussAttrAc(OldRupture)->scalarValueAt(e, ip, nullptr);
    arma::vec s = oldStress + kfs * (strain - oldStrain);
    // The exact comparison with 0.0 holds because this class writes nothing but 0.0 and 1.0 to the
    // flag. A stress equal to Sy0 already counts as ruptured.
    const bool intact = sy0 > s(0) && u0 == 0.0;
    if (intact) {
        D(0, 0) = kfs;
    } else {
        s(0) = 0.0;
        D(0, 0) = 0.0;
    }
    // Sized by the node dimension, not by the mask: 4 entries in 2D, 6 in 3D. All but the axial
    // one are stored as zero.
    arma::vec stress(2 * nodeDim(), arma::fill::zeros);
    stress(0) = s(0);
    mp->savedAc(P::newStress)->setValue(e, ip, stress.memptr());
    mp->savedAc(P::newState)->setScalarValue(e, ip, intact ? 0.0 : 1.0);
    gaussAttrAc(Rupture)->setScalarValue(e, ip, intact ? 0.0 : 1.0);
    return true;
}

// The current flag is required and its absence fails the call; the previous one is cleared only
// when it exists.
bool OvpMaterialFiberStrainHardening::setInitialConditions(const OvElement* e, OvpMechanicPoint* mp,
                                                           const arma::vec*, unsigned int) const
{
    OvGaussAccessor* current = gaussAttrAc(Rupture);
    OvGaussAccessor* previous = gaussAttrAc(OldRupture);
    if (!current)
        return false;
    return current->setScalarValue(e, mp->ip, 0.0) && (!previous || previous->setScalarValue(e, mp->ip, 0.0));
}
