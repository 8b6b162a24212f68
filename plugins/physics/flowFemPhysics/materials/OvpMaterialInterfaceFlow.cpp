/*
 * Describes the flow along and across an interface: a conductivity from the cube of the aperture,
 * plus a Biot modulus and two leakoff coefficients. The initial gap is a property, while the
 * aperture itself lives in two Gauss attributes. initialCondition copies the gap into both, and
 * cubicLaw later reads one of them, so a changed aperture acts on the flow without touching the
 * property. Getters return 0 for an absent property.
 */
#include "materials/OvpMaterialInterfaceFlow.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "materials/OvpHydraulicMaterialValues.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueInfo.h"

#include <cmath>
#include <stdexcept>

namespace {

using namespace OvpHydraulicDescription;

QMap<QString, QVariant> materialInterfaceFlowDescription()
{
    Common::registerMetaTypes();
    const QList<Common::ValueType> scalar{shape(0)};
    QMap<QString, QVariant> d;
    d.insert(QStringLiteral("properties"),
             QVariant::fromValue(Common::ValueList{
                 value(0, "Gap", "Initial gap opening", "m", scalar, always()),
                 value(1, "uf", "Dynamic fluid viscosity", "kPa*s", scalar, always()),
                 value(2, "Mfw", "Interface biot modulus", "kPa/m", scalar, never()),
                 value(3, "Lkt", "Leakoff at top", "m/(kPa*s)", scalar, never()),
                 value(4, "Lkb", "Leakoff at bottom", "m/(kPa*s)", scalar, never())}));
    // Attribute 1 is declared as a state reference to attribute 0. The shared aperture helpers
    // address the pair by number: setAperture writes both, and addApertureToDump saves number 1.
    d.insert(QStringLiteral("gaussAttributes"),
             QVariant::fromValue(Common::ValueList{
                 value(0, "An", "normal aperture", "m", {shape(0, -1, -1, false, 2)}, always()),
                 stateReference(1, 0)}));
    return d;
}

const char* const kPlugin = "FlowFemPhysics";

}  // namespace

OvpMaterialInterfaceFlow::OvpMaterialInterfaceFlow(int typeIndex, const QString& typeName,
                                                   const OvLogCategory& logger)
    : OvpFemPhysicsCommonMaterial(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialInterfaceFlow::instance(OvSimulationData*, int typeIndex,
                                                                const QString& typeName, const OvLogCategory& logger)
{
    return new OvpMaterialInterfaceFlow(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialInterfaceFlow::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description = materialInterfaceFlowDescription();
    return &description;
}

// After the base checks, visits the properties in numeric order and stops at the first failure,
// which is logged with its name and, when out of range, its value.
bool OvpMaterialInterfaceFlow::checkLoadedData(const OvElement* e) const
{
    if (!OvpFemPhysicsCommonMaterial::checkLoadedData(e))
        return false;
    // Indexed by property number, so the order has to follow the numbers in the description.
    static const char* const names[] = {"Gap", "uf", "Mfw", "Lkt", "Lkb"};
    for (int i = Gap; i <= LeakoffBottom; ++i) {
        OvCellAccessor* ac = i < numPropertyAc() ? propertyAc(i) : nullptr;
        if (!ac) {
            // Only the gap and the viscosity are compulsory. The test relies on their having the
            // lowest numbers, so a new compulsory property cannot simply be added at the end.
            if (i > Viscosity)
                continue;
            logger().log(ErrorLevel, QStringLiteral("%1: Hydraulic material '%2' requires the property '%3'.")
                                         .arg(QString::fromLatin1(kPlugin), typeName(), QLatin1String(names[i])));
            return false;
        }
        // A function has no constant to test, so its values are not bounded here.
        if (ac->isFunction(e))
            continue;
        const double v = ac->scalarValueAt(e, nullptr, -1);
        // Gap and viscosity must be above 0, whereas the Biot modulus and the leakoffs may be
        // exactly 0, the same value an absent one gets.
        const bool positive = i <= Viscosity;
        // The finiteness test is needed for infinity, which would satisfy either comparison.
        if (std::isfinite(v) && (positive ? v > 0.0 : v >= 0.0))
            continue;
        logger().log(ErrorLevel, QStringLiteral("%1: Property '%2' of '%3' is out of range (%4).")
                                     .arg(QString::fromLatin1(kPlugin), QLatin1String(names[i]), typeName())
                                     .arg(v));
        return false;
    }
    return true;
}

// The fallback applies only without an accessor. The index is compared with the count first, so a
// short accessor list reads as absent properties.
double OvpMaterialInterfaceFlow::property(int index, double fallback, const OvElement* e,
                                          const arma::Col<double>* coords, int ip) const
{
    OvCellAccessor* ac = index < numPropertyAc() ? propertyAc(index) : nullptr;
    return ac ? ac->scalarValueAt(e, coords, ip) : fallback;
}

double OvpMaterialInterfaceFlow::fractureOpening(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return property(Gap, 0.0, e, coords, ip);
}

double OvpMaterialInterfaceFlow::fluidViscosity(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    // An absent viscosity reads as 0, which cubicLaw tests for before dividing.
    return property(Viscosity, 0.0, e, coords, ip);
}

double OvpMaterialInterfaceFlow::interfaceBiotModulus(const OvElement* e, const arma::Col<double>* coords,
                                                      int ip) const
{
    return property(BiotModulus, 0.0, e, coords, ip);
}

double OvpMaterialInterfaceFlow::leakoffTop(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return property(LeakoffTop, 0.0, e, coords, ip);
}

double OvpMaterialInterfaceFlow::leakoffBottom(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return property(LeakoffBottom, 0.0, e, coords, ip);
}

// Conductivity w^3 / (12 mu) of a gap between parallel walls. With w = 0.001 m and mu = 1e-6 kPa*s
// it is 1e-9 / 1.2e-5, about 8.3e-5 m^3/(kPa*s). Doubling w multiplies it by eight.
double OvpMaterialInterfaceFlow::cubicLaw(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    // The aperture comes from the stored state, not from "Gap", so initialCondition has to run
    // first for the initial gap to count. Without the attribute w is 0.
    OvGaussAccessor* ac = numGaussAttrAc() > OldAperture ? gaussAttrAc(OldAperture) : nullptr;
    const double w = ac ? ac->scalarValueAt(e, ip, coords) : 0.0;
    const double mu = fluidViscosity(e, coords, ip);
    // A closed or negative aperture conducts nothing; the cube of a negative w would otherwise
    // give a negative conductivity.
    return mu > 0.0 && w > 0.0 ? w * w * w / (12.0 * mu) : 0.0;
}

bool OvpMaterialInterfaceFlow::initialCondition(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    // Both states start equal, so the first evaluation of cubicLaw already sees the initial gap.
    // False means that an attribute was absent or refused the value.
    return OvpHydraulicMaterialValues::setAperture(*this, e, ip, fractureOpening(e, coords, ip));
}

bool OvpMaterialInterfaceFlow::addStateItemsToGroup(OvStateDump* dump, OvElementMesh* mesh, bool fixedSize,
                                                    int group)
{
    // Only attribute 1 goes into the dump; attribute 0 is not added here.
    return OvpHydraulicMaterialValues::addApertureToDump(*this, dump, mesh, fixedSize, group);
}
