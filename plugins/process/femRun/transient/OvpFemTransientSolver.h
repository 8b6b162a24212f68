#pragma once
// The linear transient FEM solver: C du/dt + K u = F advanced step by step,
// implicitly (backward Euler, solved directly or by condensing the interior
// unknowns of hierarchical cells) or by an explicit Runge-Kutta scheme.

#include "solver/OvpFemSolver.h"

class OvpFemTransientSolver : public OvpFemSolver
{
    Q_OBJECT

public:
    OvpFemTransientSolver(OvElementMesh* mesh, OvSimulationData* simulationData, const QList<OvpFemPhysics*>& physics,
                          OvNumSolver* numSolver, bool linear, const OvpFemSolverOptions& options,
                          const OvLogCategory& logger);
    ~OvpFemTransientSolver() override;

    bool init() override;
    bool isLinear() const { return _linear; }

    bool transientStep(double dt, bool loadResults);
    bool transientLinearStep(double dt, int iteration, bool loadResults);
    bool transientLinearResidual(double dt, double* norm, double* maxAbs, double* meanAbs);

    bool addStateItemsToGroup(OvStateDump* dump, int group) override;

protected:
    bool initElementSets(OvNumSolver* numSolver) override;
    bool cleanup() override;

    bool assembleAndSolve(double dt, int iteration, bool loadResults, bool updateAssembler);
    bool implicitStep(double dt, int iteration, bool loadResults, bool updateAssembler);
    bool explicitStep(double dt, bool loadResults, bool updateAssembler);
    bool prepareLinearSystem(double dt);
    // The assembled system solved with the interior equations of the
    // hierarchical cells condensed; false (logged) when it can not be.
    bool solveGuyanReduction();

private:
    bool updateAssembler();
    bool saveAndPostProcess();

    bool _implicitScheme;
    bool _linear;
    arma::Col<double> _oldSolution;
};
