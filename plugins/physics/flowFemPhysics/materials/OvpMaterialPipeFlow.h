#pragma once
// "pipeFlow": the fluid and the wall of a pipe. The secant and tangent
// conductivities of the pipe's flow regime (Hagen-Poiseuille while laminar,
// Darcy-Weisbach with the Colebrook-White friction once turbulent), and the
// regime check that keeps the regime, the flow and the Reynolds number of
// each point in Gauss attributes (the regime read one state back).

#include "materials/OvpFemPhysicsCommonMaterial.h"

#include <armadillo>

class OvGaussAccessor;
class OvSimulationData;

class OvpMaterialPipeFlow : public OvpFemPhysicsCommonMaterial
{
public:
    enum Property { Diameter = 0, Viscosity, BiotModulus, SpecificWeight, Roughness, Density };
    enum GaussAttribute { Regime = 0, OldRegime, Flow, Reynolds };

    OvpMaterialPipeFlow(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    // Every constant value finite; "Dp", "uf", "gw", "rhow" above 0, "wr" and "Mfw" not negative.
    bool checkLoadedData(const OvElement* e) const override;

    virtual double pipeDiameter(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fluidViscosity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fluidSpecificWeight(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double pipeWallRoughness(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    virtual double fluidDensity(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // The Darcy friction factor of the Reynolds number stored at the point
    // and the relative roughness wr / D: the largest of Blasius' value, the
    // Newton solution of Colebrook's law (at most 30 steps) and the fully
    // rough limit.
    virtual double frictionFactor(const OvElement* e, const arma::Col<double>* coords, int ip, double D) const;
    // 0 without "Mfw".
    virtual double interfaceBiotModulus(const OvElement* e, const arma::Col<double>* coords, int ip) const;
    // k with k (p0 - p1) / L the discharge (m4/(kPa s)); D from the
    // diameter accessor; the laminar value without a head difference.
    virtual double pipeConductivity(const OvElement* e, const arma::Col<double>* coords, int ip,
                                    OvGaussAccessor* diameter, const arma::Col<double>& p, double L) const;
    // d(k dh) / d dh, dh the signed head difference.
    virtual double pipeTangentConductivity(const OvElement* e, const arma::Col<double>* coords, int ip,
                                           OvGaussAccessor* diameter, const arma::Col<double>& p, double L) const;
    // Stores the regime (1 above Re 2200), |q0| and Re = 4 |q0| / (pi D nu) at the point.
    virtual void ckeckFlowRegime(const OvElement* e, const arma::Col<double>* coords, int ip,
                                 OvGaussAccessor* diameter, const arma::Col<double>& q) const;

private:
    struct Pipe {
        double D, mu, gw, nu, g, eps;
        bool turbulent;
    };
    Pipe pipe(const OvElement* e, const arma::Col<double>* coords, int ip, OvGaussAccessor* diameter) const;
};
