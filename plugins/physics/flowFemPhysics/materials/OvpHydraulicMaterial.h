#pragma once
// Base of the single-phase hydraulic materials: the fluid properties, the
// porosity and compressibility of the storage coefficient and the
// conductivity tensor the flow physics read at integration points. Every
// value is a property accessor, by its index in the description.

#include "hydraulics/OvpHydraulic.h"
#include "materials/OvpFemPhysicsCommonMaterial.h"
#include "materials/OvpHydraulicMaterialValues.h"

#include <armadillo>

#include <initializer_list>

class OvpHydraulicMaterial : public OvpFemPhysicsCommonMaterial
{
public:
    enum Property {
        Conductivity = 0,
        WaterBulkModulus,
        GammaWater,
        Permeability,
        WaterDensity,
        FluidViscosity
    };

    OvpHydraulicMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // "K" and "gw" given, every constant value finite and in range.
    bool checkLoadedData(const OvElement* e) const override;

    // 1e25 (an incompressible fluid) without "Kww".
    virtual double waterBulkModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double gammaWater(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fluidDensity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fluidViscosity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double porosity(const OvElement*, const arma::Col<double>*, int) const { return 0.0; }
    virtual double poreCompressibility(const OvElement*, const arma::Col<double>*, int) const { return 0.0; }
    virtual double referencePorePressure(const OvElement* e, const arma::Col<double>* coords, int ip) const = 0;
    virtual double relativePermeability(const OvElement* e, const arma::Col<double>* coords, int ip) const = 0;
    // K (d x d, sized and zeroed by the caller): the conductivity (m/s).
    virtual void hydraulicConstitutiveModel(const OvElement* e, const arma::Col<double>* coords, int ip,
                                            const OvpHydraulic::HMaterialPointAccessors& point,
                                            arma::Mat<double>& K) const = 0;
    // K = "K" (a scalar on the diagonal, a vector as the diagonal, a matrix
    // as it is) times the relative permeability.
    virtual void permeabilityStiffness(const OvElement* e, const arma::Col<double>* coords, int ip,
                                       arma::Mat<double>& K) const;
    // False when "K" is given as a matrix.
    virtual bool permeabilityStiffnessIsSymmetric() const;

protected:
    // A value that must be given; throws std::runtime_error naming it when not.
    double requiredProperty(int index, const OvElement* e, const arma::Col<double>* coords, int ip) const;
    double optionalProperty(int index, double fallback, const OvElement* e, const arma::Col<double>* coords,
                            int ip) const;
    // The name of property index in the description.
    QString propertyName(int index) const;
    // Logs that a required property is missing.
    bool missing(int index) const;
    using Range = OvpHydraulicMaterialValues::Range;
    // Every constant value of the listed properties (the diagonal of a
    // matrix) inside its interval and every constant value finite; logs the
    // first that is not.
    bool checkRanges(const OvElement* e, std::initializer_list<Range> ranges) const;
};
