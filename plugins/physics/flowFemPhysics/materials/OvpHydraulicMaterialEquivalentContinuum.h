#pragma once
// "equivalentContinuum": a rock mass crossed by sets of parallel fractures
// as one continuum, the saturated conductivity of the intact rock plus the
// cubic-law conductivity of each set (spacing "Sfr", aperture "bfr", "Dip",
// "Strike", viscosity "uf") rotated into the global axes.

#include "materials/OvpHydraulicMaterialSaturated.h"

class OvpHydraulicMaterialEquivalentContinuum : public OvpHydraulicMaterialSaturated
{
public:
    enum FractureProperty {
        FractureSpacing = 8,
        FractureAperture,
        FractureDip,
        FractureStrike,
        FractureViscosity
    };

    OvpHydraulicMaterialEquivalentContinuum(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // Also: "uf" above 0, apertures not negative, an angle and an aperture
    // for every set.
    bool checkLoadedData(const OvElement* e) const override;
    void hydraulicConstitutiveModel(const OvElement* e, const arma::Col<double>* coords, int ip,
                                    const OvpHydraulic::HMaterialPointAccessors& point,
                                    arma::Mat<double>& K) const override;

    // A single 0 when the spacing (or strike) cannot be read; empty for the aperture and dip.
    virtual arma::Col<double> fractureSpacing(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual arma::Col<double> fractureAperture(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual arma::Col<double> fracturedDip(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual arma::Col<double> fractureStrike(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fractureViscosity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // K += R^T kl R gw / uf for every set whose spacing is above 0.
    virtual bool fillFracturePermeability(const OvElement* e, const arma::Col<double>* coords, int ip,
                                          arma::Mat<double>& K) const;
    // d x d: b^3 / (12 s) on the in-plane axes.
    virtual arma::Mat<double> fillFractureLocalPermeability(int d, double aperture, double spacing) const;
    // Rows: the in-plane directions, then (3D) the normal.
    virtual arma::Mat<double> fillRotationMatrix(int d, double dip, double strike) const;
    // The bodies of the two above, shared with the generalized dual-porosity material.
    static arma::Mat<double> setLocalPermeability(int d, double aperture, double spacing);
    static arma::Mat<double> setRotation(int d, double dip, double strike);

private:
    // Property index as a vector; fallback when it cannot be read.
    arma::Col<double> vectorProperty(int index, const arma::Col<double>& fallback, const OvElement* e,
                                     const arma::Col<double>* coords, int ip) const;
};
