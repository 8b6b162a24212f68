#pragma once
// One-way thermal strain: placed after a temperature and a mechanical
// physics on the same dofs, it loads the mechanical equations with
// alpha (T - referenceT) through the stiffness (temperature columns) and
// force vector, and adds the thermal stresses to the mechanical stress
// results. Its private mechanical sub-physics gives B, D and the material.

#include "physics/OvpFemPhysicsCoupled.h"

#include <armadillo>

class OvpMechanicalPhysics;

class OvpTmCoupledFemPhysics : public OvpFemPhysicsCoupled
{
public:
    OvpTmCoupledFemPhysics(const char* typeName, OvSimulationData* simulation, const QString& id,
                           const QString& description, const OvLogCategory& logger);
    ~OvpTmCoupledFemPhysics() override;

    const char* pluginName() const override { return "TmCoupledFemPhysics"; }
    const char* pluginType() const override { return _typeName; }
    bool checkPhysicsDependencies(const QList<OvpFemPhysics*>& physics, int index) override;
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    bool calcDerivedResults(bool final) override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;
    void calcElementDerivedResultAtPoints(const OvElement* element, int result, const arma::mat& points,
                                          bool integrationPoints, arma::mat& values) override;
    bool checkLoadedData() override;
    // The coupled base passes only the loading steps on.
    bool stateLoaded(OvStateDump* dump) override;

private:
    enum GaussId { GaussTemperature = 0, GaussOldTemperature = 1 };

    // The thermal direction: 1 on the normal components, but none on zz in
    // plane stress, where zz is no strain of the plane.
    arma::vec thermalDirection() const;
    double expansion(const OvElement* e, const arma::vec* point, int index) const;
    // The mechanical sub-physics' "h" (two-dimensional only).
    double planeWidth(const OvElement* e, const arma::vec* point, int index) const;

    const char* _typeName;
    OvpMechanicalPhysics* _mechanical = nullptr;
};
