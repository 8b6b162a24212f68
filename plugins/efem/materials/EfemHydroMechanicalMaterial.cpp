/*
 * Declares the fluid, flow and thermal properties that a hydro-mechanical material adds to the
 * fracture ones, reads them at an integration point and derives fracture apertures and
 * transmissivities from them. The numeric property id ties the parts together: the description,
 * the accessors and the value rules must agree on it. The transmissivities take a viscosity from
 * an accessor and pass it to a shared cubic law, which obtains its width from the flowing
 * aperture. The description and the rules are each built once, on first use, and then shared by
 * all objects of the class.
 */
#include "materials/EfemHydroMechanicalMaterial.h"

#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "physics/OvpFemPhysicsCommon.h"

#include <QObject>

#include <algorithm>
#include <cmath>

namespace {

using Common = OvpFemPhysicsCommon;

// A bulk modulus the model leaves out, or gives as not positive.
constexpr double noBulkModulus = 1e25;

// Works on a copy of the fracture description, extends its property list and leaves the other
// entries as they were.
QMap<QString, QVariant> hydroMechanicalDescription(const QMap<QString, QVariant>& fracture)
{
    // One value type serves every property appended here, so a change to it affects them all.
    Common::ValueType scalar;
    scalar.dimType = 0;
    scalar.functions = true;
    auto value = [&scalar](int id, const char* key, const char* description, const char* unit, int required) {
        Common::Value v;
        v.id = id;
        v.name = QString::fromLatin1(key);
        v.description = QObject::tr(description);
        v.unit = QString::fromLatin1(unit);
        v.types = {scalar};
        v.required = Common::RequiredIf(required);
        return v;
    };
    // Held as int because the lambda takes an int and converts it back to RequiredIf.
    const int always = Common::RequiredIf::Always;
    const int never = Common::RequiredIf::Never;
    QMap<QString, QVariant> d = fracture;
    // The list is a separate copy; what is appended reaches the map only through the insert at the
    // end.
    Common::ValueList list = Common::valueList(d.value(QStringLiteral("properties")));
    list.append(value(12, "Kss", "Bulk modulus of solid", "kPa", never));
    // Ids need not rise along the list: 21 stands right after 12. What counts is that each id
    // equals the one its accessor passes to property().
    list.append(value(21, "Knw", "Bulk modulus of non-wetting fluid", "kPa", never));
    list.append(value(13, "Ufw", "Dynamic fluid viscosity", "kPa*s", always));
    list.append(value(14, "Mfw", "Interface biot modulus", "kPa/m", never));
    list.append(value(15, "Lkt", "Leakoff at top", "m/(kPa*s)", always));
    list.append(value(16, "Lkb", "Leakoff at bottom", "m/(kPa*s)", always));
    list.append(value(17, "Siw", "Initial water saturation", "", never));
    list.append(value(18, "Srw", "Residual water saturation", "", never));
    list.append(value(19, "Pbb", "Bubbling pressure", "kPa", never));
    list.append(value(20, "Ufnw", "Dynamic non-wetting fluid viscosity", "kPa*s", never));
    list.append(value(22, "Kim", "Intrinsic permeability", "m2", never));
    list.append(value(23, "rhow", "Wetting fluid density", "kg/m3", never));
    list.append(value(24, "rhonw", "Non-wetting fluid density", "kg/m3", never));
    list.append(value(25, "rhos", "Solid density", "kg/m3", never));
    list.append(value(26, "gnw", "Specific weight of the non-wetting fluid", "kN/m3", never));
    list.append(value(27, "ctw", "specific heat of the wetting fluid", "J/(kg.K)", never));
    list.append(value(28, "ctnw", "specific heat of the non-wetting fluid", "J/(kg.K)", never));
    list.append(value(29, "cts", "specific heat of the solid", "J/(kg.K)", never));
    list.append(value(30, "Ktw", "thermal conductivity of the wetting fluid", "W/(m.K)", never));
    list.append(value(31, "Ktnw", "thermal conductivity of the non-wetting fluid", "W/(m.K)", never));
    list.append(value(32, "Kts", "thermal conductivity of the solid", "W/(m.K)", never));
    list.append(value(33, "Btw", "thermal expansion coefficient of the wetting fluid", "1/K", never));
    list.append(value(34, "Btnw", "thermal expansion coefficient of the non-wetting fluid", "1/K", never));
    list.append(value(35, "Bts", "thermal expansion coefficient of the solid", "1/K", never));
    d.insert(QStringLiteral("properties"), QVariant::fromValue(list));
    return d;
}

}  // namespace

const QMap<QString, QVariant>* EfemHydroMechanicalMaterial::materialMetaDataMap() const
{
    // Built from the fractureDescription() of whichever object asks first and then kept, so the
    // returned pointer stays good for later callers. That base description must therefore not
    // differ between objects.
    static const QMap<QString, QVariant> description = hydroMechanicalDescription(fractureDescription());
    return &description;
}

// The size test has to come before propertyAc(17), and the exchange comes last so that the flag is
// set only when 'Siw' is really given. As exchange() returns the old value in one atomic step, a
// single caller gets to log even if several elements are checked at once.
bool EfemHydroMechanicalMaterial::checkLoadedData(const OvElement* e) const
{
    // A model written for a law that took the saturation at pc <= 0 from
    // "Siw" would otherwise get other results without a word.
    if (numPropertyAc() > 17 && propertyAc(17) && !_unreadWarned.exchange(true))
        logger().log(WarningLevel, QStringLiteral("%1: Material '%2': property 'Siw' (initial water saturation) is "
                                                  "not read; the saturation follows from the retention law alone.")
                                       .arg(QStringLiteral("Efem"), typeName()));
    // The warning has no influence on the result, which is the base class's alone.
    return EfemMaterial::checkLoadedData(e);
}

// Covers three cases with one fallback: a property left out, one given as zero or negative, and
// NaN, for which k > 0.0 is false as well. The reciprocal of the fallback is 1e-25, so a term
// divided by it practically vanishes. A given 2e7 is returned unchanged.
double EfemHydroMechanicalMaterial::bulkModulus(int id, const OvElement* e, const arma::Col<double>* c, int ip) const
{
    const double k = property(id, noBulkModulus, e, c, ip);
    return k > 0.0 ? k : noBulkModulus;
}

double EfemHydroMechanicalMaterial::solidBulkModulus(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return bulkModulus(12, e, c, ip);
}

double EfemHydroMechanicalMaterial::nonWettingBulkModulus(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return bulkModulus(21, e, c, ip);
}

// The description requires this property and the rules expect it to be positive, because
// cubicLaw() divides by it.
double EfemHydroMechanicalMaterial::fluidViscosity(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(13, 0.0, e, c, ip);
}

double EfemHydroMechanicalMaterial::interfaceBiotModulus(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(14, 0.0, e, c, ip);
}

// Top and bottom have separate ids, so the two sides of a fracture can leak at different rates.
double EfemHydroMechanicalMaterial::leakoffTop(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(15, 0.0, e, c, ip);
}

double EfemHydroMechanicalMaterial::leakoffBottom(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(16, 0.0, e, c, ip);
}

double EfemHydroMechanicalMaterial::initialWaterSaturation(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(17, 0.0, e, c, ip);
}

// Returned without clamping; the range is left to the Fraction entry in rules().
double EfemHydroMechanicalMaterial::residualWaterSaturation(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(18, 0.0, e, c, ip);
}

double EfemHydroMechanicalMaterial::bubblingPressure(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(19, 0.0, e, c, ip);
}

double EfemHydroMechanicalMaterial::nonWettingFluidViscosity(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(20, 0.0, e, c, ip);
}

// A 0 may have been given or may stand for a property left out; hasIntrinsicPermeability() tells
// the two apart.
double EfemHydroMechanicalMaterial::intrinsicPermeability(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(22, 0.0, e, c, ip);
}

double EfemHydroMechanicalMaterial::wettingFluidDensity(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(23, 0.0, e, c, ip);
}

double EfemHydroMechanicalMaterial::nonWettingFluidDensity(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(24, 0.0, e, c, ip);
}

double EfemHydroMechanicalMaterial::solidDensity(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(25, 0.0, e, c, ip);
}

// A property of its own, not computed from the non-wetting density: a model that gives only the
// density still reads 0 here.
double EfemHydroMechanicalMaterial::nonWettingSpecificWeight(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(26, 0.0, e, c, ip);
}

double EfemHydroMechanicalMaterial::wettingSpecificHeat(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(27, 0.0, e, c, ip);
}

double EfemHydroMechanicalMaterial::nonWettingSpecificHeat(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(28, 0.0, e, c, ip);
}

double EfemHydroMechanicalMaterial::solidSpecificHeat(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(29, 0.0, e, c, ip);
}

double EfemHydroMechanicalMaterial::wettingThermalConductivity(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(30, 0.0, e, c, ip);
}

double EfemHydroMechanicalMaterial::nonWettingThermalConductivity(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(31, 0.0, e, c, ip);
}

double EfemHydroMechanicalMaterial::solidThermalConductivity(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(32, 0.0, e, c, ip);
}

// The three expansion coefficients may be negative, as their rules ask only for a finite value.
double EfemHydroMechanicalMaterial::wettingThermalExpansion(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(33, 0.0, e, c, ip);
}

double EfemHydroMechanicalMaterial::nonWettingThermalExpansion(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(34, 0.0, e, c, ip);
}

double EfemHydroMechanicalMaterial::solidThermalExpansion(const OvElement* e, const arma::Col<double>* c, int ip) const
{
    return property(35, 0.0, e, c, ip);
}

// Appends to the base class's rules, so the checks on the fracture properties stay in force.
const QVector<EfemMaterial::Rule>& EfemHydroMechanicalMaterial::rules() const
{
    // The lambda runs once, with the first object that asks, and its result serves every later
    // one. The base rules must therefore not depend on the object.
    static const QVector<Rule> all = [this] {
        QVector<Rule> r = EfemMaterial::rules();
        // Position decides the meaning: entry i belongs to id 12 + i, whatever the order in the
        // description. Entry 5, Fraction, is for id 17 ('Siw'), and entry 9, Finite, for id 21
        // ('Knw'). The bulk moduli, ids 12 and 21, need only be finite since bulkModulus()
        // replaces values that are not positive.
        const Expectation fluid[] = {Finite,      Positive,    NonNegative, NonNegative, NonNegative, Fraction,
                                     Fraction,    NonNegative, Finite,      Finite,      NonNegative, NonNegative,
                                     NonNegative, NonNegative, Finite,      NonNegative, NonNegative, NonNegative,
                                     NonNegative, NonNegative, NonNegative, Finite,      Finite,      Finite};
        // The count must match the table; a new property needs an entry, a higher count and the
        // next id.
        for (int i = 0; i < 24; ++i)
            r.append({12 + i, fluid[i]});
        return r;
    }();
    return all;
}

// With a width of 2e-4 and a viscosity of 1e-6 the result is 8e-12 / 1.2e-5, about 6.7e-7. The
// width enters cubed, so doubling it multiplies the flow by eight.
double EfemHydroMechanicalMaterial::cubicLaw(double viscosity, const OvElement* e, const arma::Col<double>* c, int ip,
                                             double openingIncrement, bool initialOnly) const
{
    const double gap = initialGapOpening(e, c, ip);
    // With initialOnly the opening increment is ignored, and the transmissivity does not change as
    // the fracture opens or closes.
    const double w = initialOnly ? gap : flowingAperture(gap, openingIncrement);
    return std::pow(w, 3.0) / (12.0 * viscosity);
}

// Has three branches on w, the gap plus the increment. From 0 up it is w itself; just below 0 it
// climbs from 0 back to the gap; further down it stays at the gap. For a gap of 1e-4 and an
// increment of -1.005e-4, w is -5e-7, inside the band of 1e-6, and the aperture is 5e-5, half the
// gap.
double EfemHydroMechanicalMaterial::flowingAperture(double gap, double openingIncrement, double* slope)
{
    constexpr double regain = 0.01;  // of the gap
    const double w = gap + openingIncrement;
    // At the far end of the band -w / regain equals the gap, so the branches meet without a jump.
    // With a zero gap the band is empty and a closed point returns 0.
    const bool regaining = w < 0.0 && -w < regain * gap;
    // Must use the same conditions as the returned value, or the derivative would belong to
    // another branch. Within the band it is -100: pressing harder widens the flow path.
    if (slope)
        *slope = regaining ? -1.0 / regain : w < 0.0 ? 0.0 : 1.0;
    return regaining ? -w / regain : w < 0.0 ? gap : w;
}

// Differs from flowingAperture() only below closure, where it stays at 0. For a gap of 1e-4 and an
// increment of -1.005e-4 it gives 0, where the flowing aperture gives 5e-5.
double EfemHydroMechanicalMaterial::storedAperture(double gap, double openingIncrement, double* slope)
{
    const double w = gap + openingIncrement;
    // At exactly w = 0 the slope is taken from the closed side, 0, while flowingAperture() reports
    // 1 there.
    if (slope)
        *slope = w > 0.0 ? 1.0 : 0.0;
    return std::max(w, 0.0);
}

double EfemHydroMechanicalMaterial::fractureTransmissivity(const OvElement* e, const arma::Col<double>* c, int ip,
                                                           double openingIncrement, bool initialOnly) const
{
    return cubicLaw(fluidViscosity(e, c, ip), e, c, ip, openingIncrement, initialOnly);
}

// Only the viscosity differs from the wetting version; both fluids see the same aperture.
double EfemHydroMechanicalMaterial::nonWettingFractureTransmissivity(const OvElement* e, const arma::Col<double>* c,
                                                                     int ip, double openingIncrement,
                                                                     bool initialOnly) const
{
    return cubicLaw(nonWettingFluidViscosity(e, c, ip), e, c, ip, openingIncrement, initialOnly);
}

// Ignores the simulation data and keeps no pointer to the new object, so its lifetime is up to the
// caller.
OvpFemPhysicsCommonMaterial* EfemHydroMechanicalMaterial::instance(OvSimulationData*, int typeIndex,
                                                                   const QString& typeName,
                                                                   const OvLogCategory& logger)
{
    return new EfemHydroMechanicalMaterial(typeIndex, typeName, logger);
}
