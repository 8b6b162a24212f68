/*
 * Computes how easily fluid runs through a pipe element, with a laminar law and a turbulent one.
 * ckeckFlowRegime turns a flow into a Reynolds number and stores the regime; pipe() later reads
 * the regime one state back and gathers it with the fluid data for the two conductivity methods.
 * These return the secant value and the matching tangent, so they must be changed together.
 * frictionFactor stands apart and relies on the Reynolds number that ckeckFlowRegime stored, which
 * therefore has to run before it.
 */
#include "materials/OvpMaterialPipeFlow.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "materials/OvpHydraulicMaterialValues.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"

#include <cmath>
#include <limits>

namespace {

using namespace OvpHydraulicDescription;
namespace Values = OvpHydraulicMaterialValues;

QMap<QString, QVariant> materialPipeFlowDescription()
{
    Common::registerMetaTypes();
    const QList<Common::ValueType> scalar{shape(0)};
    QMap<QString, QVariant> d;
    d.insert(QStringLiteral("properties"),
             QVariant::fromValue(Common::ValueList{value(0, "Dp", "Pipe diameter", "m", scalar, always()),
                                                   value(1, "uf", "Dynamic fluid viscosity", "kPa*s", scalar, always()),
                                                   value(2, "Mfw", "Interface biot modulus", "kPa/m", scalar, never()),
                                                   value(3, "gw", "Fluid specific weight", "kN/m3", scalar, always()),
                                                   value(4, "wr", "Wall roughness", "m", scalar, always()),
                                                   value(5, "rhow", "Water density", "kg/m3", scalar, always())}));
    // The regime has an older state, entry 1, because the conductivity reads it back; flow and
    // Reynolds number keep one state each.
    d.insert(QStringLiteral("gaussAttributes"),
             QVariant::fromValue(Common::ValueList{
                 value(0, "FR", "flow regime", " ", {shape(0, -1, -1, false, 2)}, always()), stateReference(1, 0),
                 value(2, "Qf", "Flow in the pipe element", "m3/s", {shape(0, -1, -1, false, 1)}, always()),
                 value(3, "Re", "Reynolds number of the flow in the pipe", " ", {shape(0, -1, -1, false, 1)},
                       always())}));
    return d;
}

const double kPi = 3.14159265358979323846;

}  // namespace

OvpMaterialPipeFlow::OvpMaterialPipeFlow(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpFemPhysicsCommonMaterial(typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMaterialPipeFlow::instance(OvSimulationData*, int typeIndex, const QString& typeName,
                                                           const OvLogCategory& logger)
{
    return new OvpMaterialPipeFlow(typeIndex, typeName, logger);
}

const QMap<QString, QVariant>* OvpMaterialPipeFlow::materialMetaDataMap() const
{
    static const QMap<QString, QVariant> description = materialPipeFlowDescription();
    return &description;
}

bool OvpMaterialPipeFlow::checkLoadedData(const OvElement* e) const
{
    if (!OvpFemPhysicsCommonMaterial::checkLoadedData(e))
        return false;
    if (!Values::given(*this, {Diameter, Viscosity, SpecificWeight, Roughness, Density}))
        return false;
    const double inf = std::numeric_limits<double>::infinity();
    // Roughness must be given but may be 0, a smooth wall. Density, specific weight and viscosity
    // must be above 0, as they are divisors in the pipe formulas.
    return Values::checkRanges(*this, e,
                               {{Diameter, 0.0, true, inf},
                                {Viscosity, 0.0, true, inf},
                                {BiotModulus, 0.0, false, inf},
                                {SpecificWeight, 0.0, true, inf},
                                {Roughness, 0.0, false, inf},
                                {Density, 0.0, true, inf}});
}

double OvpMaterialPipeFlow::pipeDiameter(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return Values::required(*this, Diameter, e, coords, ip);
}

double OvpMaterialPipeFlow::fluidViscosity(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return Values::required(*this, Viscosity, e, coords, ip);
}

double OvpMaterialPipeFlow::fluidSpecificWeight(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return Values::required(*this, SpecificWeight, e, coords, ip);
}

double OvpMaterialPipeFlow::pipeWallRoughness(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return Values::required(*this, Roughness, e, coords, ip);
}

double OvpMaterialPipeFlow::fluidDensity(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return Values::required(*this, Density, e, coords, ip);
}

double OvpMaterialPipeFlow::interfaceBiotModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const
{
    return Values::optional(*this, BiotModulus, 0.0, e, coords, ip);
}

OvpMaterialPipeFlow::Pipe OvpMaterialPipeFlow::pipe(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                    OvGaussAccessor* diameter) const
{
    Pipe s;
    // An accessor passed by the caller replaces "Dp" at this point; the other values still come
    // from the properties.
    s.D = diameter ? diameter->scalarValueAt(e, ip, coords) : pipeDiameter(e, coords, ip);
    s.mu = fluidViscosity(e, coords, ip);
    s.gw = fluidSpecificWeight(e, coords, ip);
    const double rho = fluidDensity(e, coords, ip);
    // The factor 1000 turns kN and kPa into N and Pa. A weight of 9.81 kN/m3 and a density of 1000
    // kg/m3 give g = 9.81 m/s2; a viscosity of 1e-6 kPa*s gives nu = 1e-6 m2/s.
    s.g = 1000.0 * s.gw / rho;
    s.nu = 1000.0 * s.mu / rho;
    s.eps = pipeWallRoughness(e, coords, ip);
    // Reading the older state keeps the law fixed while the current regime is being rewritten.
    // Without that accessor the pipe counts as laminar.
    OvGaussAccessor* regime = numGaussAttrAc() > OldRegime ? gaussAttrAc(OldRegime) : nullptr;
    s.turbulent = regime && regime->scalarValueAt(e, ip, coords) != 0.0;
    return s;
}

double OvpMaterialPipeFlow::pipeConductivity(const OvElement* e, const arma::Col<double>* coords, int ip,
                                             OvGaussAccessor* diameter, const arma::Col<double>& p, double L) const
{
    const double dp = p(0) - p(1);
    const Pipe s = pipe(e, coords, ip, diameter);
    if (s.mu <= 0.0 || s.D <= 0.0)
        return 0.0;
    const double dh = std::abs(dp) / s.gw;
    // Without a head difference the turbulent form is unbounded: the laminar one.
    if (!s.turbulent || dh == 0.0)
        return kPi * std::pow(s.D, 4) / (128.0 * s.mu);
    // Colebrook-White solved for the flow, so no iteration is needed. The logarithm is negative
    // for usual values and the leading minus makes the result positive. For D = 0.1, L = 10, a
    // head loss of 1 m, a smooth wall and the water values above, it is about 0.030, against 2.45
    // from the laminar form.
    return -(kPi * s.D * s.D / (2.0 * s.gw)) * std::sqrt(2.0 * s.g * s.D * L / dh) *
           std::log10(s.eps / (3.7 * s.D) + 2.51 * s.nu / (s.D * std::sqrt(2.0 * s.g * s.D * dh / L)));
}

double OvpMaterialPipeFlow::pipeTangentConductivity(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                    OvGaussAccessor* diameter, const arma::Col<double>& p,
                                                    double L) const
{
    const double dp = p(0) - p(1);
    const Pipe s = pipe(e, coords, ip, diameter);
    if (s.mu <= 0.0 || s.D <= 0.0)
        return 0.0;
    const double h = dp / s.gw;
    // The laminar conductivity does not depend on the pressure, so its tangent equals the secant
    // value.
    if (!s.turbulent || h == 0.0)
        return kPi * std::pow(s.D, 4) / (128.0 * s.mu);
    const double sign = h >= 0.0 ? 1.0 : -1.0, ah = std::abs(h);
    const double a = s.eps / (3.7 * s.D), b = 2.51 * s.nu / s.D;
    const double S = std::sqrt(2.0 * s.g * s.D * ah / L);
    const double Kc = -(kPi * s.D * s.D / (2.0 * s.gw)) * std::sqrt(2.0 * s.g * s.D * L / ah);
    const double Lg = std::log10(a + b / S);
    // Derivatives by the signed head h of the two factors of the secant conductivity; both carry
    // the sign because the factors depend on |h|.
    const double dKc = sign * kPi * std::pow(s.D, 3) * s.g * L / (4.0 * s.gw * h * h) *
                       std::sqrt(2.0 * ah / (s.g * s.D * L));
    const double dLg = -sign * b / (std::log(10.0) * (S * a + b) * 2.0 * ah);
    // Product rule for h * K(h), with K = Kc * Lg. As h * dKc is -Kc / 2, half of the secant value
    // remains plus the logarithm's share, and the result is the same for both flow directions.
    return Kc * Lg + h * (dKc * Lg + Kc * dLg);
}

void OvpMaterialPipeFlow::ckeckFlowRegime(const OvElement* e, const arma::Col<double>* coords, int ip,
                                          OvGaussAccessor* diameter, const arma::Col<double>& q) const
{
    const double Q = std::abs(q(0));
    const Pipe s = pipe(e, coords, ip, diameter);
    const double re = 4.0 * Q / (kPi * s.D * s.nu);
    // The regime goes into the current state, so pipe() does not see it at once. With D = 0.1 and
    // nu = 1e-6, a flow of 1e-4 m3/s gives Re of about 1273, laminar, and 1e-3 gives 12732,
    // turbulent.
    const double values[] = {re > 2200.0 ? 1.0 : 0.0, Q, re};
    const int attributes[] = {Regime, Flow, Reynolds};
    for (int k = 0; k < 3; ++k)
        if (OvGaussAccessor* ac = numGaussAttrAc() > attributes[k] ? gaussAttrAc(attributes[k]) : nullptr)
            ac->setValue(e, ip, &values[k]);
}

double OvpMaterialPipeFlow::frictionFactor(const OvElement* e, const arma::Col<double>* coords, int ip,
                                           double D) const
{
    OvGaussAccessor* reAc = numGaussAttrAc() > Reynolds ? gaussAttrAc(Reynolds) : nullptr;
    const double re = reAc ? reAc->scalarValueAt(e, ip, coords) : 0.0;
    const double a = pipeWallRoughness(e, coords, ip) / D;
    // The Blasius value for smooth pipes, used as the start of the iteration and as a lower limit
    // of the result. Re = 10000 gives 0.03164.
    const double f0 = 0.3164 * std::pow(re, -0.25);
    // The fully rough limit, independent of Re: a = 0.01 gives 1 / 5.14^2, about 0.0379. For a
    // smooth wall the logarithm is minus infinity and the limit becomes 0, so it never wins the
    // maximum.
    const double rough = std::pow(1.0 / (1.14 - 2.0 * std::log10(a)), 2);
    auto residual = [&](double f) { return 2.0 * std::log10(a + 9.35 / (std::sqrt(f) * re)) + 1.0 / std::sqrt(f) - 1.14; };
    double f = f0;
    for (int iteration = 1; std::abs(residual(f)) >= 1e-10; ++iteration) {
        // A residual that never meets the tolerance would hang the run.
        if (iteration == 30) {
            // Reached after 29 Newton steps. The unfinished iterate is dropped and the larger of
            // the two explicit values is returned, so the run continues.
            logger().log(ErrorLevel, QStringLiteral("Error to compute the friction factor. No convergence"));
            return std::max(f0, rough);
        }
        // Exact derivative of the residual by f; it must follow every change to the lambda above.
        const double df = -0.5 * std::pow(f, -1.5) -
                          9.35 / (std::pow(f, 1.5) * re * (a + 9.35 / (std::sqrt(f) * re)) * std::log(10.0));
        f -= residual(f) / df;
    }
    return std::max({f0, f, rough});
}
