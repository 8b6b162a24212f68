#pragma once
// The nonlinear solver of enriched meshes: the FEM nonlinear solver with the
// fracture pre-processing run once before its initialisation and the
// post-processing after every converged step, which renumbers the equations
// and carries the solver's vectors over when fractures cross new elements.
// It also groups the mesh's node values into main and enriched values for
// the mesh copier. Runs on the main thread; only the base's assembly uses
// workers.

#include "solver/EfemSolverOptions.h"

#include "nonlinear/OvpFemNLSolver.h"

#include <QList>
#include <QString>

class EfemMesh;
class OvValueAccessor;

// A main node-value accessor and its enriched accessors; the receiver owns
// them all.
struct EfemSolverAccessorGroup {
    OvValueAccessor* main = nullptr;
    QList<OvValueAccessor*> enriched;
};

class EfemSolver : public OvpFemNLSolver
{
    Q_OBJECT

public:
    // mesh must be an EfemMesh.
    EfemSolver(OvElementMesh* mesh, OvSimulationData* simulationData, const QList<OvpFemPhysics*>& physics,
               OvNumSolver* numSolver, const OvpFemSolverOptions& options, const EfemSolverOptions& efemOptions,
               const OvLogCategory& logger);
    ~EfemSolver() override;

    virtual bool pre();
    virtual bool preGeomEnrich();
    virtual bool pos();
    // One step and, when it converged, the post-processing. Presets the
    // outputs as fem.step does; *posted is false when a needed
    // post-processing failed. Returns the step's success.
    bool stepAndPos(double increment, double* value, bool* converged, double* error, int* iterations, bool details,
                    bool* posted);
    virtual QList<EfemSolverAccessorGroup> dofAccessorGroups() const;

    const EfemSolverOptions& efemOptions() const { return _efemOptions; }

protected:
    // The base's test, and in a step of the two-phase kernel each phase's
    // mass balance: the residuals of its rows, each over its group's
    // tolerance, summed in absolute value within the rock's pore volume
    // (the non-wetting rows, and those of both phases less them), whatever
    // the other groups' loads. A phase beyond it raises its groups' ratios.
    // In a transient nonlinear step of the coupled physics the load test
    // takes the displacement rows per unit time. What an iteration misses
    // is kept for the warning of a step that does not converge.
    bool convergenceN(arma::Col<double>& ratios, arma::Col<double>& second) override;
    QString residualMiss() const override { return _miss; }
    // The step of pos that renumbers after new nodes and dofs: carries
    // every vector that must survive a renumbering over to it.
    bool remapVectors();

private:
    // Null, with a message, when the solver's mesh is not an enriched one.
    EfemMesh* enrichedMesh() const;

    EfemSolverOptions _efemOptions;
    OvSimulationData* _simData;
    QList<OvpFemPhysics*> _physicsCopy;
    // The step's length in the physics' time unit (0 outside a transient
    // nonlinear step) and what its last iteration missed.
    double _stepLength = 0.0;
    QString _miss;
};
