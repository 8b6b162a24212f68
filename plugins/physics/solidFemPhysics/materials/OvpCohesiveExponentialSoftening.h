/*
 * Swaps the damage curve of the linear softening joint for an exponential one and leaves the
 * history, the stress update and the closure to the base class. The base's constitutive call
 * reaches this law through two virtual functions, the damage and its slope. They must stay a
 * matching pair, because the softening tangent is built from the slope.
 */
#pragma once
// "cohesiveExponentialSoftening": the linear softening joint whose damage
// decays exponentially with the shape "alpha"; alpha = 0 is the linear law,
// its limit. Header only: the enriched-element plugin compiles it too.

#include "materials/OvpCohesiveLinearSoftening.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvValueInfo.h"

#include <cmath>

class OvpCohesiveExponentialSoftening : public OvpCohesiveLinearSoftening
{
public:
    // Must equal the index given to "alpha" in the description; the base class lists 5 to 9 there.
    enum Property { Shape = 10 };

    OvpCohesiveExponentialSoftening(int typeIndex, const QString& typeName, const OvLogCategory& logger)
        : OvpCohesiveLinearSoftening(typeIndex, typeName, logger)
    {
    }
    ~OvpCohesiveExponentialSoftening() override = default;
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData*, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger)
    {
        return new OvpCohesiveExponentialSoftening(typeIndex, typeName, logger);
    }

    const QMap<QString, QVariant>* materialMetaDataMap() const override
    {
        static const QMap<QString, QVariant> description = [this] {
            using namespace OvpMechanicalDescription;
            // Works on a copy, so the base class's own static map keeps its property list without
            // alpha.
            QMap<QString, QVariant> d = *OvpCohesiveLinearSoftening::materialMetaDataMap();
            Common::ValueList properties = d.value("properties").value<Common::ValueList>();
            properties << value(10, "alpha", "Exponential material parameter", "", {shape(0)}, always());
            d.insert("properties", QVariant::fromValue(properties));
            return d;
        }();
        return &description;
    }
    // A non-finite alpha has no law.
    bool checkLoadedData(const OvElement* e) const override
    {
        if (!OvpCohesiveLinearSoftening::checkLoadedData(e))
            return false;
        const double a = exponentialParameter(e, nullptr, -1);
        return std::isfinite(a) || refuseProperty(Shape, a);
    }
    double scalarDamageVariable(const OvElement* e, const arma::Col<double>* coords, int ip, double delta,
                                double delta0, double deltaF) const override
    {
        const double a = exponentialParameter(e, coords, ip);
        // At zero both expm1 terms below vanish and their quotient would be 0/0.
        if (a == 0.0)
            return OvpCohesiveLinearSoftening::scalarDamageVariable(e, coords, ip, delta, delta0, deltaF);
        // expm1 keeps the small alphas exact.
        const double x = (delta - delta0) / (deltaF - delta0);
        // Runs from 0 at delta0 to 1 at deltaF. With delta0 = 1, deltaF = 3, delta = 2 and a = 1,
        // x is 0.5 and the damage about 0.811, against 0.75 for the linear law.
        return 1.0 - delta0 / delta * (1.0 - std::expm1(-a * x) / std::expm1(-a));
    }
    double deriveDamage(const OvElement* e, const arma::Col<double>* coords, int ip, double delta, double delta0,
                        double deltaF) const override
    {
        const double a = exponentialParameter(e, coords, ip);
        if (a == 0.0)
            return OvpCohesiveLinearSoftening::deriveDamage(e, coords, ip, delta, delta0, deltaF);
        // A is the 1 - exp(-a) that normalises the curve; E carries the decay at delta. The result
        // is the derivative of scalarDamageVariable by delta: about 0.334 for the numbers there.
        const double A = -std::expm1(-a), E = std::exp(-a * (delta - delta0) / (deltaF - delta0));
        return delta0 / (delta * delta) * (1.0 - 1.0 / A) +
               E * (a * delta0 / ((deltaF - delta0) * delta) + delta0 / (delta * delta)) / A;
    }
    virtual double exponentialParameter(const OvElement* e, const arma::Col<double>* coords, int ip) const
    {
        return propertyAc(Shape)->scalarValueAt(e, coords, ip);
    }
};
