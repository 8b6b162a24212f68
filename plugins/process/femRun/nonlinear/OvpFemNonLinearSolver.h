#pragma once
// The second nonlinear FEM solver, driven one step per call from a solution
// script: static load steps with load, displacement or arc-length control
// and Newton-Raphson or quasi-Newton iterations, implicit transient steps on
// the combined system dt K + C, and transient steps covered by sub-increments
// under local error control. Fixed dofs are taken out of the system.

#include "nonlinear/OvpFemNLShared.h"
#include "solver/OvpFemSolver.h"

#include <QList>

class OvpFemNonLinearSolver : public OvpFemSolver
{
    Q_OBJECT

public:
    enum SolverType { StaticNonlinear = 1, TransientNonlinear = 3, TransientAutomatic = 5 };

    OvpFemNonLinearSolver(OvElementMesh* mesh, OvSimulationData* simulationData, const QList<OvpFemPhysics*>& physics,
                          OvNumSolver* numSolver, const OvpFemSolverOptions& options, const OvLogCategory& logger);
    ~OvpFemNonLinearSolver() override;

    bool init() override;
    bool fillStateControlMapData(QMap<QString, QVariant>* map) override;
    bool stateControlMapDataLoaded(QMap<QString, QVariant>* map) override;
    bool stateLoadedCalcDerivedResultsNonLinear() override { return true; }
    bool addStateItemsToGroup(OvStateDump* dump, int group) override;
    // A dump holds the accepted state: a converged static step not accepted
    // yet is accepted before its items are written, and a restored static
    // state counts as accepted.
    bool stateAboutToBeSaved(OvStateDump* dump) override;
    bool acceptPendingStep() override;
    bool stateLoaded(OvStateDump* dump) override;

    // value: the step number (static) or the time increment; outValue: the
    // load factor reached or the next time increment. outFlag, outReal and
    // outInt keep what the caller preset.
    virtual bool step(double value, double* outValue, bool* outFlag, double* outReal, int* outInt, bool wantAll);
    virtual bool geostatic();
    virtual bool pos();
    virtual bool crackDetection() { return true; }
    virtual bool crackPropagation() { return true; }
    virtual bool updateBC(double t, int step, bool update);
    virtual void setElementSets(bool externalForces, bool internalForces, bool K, bool C, bool M);
    virtual bool isNonLinear() const;
    virtual bool isTransient() const { return _options.solverType == TransientNonlinear; }

    void enableFastUpdate(bool on) { _fastUpdate = on; }
    using OvpFemSolver::update;

protected:
    bool initElementSets(OvNumSolver* numSolver) override;

    virtual bool convergence();
    virtual bool convergenceNew() const;
    virtual bool saveInternalForceAttributes();
    virtual bool update();
    virtual bool restore();
    virtual void setLoad();
    virtual void setTime();
    virtual bool setState();
    virtual double loadPredictor();
    virtual double loadCorrector();
    virtual double calcLocalError(arma::Col<double> a, arma::Col<double> b);
    virtual bool stepStaticNonlinear(double stepNumber, double* outLoad);
    virtual FemResultType updateResidualForceAndStiffnessMatrix(double load);
    virtual FemResultType fillStiffnessMatrixBroyden();
    virtual FemResultType fillStiffnessMatrixBFGS();
    virtual bool stepTransientNonLinear(double dt, double* outNextDt);
    virtual bool stepTransientNonlinearAut(double dt, double* outNextDt);
    virtual bool fillStateControlMapDataStaticSolver(QMap<QString, QVariant>* map);
    virtual bool fillStateControlMapDataTransientSolver(QMap<QString, QVariant>* map);

    bool solveLinearSystem(OvSolverMatrix* matrix, arma::Col<double>& rhs, arma::Col<double>& solution);
    // One assembly with dt' K + C folded into the system matrix and C du / dt'
    // into the internal forces, dt' = dt in the physics' time unit; with
    // moveFixed also K's fixed columns times the move of the prescribed
    // values since the previous time, for the predictor of a step whose
    // state still holds the previous ones.
    FemResultType prepareTransientSystem(double dt, bool moveFixed = false);

private:
    bool sizeVectors();
    // The equation of dispControlData's {node, dof} (false, logged, naming them when none).
    bool findControlEquation();
    // The prescribed values less those of the state, one per fixed dof;
    // whether any moved.
    bool fixedMove(QVector<double>& move) const;
    int numGroups() const { return _options.tolerance.size(); }
    // The divisor of displacement control at the control equation; false
    // (logged) when it can not divide.
    bool controlDivisor(double divisor);
    // x with the previous prescribed values into the state: where a
    // transient step starts from.
    bool saveStartState();
    // values (one per fixed dof) into the state's prescribed entries.
    bool writeFixedState(const arma::Col<double>& values);
    // R = dt (Fe - Fi) of the last transient assembly.
    void transientResidual();
    // The rate at the start of an automatic step, from a short step tau of
    // the state as it is and the prescribed values' move from those
    // prescribed at the start; the old values of the step's move kept.
    bool initialRate(double tau);
    // Puts the simulation time back where a step or sub-increment started.
    void setSimulationTime(double t, double previous);

    int _controlEquation = 0;
    double _loadIncrement = 0.0;
    double _stepLoadIncrement = 0.0;
    double _loadCorrection = 0.0;
    double _arcLength = 0.0;
    double _totalLoad = 0.0;
    double _dissipatedEnergy = 0.0;
    double _timeIncrement = 0.0;
    double _subIncrement = 0.0;
    arma::Col<double> _startRate;
    arma::Col<double> _deltaU;
    arma::Col<double> _endRate;
    arma::Col<double> _stepEndU;
    arma::Col<double> _iterationRate;
    arma::Col<double> _referenceU;
    arma::Col<double> _du;
    arma::Col<double> _referenceUIter;
    arma::Col<double> _residualU;
    arma::Col<double> _previousResidual;
    bool _fastUpdate = false;
    // The external forces of the step: assemblies of a K linked to Fe
    // (prescribed displacement) add into the global one while Fe is left out.
    arma::Col<double> _stepForce;
    // dt' of the last transient assembly.
    double _systemScale = 1.0;
    bool _controlFailed = false;
    // Whether the state holds a converged static step (or the start) not
    // accepted yet; a rejected attempt leaves nothing to accept.
    bool _acceptPending = true;
    // The clock of the last converged static step (or of init).
    OvpFemNLShared::StepClock _acceptedClock;
    // A step or sub-increment taken back keeps the prescribed values it
    // started from as the previous ones of its retry.
    bool _retryBC = false;
    bool _firstIteration = false;
    OvpFemNLShared::MeshRegistration _registration;
};
