#pragma once
// The base of the fracture pre- and post-processing objects that the
// enriched solver makes for one phase: a copy of the solver's options, the
// mesh, the physics and the integration rule set to work with (0 unless
// the solver hands over its only physics' set). The processing steps are
// not part of this build: each logs so and answers false.

#include "solver/EfemSolverOptions.h"

#include <QList>

class OvLogCategory;
class OvMesh;
class OvSimulationData;
class OvpFemPhysics;

class EfemTools
{
public:
    EfemTools(OvMesh* mesh, const EfemSolverOptions* options, OvSimulationData* simulationData,
              const QList<OvpFemPhysics*>* physics, const OvLogCategory& logger);
    virtual ~EfemTools();

    int ruleSet() const { return _ruleSet; }
    void setRuleSet(int ruleSet) { _ruleSet = ruleSet; }
    const EfemSolverOptions& options() const { return _options; }

protected:
    // Logs that the processing is not available; false.
    bool notAvailable() const;

    OvMesh* _mesh;
    EfemSolverOptions _options;
    OvSimulationData* _simulationData;
    const QList<OvpFemPhysics*>* _physics;
    const OvLogCategory& _logger;
    int _ruleSet = 0;
};
