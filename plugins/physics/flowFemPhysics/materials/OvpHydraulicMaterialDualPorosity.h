#pragma once
// "dualPorosity": the saturated matrix crossed by up to three fracture sets
// normal to the axes ("Sx"/"bx", "Sy"/"by", "Sz"/"bz"). It gives the
// dual-flow physics the fracture permeability (m2, cubic law per set), the
// fracture porosity and the matrix-fracture transfer coefficient of one of
// six shape-factor models; each may be given directly ("Kff", "PorF", "Wff").

#include "materials/OvpHydraulicMaterialSaturated.h"

class OvpHydraulicMaterialDualPorosity : public OvpHydraulicMaterialSaturated
{
public:
    enum DualProperty {
        SpacingX = 8,
        ApertureX,
        SpacingY,
        ApertureY,
        SpacingZ,
        ApertureZ,
        FracturePoreCompressibility,
        FractureViscosity,
        ShapeFactorType,
        UserFractureConductivity,
        UserFracturePorosity,
        UserShapeFactor
    };
    enum shapeFactorType { warrenRoot = 0, kazemi, limAziz, coats, userDefined, noTransfer };

    OvpHydraulicMaterialDualPorosity(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // Also: spacings, apertures, "Bpf", "Kff" and "Wff" not negative, "uf"
    // above 0, "PorF" in [0, 1] and a known "shpFacType".
    bool checkLoadedData(const OvElement* e) const override;

    virtual double fractureSpacingX(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fractureApertureX(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fractureSpacingY(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fractureApertureY(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fractureSpacingZ(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fractureApertureZ(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fracturePoreCompressibility(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fractureViscosity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double userDefinedFracturePorosity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // K from "Kff" (m/s), sized by K's row count.
    virtual void userDefinedFracturePermeability(const OvElement* e, const arma::Col<double>* coords, int ip,
                                                 arma::Mat<double>& K) const;
    virtual double userDefinedShapeFactor(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // Coats without "shpFacType"; false, type unchanged, for a value other than 0 .. 5.
    virtual bool shapeFactorModel(const OvElement* e, shapeFactorType& type, const arma::Col<double>* coords,
                                  int ip) const;
    // A spacing of 0 clears its flag and becomes 1; n the sets, L the characteristic length.
    virtual void setfrac(double& sX, double& sY, double& sZ, int& fX, int& fY, int& fZ, int& n, double& L) const;
    virtual double fillFracturePorosity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // K (d x d, zeroed by the caller): the fracture permeability (m2).
    virtual bool fillFracturePermeability(const OvElement* e, arma::Mat<double>& K, const arma::Col<double>* coords,
                                          int ip) const;
    // sigma (1/m2 times Km's unit): the transfer coefficient from the matrix conductivity Km.
    virtual bool fillShapeFactor(const OvElement* e, double& sigma, arma::Mat<double> Km,
                                 const arma::Col<double>* coords, int ip) const;

protected:
    // The factor of the shape-factor models 1 .. 3 (0 for 5): 4, pi^2, 8.
    static double modelFactor(shapeFactorType type);
};
