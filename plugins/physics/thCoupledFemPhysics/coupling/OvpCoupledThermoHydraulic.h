#pragma once
// "heatFlow": saturated pore flow and heat transport solved monolithically.
// Per node P, then T (element positions 2k and 2k + 1). K: the flow matrix
// on P, conduction through the mixture ((1 - n) ks + n kF) and advection by
// the Darcy flux (plain Galerkin, not symmetric) on T. C: the fluid storage
// on P, the thermal pressurisation -beta N N^T in the P rows, T columns,
// and the mixture's heat capacity on T. Stable for cell Peclet numbers
// rhoF cpF |v| h / (2 lambda) below 1. Elements assemble on the worker
// threads: each stores the flow's velocities of its own points only.

#include "coupling/OvpThCoupledFemPhysics.h"

class OvpCoupledThermoHydraulic : public OvpThCoupledFemPhysics
{
public:
    OvpCoupledThermoHydraulic(const char* typeName, OvSimulationData* simulation, const QString& id,
                              const QString& description, const OvpFemPhysicsCommonMaterialFactory* materials,
                              const OvLogCategory& logger);
    ~OvpCoupledThermoHydraulic() override;

    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    // Heat conditions reach the T rows, flow conditions the P rows.
    FemResultType fillElementDataForBc(const OvElement* element, const OvBoundaryCondition* bc, int line, int index,
                                       int border, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    bool calcDerivedResults(bool final) override;
    bool checkLoadedData() override;
    // The coupled base passes only the loading steps on.
    bool stateLoaded(OvStateDump* dump) override;

private:
    // False, logged, for a constant value out of range.
    bool checkElementValues(const OvElement* element) const;
};
