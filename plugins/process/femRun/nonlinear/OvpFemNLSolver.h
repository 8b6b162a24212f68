#pragma once
// The step-by-step nonlinear FEM solver: one load step of an incremental
// Newton-Raphson scheme with load, displacement or arc-length control per
// call of runStep. Fixed dofs stay equations of the system (unit diagonal).

#include "nonlinear/OvpFemNLShared.h"
#include "solver/OvpFemSolver.h"

#include <QList>
#include <QVector>

#include <limits>

class OvpFemNLSolver : public OvpFemSolver
{
    Q_OBJECT

public:
    enum SolverType { StaticLinear = 0, StaticNonlinear = 1, TransientLinear = 2, TransientNonlinear = 3,
                      TransientAutomatic = 5, StaticAutomatic = 6, HydraulicFracture = 7,
                      TransientIterative = 8, TransientDc = 4, DynamicLinear = 9, DynamicNonlinear = 10 };

    OvpFemNLSolver(OvElementMesh* mesh, OvSimulationData* simulationData, const QList<OvpFemPhysics*>& physics,
                   OvNumSolver* numSolver, const OvpFemSolverOptions& options, const OvLogCategory& logger);
    ~OvpFemNLSolver() override;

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

    // The operations below keep their order: solvers of other plugins
    // derive from this class and append their own after them.
    virtual bool runStep(double stepValue, double* value, bool* converged, double* error, int* iterations,
                         bool flag);
    virtual bool geostatic(const QString& displacementName, const QString& gaussAttributeName);
    virtual bool fillStateControlMapDataStaticSolver(QMap<QString, QVariant>* map);
    virtual bool stateControlMapDataLoadedStaticSolver(QMap<QString, QVariant>* map);
    virtual bool fillStateControlMapDataTransientSolver(QMap<QString, QVariant>* map);
    virtual bool stateControlMapDataLoadedTransientSolver(QMap<QString, QVariant>* map);
    virtual void setElementSets(bool fe, bool fi, bool k, bool c, bool m);
    // Writes the prescribed values into x; count (may be null) gets the number of fixed equations.
    virtual bool IntialFixedBoundaryConditions(int* count);
    virtual bool applyNonzeroFixedBCsbyModification(int* count);
    virtual bool isDynamic() const;
    virtual bool isNonlinear() const;
    virtual bool convergence();
    virtual bool convergenceN(arma::Col<double>& ratios, arma::Col<double>& second);
    virtual bool convergenceDC(arma::Col<double>& ratios);
    using OvpFemSolver::update;
    virtual bool update();
    virtual bool restore();
    virtual bool LoadError(arma::Col<double>& ratios);
    virtual bool DispError(arma::Col<double>& ratios);
    virtual bool VelocityError(arma::Col<double>& ratios);
    virtual bool FluxError(arma::Col<double>& ratios);
    virtual bool FluxMagnitude(arma::Col<double>& out);
    virtual bool MaxErr(const arma::Col<double>& v, double& value, double& tolerance);
    virtual bool MaxVal(arma::Col<double>& out, const arma::Col<double>& v);
    virtual bool PhygroupName(int& group, const QString& name);
    virtual bool divergingIncrement(double e, double& last, double& beforeLast);
    virtual bool adaptativeTimeAbqs(bool converged, int iterations, double dt, double& nextDt, double candidate,
                                    int convergedRun, bool quick);
    virtual bool adaptativeTime(bool converged, int iterations, double dt, double& nextDt, double error,
                                double tolerance);
    virtual bool saveInternalForceAttributes(const arma::Col<double>& v);
    virtual void setLoad();
    virtual void setTime();
    virtual bool setState();
    // C := C + theta dt K.
    virtual void setTransientSystem(double dt);
    // K := C + theta dt K.
    virtual void setTransientSystem2(double dt);
    virtual FemResultType updateResidualForceAndStiffnessMatrix(double load);
    virtual FemResultType fillStiffnessMatrixBroyden();
    virtual FemResultType fillStiffnessMatrixBFGS();
    virtual double evalLocalError(const arma::Col<double>& a, const arma::Col<double>& b);
    virtual double evalTimeIncrementSize(int iterations, double stepStartTime, double dt,
                                         const arma::Col<double>& increment);
    virtual double loadPredictor();
    virtual double loadCorrector();
    virtual bool staticLinearSolver(double, double* value, bool* converged);
    virtual bool staticSolver(double stepNumber, double* value, bool* converged);
    virtual bool transientSolver(double dt, double* nextDt, bool* converged, double* error, int* iterations,
                                 bool wantDetails);
    virtual bool transientLinearSolver(double dt);
    virtual bool iterativeSolver(double dt, double* nextDt, bool* converged, double* change, int* iterations,
                                 bool repeat);
    virtual bool stepStandardDc(double dt, double* nextDt, bool* converged, double* error, int* iterations,
                                bool wantDetails);
    virtual bool stepTransientNonlinearAut(double dt, double* nextDt);
    virtual bool stepNonlinearAut(double dt, double* nextDt);

    // One linear solution of the assembled system, prescribed values moved
    // to the right-hand side (fem.run).
    bool runLinear();
    void enableFastUpdate(bool on) { _fastUpdate = on; }
    double load() const { return _options.load; }
    const QList<int>& fixedDofs() const { return _fixedDofs; }
    const arma::Col<double>& geostaticForce() const { return _geostaticForce; }

protected:
    // Zeroes the displacement state variable and the Gauss attribute after a geostatic step.
    bool resetGeostaticDisplacement(const QString& displacementName, const QString& gaussAttributeName);
    bool initElementSets(OvNumSolver* numSolver) override;
    // Whether a saved control map comes from a solver of this type (logged when not).
    bool savedSolverTypeMatches(const QMap<QString, QVariant>* map);
    bool applyFixedBoundaryConditions(int* count) override;

    // The start of the iterated transient steps: state, Fi at the start,
    // Fe, K and C assembled, and the first increment solved into the step
    // increment. A stopped assembly answers its result, other failures FemError
    // (unsolved, where given, set when it was the solve that failed).
    FemResultType transientPredictor(double h, bool atStart, bool coupledGeostatic, arma::Col<double>& startForce,
                                     bool* unsolved = nullptr);
    // A converged transient step at t1: derived results, then (when asked
    // for and saveElements) the element data file numbered by int(t1).
    bool finishConvergedStep(double t1, const QString& unit, bool saveElements);
    // The common start of the fixed-dof operations: flags and values per
    // equation, the list kept in fixedDofs, its size into count (may be null).
    bool collectFixedDofs(int* count, QVector<bool>& flags, QVector<double>& values);
    // One iterate of the iterated transient steps: state x + du, Fi then K
    // and C assembled, R = h (Fe - theta Fi - (1 - theta) Fi_start) - C du.
    FemResultType iterationResidual(double h, double theta, const arma::Col<double>& startForce, bool skipFixedBcs);
    // setElementSets, then one assembly with the fixed dofs applied.
    FemResultType assembleSets(bool fe, bool fi, bool k, bool c, bool m);
    // What the prescribed values put into the free equations of a transient
    // step once their columns are cleared: -(k0 K x0 + k1 K du + c1 C du)
    // over the fixed columns, x0 their values at the step's start
    // (_fixedStepStart) and du their move since. Zero outside transient steps.
    struct FixedShareWeights {
        double k0 = 0.0, k1 = 0.0, c1 = 0.0;
    };
    void startFixedShare(const arma::Col<double>& stepStart, const FixedShareWeights& weights);
    void takeFixedShare(const OvSolverMatrix* K, const OvSolverMatrix* C);
    // out -= (k0 K x0 + k1 K du + c1 C du) on the free rows, x0 = start and
    // du = moves[i] at the fixed dof _fixedDofs[i].
    void addFixedColumns(const OvSolverMatrix& K, const OvSolverMatrix& C, const FixedShareWeights& w,
                         const arma::Col<double>& start, const QVector<double>& moves, arma::Col<double>& out) const;
    // A step not taken leaves the prescribed values where it found them, so
    // that its retry moves them again.
    void restoreFixedStepStart();
    // The rate at the current time from a step of timeMinIncrement, the
    // prescribed values' move over it (from the values prescribed at the
    // current time) through C and theta tau K as in every transient step;
    // the clock and the prescribed values of x put back.
    FemResultType initialRate(arma::Col<double>& rate);
    // The rate a rate-form step's local error compares its rate with: the
    // initial rate, plus the response through C + theta tau K (as the
    // initial rate has it) to the step's own prescribed rate where it
    // differs from the one the initial rate was taken with. A prescribed
    // move is given, not an error of the step. Reads K and C as the
    // converged iterate assembled them and leaves C + theta tau K.
    bool localErrorStartRate(double h, arma::Col<double>& rate);
    // Each physics' limit of a change (increment) from state; the number of
    // equations shortened, logged when any.
    int limitIncrement(const arma::Col<double>& state, arma::Col<double>& increment);
    // Why the last transient step was not accepted: what its residual test
    // missed at its best iterate (or its last) and what stopped its
    // iterations; empty when nothing is known.
    QString stepMiss() const;
    // What the last residual test missed, as the solver's test names it
    // (the base's names nothing).
    virtual QString residualMiss() const { return QString(); }
    // The three rows of A with the smallest diagonal against the largest of
    // their group, named by equation, node and dof.
    QString weakestRows(const OvSolverMatrix* A) const;
    // Per row of A whose diagonal is 0 though it holds entries, the size
    // of its largest; 0 elsewhere, empty where no diagonal is 0.
    static arma::Col<double> zeroDiagonalRowSizes(const OvSolverMatrix& A);
    // A's empty equation where setTransientSystem found one, else weakestRows.
    QString unsolvedRows(const OvSolverMatrix* A) const;
    // Whether a physics searches the line of its transient steps.
    bool searchesLine() const;
    // The per-group sums of squares of v over its equations.
    void groupSums(const arma::Col<double>& v, arma::Col<double>& sums) const;
    int numGroups() const { return _options.tolerance.size(); }
    // A system the direct solver refuses, in a physics that searches its
    // line, is solved once more after stiffenNearlyEmptyHeldRows, and where
    // the caller's residual test judges the solution (judged: the transient
    // step's predictor and iterations), then by solveRefinedIllConditioned.
    bool solve(OvSolverMatrix* K, const arma::Col<double>& rhs, arma::Col<double>& out, const QString& error,
               bool judged = false);
    // Adds 1e-12 of its field's largest diagonal to each row that the
    // physics holds when empty and whose diagonal is below that; whether
    // any was.
    bool stiffenNearlyEmptyHeldRows(OvSolverMatrix& K) const;
    // The solution of a system singular to working precision, refined once,
    // where the refinement changes no field by more than kRefinedShare of
    // the field's largest value; false otherwise (logged).
    bool solveRefinedIllConditioned(OvSolverMatrix& K, const arma::Col<double>& rhs, arma::Col<double>& out) const;
    // The divisor of displacement control at equation 0; false (logged) when it can not divide.
    bool displacementControlDivisor(double divisor);

    double _loadIncrement = 0.0;
    double _predictedLoadIncrement = 0.0;
    double _loadCorrection = 0.0;
    double _stepStartLoad = 0.0;
    double _dissipatedEnergy = 0.0;
    double _lastIterations = 0.0;
    // The clock of the last converged static step (or of init).
    OvpFemNLShared::StepClock _acceptedClock;
    // Whether the state variables and the mesh hold a state not accepted
    // yet (the start, or a converged static step): a rejected attempt and an
    // accepted state leave nothing to accept.
    bool _acceptPending = true;
    double _attempts = 0.0;
    double _timeIncrement = 0.0;
    double _subIncrement = 0.0;
    arma::Col<double> _rate;
    arma::Col<double> _previousRate;
    // The prescribed values' rate the initial rate was taken with, per
    // equation (0 where free).
    arma::Col<double> _initialFixedRate;
    // Where the last rate-form step that its local error rejected started,
    // and its increment.
    struct RejectedStep {
        double t0 = std::numeric_limits<double>::quiet_NaN(), dt = 0.0;
    } _rejectedStep;
    // Per group: the averaged flux magnitude and the largest |Fi| of the last measure.
    arma::Col<double> _fluxReference;
    arma::Col<double> _fluxScale;
    qint32 _convergedInARow = 0;
    qint32 _convergedSteps = 0;
    bool _quickConvergence = false;
    bool _controlFailed = false;
    QList<int> _fixedDofs;
    // The prescribed value of each entry of _fixedDofs, as last collected.
    QVector<double> _fixedValues;
    bool _fastUpdate = false;
    bool _linearRun = false;
    // The transient system whose empty equation setTransientSystem named:
    // solve refuses it.
    const OvSolverMatrix* _emptySystem = nullptr;
    QString _emptyEquation;
    // What stopped the last transient step's iterations short of its
    // iterationsMax, and the iteration its residual test was last read at
    // when that was not the last one (-1).
    QString _stepFailure;
    int _missIteration = -1;
    // The types enabled for the next assembly.
    struct
    {
        bool fe, fi, k, c, m;
    } _enabled = {true, true, true, true, true};

    arma::Col<double> _stepIncrement;
    arma::Col<double> _newRate;
    arma::Col<double> _stepStartState;
    arma::Col<double> _referenceDisplacement;
    arma::Col<double> _iterationIncrement;
    arma::Col<double> _tangentDisplacement;
    arma::Col<double> _residualDisplacement;
    arma::Col<double> _previousResidual;
    // The external forces of the load step: later assemblies leave Fe out.
    arma::Col<double> _stepForce;
    // -K times the move of the prescribed values at the start of a static step.
    arma::Col<double> _fixedMove;
    // The fixed columns' share of a transient step's right-hand side (takeFixedShare).
    arma::Col<double> _fixedStepStart;
    FixedShareWeights _fixedShareWeights;
    arma::Col<double> _fixedShare;
    // What rounding leaves in each entry of a transient step's residual
    // (iterationResidual); empty outside such a step.
    arma::Col<double> _residualFloor;
    OvpFemNLShared::MeshRegistration _registration;
    arma::Col<double> _geostaticForce;
};
