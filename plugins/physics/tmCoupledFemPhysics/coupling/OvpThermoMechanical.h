#pragma once
// The monolithic thermo-mechanical physics ("TMPlaneStrain",
// "TMPlaneStress", "TM3D", "TMAxisymmetric"). The mechanical material of
// each point gets the strain B u - alpha (T - T0) m; K holds K_uu, the
// coupling -alpha B^T D m N_T^T (displacement rows, temperature columns) and
// the conduction on T; C the heat capacity. The temperature rows carry no
// displacement term. With "isoParametric" false the temperature is linear
// over the cell's vertices. Elements assemble on the worker threads, on the
// mechanical sub-physics' per-thread material point and D.

#include "coupling/OvpFullyTmCoupledFemPhysics.h"

class OvpThermoMechanical : public OvpFullyTmCoupledFemPhysics
{
public:
    OvpThermoMechanical(const char* typeName, OvSimulationData* simulation, const QString& id,
                        const QString& description, const OvpFemPhysicsCommonMaterialFactory* materials,
                        const OvLogCategory& logger);
    ~OvpThermoMechanical() override;

    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    bool calcDerivedResults(bool final) override;
    // The sub-physics' items, the previous temperature change of the points
    // ("FEM_TM") and the coupled materials' history.
    bool addStateItemsToGroup(OvStateDump* dump, bool fixedSize, int group) override;
    bool stateLoaded(OvStateDump* dump) override;
    bool checkLoadedData() override;
    // The coupled materials' initial conditions, once and after a restore.
    bool beforeElementStiffnessLoop(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;

protected:
    // The mechanical material point reads the points' temperature change,
    // this state's and the previous one.
    bool checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes) override;

private:
    enum GaussId { GaussTemperatureChange = 1, GaussPreviousTemperatureChange };
    // The element at its points: the mechanical material evaluated with the
    // mechanical strain, and the arrays the sets ask for (all null: only the
    // stresses). referenceLoad: the reference temperature's load into Fe.
    FemResultType evaluate(const OvElement* element, arma::mat* K, arma::mat* C, arma::vec* Fi, arma::vec* Fe,
                           bool referenceLoad);
    arma::vec thermalDirection() const;

    bool _initialConditionsPending = true;
};
