#pragma once
// "generalizedDualPorosity": any number of fracture sets of any orientation
// ("Sfr", "bfr", "Dip", "Strike", lists of one entry a set) in place of the
// three axis-aligned sets; permeability, porosity and transfer are sums
// over the sets.

#include "materials/OvpHydraulicMaterialDualPorosity.h"

class OvpHydraulicMaterialGeneralizedDualPorosity : public OvpHydraulicMaterialDualPorosity
{
public:
    enum SetProperty { SetSpacing = 20, SetAperture, SetDip, SetStrike };

    OvpHydraulicMaterialGeneralizedDualPorosity(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // Also: spacings and apertures not negative, an aperture, dip and strike for every set.
    bool checkLoadedData(const OvElement* e) const override;
    double fillFracturePorosity(const OvElement* e, const arma::Col<double>* coords, int ip) const override;
    // K += R^T Kl R for every set whose spacing is above 0.
    bool fillFracturePermeability(const OvElement* e, arma::Mat<double>& K, const arma::Col<double>* coords,
                                  int ip) const override;
    // sigma += c n^T Km n / s^2, n the set's normal (the last row of R).
    bool fillShapeFactor(const OvElement* e, double& sigma, arma::Mat<double> Km, const arma::Col<double>* coords,
                         int ip) const override;

    // A single 0 without a value for the spacing and strike, empty for the aperture and dip.
    virtual arma::Col<double> fractureSetSpacing(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual arma::Col<double> fractureSetAperture(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual arma::Col<double> fractureSetDip(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual arma::Col<double> fractureSetStrike(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // Rows: the in-plane directions, then the normal (zero for d other than 2, 3).
    virtual arma::Mat<double> fillRotationMatrix(int d, double dip, double strike) const;
    // b^3 / (12 s) on the first d - 1 diagonal entries.
    virtual arma::Mat<double> fillFractureLocalPermeability(int d, double aperture, double spacing) const;

private:
    arma::Col<double> listProperty(int index, bool zeroFallback, const OvElement* e,
                                   const arma::Col<double>* coords, int ip) const;
};
