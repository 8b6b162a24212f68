#pragma once
// What the two nonlinear solvers share: the option checks of init, the
// element types an assembly computes, accepting and taking back a step, the
// path-following formulas they compute alike, the quasi-Newton updates, the
// relative residual and increment tests per state-variable group, and the
// control map of a transient state dump.

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "physics/OvpFemPhysics.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <initializer_list>
#include <vector>

class OvElementMesh;
class OvLogCategory;
class OvSimulationData;
class OvpFemAssembler;
class OvpFemSolverOptions;
class OvSolverMatrix;

namespace OvpFemNLShared {

// +1 for a >= 0, -1 otherwise.
double sign(double a);
// The Euclidean norm, 0 for an empty vector.
double norm(const arma::Col<double>& v);

// What the steps of a solver type read of the options.
struct OptionUse
{
    bool stepsUsed = false;     // stepsMax divides the load
    bool anyCriterion = false;  // the step test knows every criterion
    bool automatic = false;     // sub-increments accepted on DTOL
    bool iterated = false;      // only an iteration converges a step
    bool loadSteps = false;     // static load steps (loadAdjustStep)
};

// The refusals of options no step could run with (logged, naming the
// option): attemptsMax 0, stepsMax 0 where stepsUsed, a criterion beyond
// load and displacement unless anyCriterion, DTOL of 1 or more where
// automatic, iterationsMax 0 where iterated, iterationsDesired 0 with
// loadAdjustStep where loadSteps (the load would stand still).
bool optionsAccepted(const OvpFemSolverOptions& options, const OvLogCategory& logger, const OptionUse& use);

// Whether attempt k (0 the first) of a step may take increment from level;
// false (logged, naming the floor) for a halved one not above 8 eps
// max(1, |level|), by which the level can not move.
bool halvedIncrementAllowed(unsigned k, double increment, double level, const QString& step,
                            const OvLogCategory& logger);
// Whether a first step may take loadPredictorIncrement; false (logged,
// naming the option) when it is 0 and nothing else moves the step (no
// prescribed value moved).
bool firstIncrementMoves(double loadPredictorIncrement, bool prescribedMoved, const OvLogCategory& logger);
// Whether a sub-increment D from time t can be taken: false (logged, naming
// the floor) below timeMinIncrement or where t + D is t.
bool subIncrementAllowed(double D, double t, double timeMinIncrement, const OvLogCategory& logger);
// Whether an initial rate can be taken over a step of timeMinIncrement
// from t: false (logged, naming the option) where that step does not move
// the clock, which would divide the rate by zero.
bool initialRateStepAllowed(double timeMinIncrement, double t, const OvLogCategory& logger);

// Broyden and BFGS keep K dense through element access: false (logged) when
// the mode asks for it on more equations than that allows.
bool denseModeFits(const OvpFemSolverOptions& options, int equations, const OvLogCategory& logger);

// Pads tolerance to one value per state-variable group of the assembler,
// repeating its last (1e-5 when empty); returns the group count.
int fitTolerances(const OvpFemAssembler& assembler, QVector<double>& tolerance);

// Zero vectors of n entries; false (logged) when memory runs out.
bool allocate(std::initializer_list<arma::Col<double>*> vectors, int n, const OvLogCategory& logger);

// The clock a static step converged at. A next step under the same clock
// re-evaluates that step from the accepted state and gets its state back,
// with its tangent, so it may be accepted after the predictor; under any
// other clock, a zero-duration step too, that re-evaluation would lose the
// step's history, so the converged state is accepted before the predictor.
struct StepClock
{
    double current = 0.0;
    double previous = 0.0;
    static StepClock of(const OvSimulationData& sim);
    // Puts both times back, as a step that is not taken leaves them.
    void restore(OvSimulationData& sim) const;
    bool operator==(const StepClock& other) const
    {
        return current == other.current && previous == other.previous;
    }
    bool operator!=(const StepClock& other) const { return !(*this == other); }
};

// A nonlinear solver's entry among those that step one mesh, with the
// values its steps accept (the assembler's state variables and the history
// values of its physics) and the physics whose cells it steps; removed with
// it. Alone on its mesh a solver saves the whole mesh state; beside others
// it leaves the values only they accept, and of a value it shares with
// another the entries on the cells (their points and nodes) that only the
// other steps, so that none accepts another's history (a pending step, a
// rejected evaluation).
class MeshRegistration
{
public:
    MeshRegistration() = default;
    MeshRegistration(const MeshRegistration&) = delete;
    MeshRegistration& operator=(const MeshRegistration&) = delete;
    ~MeshRegistration() { clear(); }

    // Registers the solver; the start state it holds counts as its step on
    // the cells it shares with those registered before (keepStep), and
    // theirs gain the cells they now share with it.
    void set(OvElementMesh* mesh, const OvpFemAssembler& assembler, const QList<OvpFemPhysics*>& physics,
             const OvLogCategory& logger);
    void clear();
    // The values of a step not accepted yet (a converged static step, or
    // the start state) on the cells this solver shares with others, as they
    // are now: another solver's evaluation may be written there before the
    // step is accepted.
    void keepStep(const OvElementMesh& mesh, const OvLogCategory& logger) const;
    // The mesh's saveState(Copy) over the values this solver may accept;
    // with keptStep the cells it shares take the values keepStep kept as
    // their accepted state.
    bool saveState(OvElementMesh& mesh, const OvLogCategory& logger, bool keptStep = false) const;

private:
    // 1 for each mesh cell of the physics' groups.
    std::vector<char> cellMask(const OvElementMesh& mesh) const;
    // Per value this solver shares with other, the cells both step.
    QHash<QString, std::vector<int>> sharedCells(const OvElementMesh& mesh, const MeshRegistration& other) const;
    // Adds the entries of the cells given to the kept ones (those kept already stay).
    void keep(const OvElementMesh& mesh, const QHash<QString, std::vector<int>>& cells,
              const OvLogCategory& logger) const;
    // The kept values into the accepted state (state 1).
    bool restoreKept(OvElementMesh& mesh, const OvLogCategory& logger) const;
    bool saveValues(OvElementMesh& mesh, const OvLogCategory& logger) const;

    struct KeptValue
    {
        int kind = 0;
        QVector<int> entries;
        std::vector<std::vector<double>> values;
        QStringList functions;
    };

    OvElementMesh* _mesh = nullptr;
    QSet<QString> _values;
    QList<const OvpFemPhysics*> _physics;
    mutable QHash<QString, KeptValue> _kept;
};

// Accepts the state of a step: x read back from the state variables, the
// mesh state saved, and the old time (timeMoves) or load level moved on.
bool acceptState(OvpFemAssembler& assembler, const MeshRegistration& registration, OvElementMesh& mesh,
                 arma::Col<double>& x, OvpFemSolverOptions& options, bool timeMoves, const OvLogCategory& logger);
// A dump, and the solver that follows a released one, start from the
// accepted state: a static step not accepted yet (pending) is accepted by
// accept before.
bool acceptPending(bool staticStep, bool& pending, const std::function<bool()>& accept);
// A restored static state counts as accepted, at the restored load level.
void restoredAsAccepted(bool staticStep, bool& pending, OvpFemSolverOptions& options);
// Takes a step back: x into the state variables, time or load level back.
bool restoreState(OvpFemAssembler& assembler, const arma::Col<double>& x, OvpFemSolverOptions& options,
                  bool timeMoves);

// calcDerivedResults(final) of every physics in order; false at the first that fails.
bool calcDerivedResults(const QList<OvpFemPhysics*>& physics, bool final = true);

// Logs the end time of an accepted sub-increment and writes x into the
// state variables and the mesh state.
bool storeSubIncrement(OvpFemAssembler& assembler, const MeshRegistration& registration, OvElementMesh& mesh,
                       const arma::Col<double>& x, double endTime, const OvLogCategory& logger);

// The static residual: -Fi where prescribed displacement (strategy 9)
// drives the step, load Fe - Fi otherwise.
void staticResidual(arma::Col<double>& R, const arma::Col<double>& Fi, const arma::Col<double>& Fe, double load,
                    int incrementsStrategy);

// The tangent after a residual by newtonRaphsonMode: full and modified keep
// it, broyden and bfgs run their update, any other mode is an error.
OvpFemPhysics::FemResultType tangentUpdate(int mode, const std::function<OvpFemPhysics::FemResultType()>& broyden,
                                           const std::function<OvpFemPhysics::FemResultType()>& bfgs);

// Whether displacement control can divide by divisor at equation (logged when not).
bool controlDivides(double divisor, int equation, const OvLogCategory& logger);

// The path of a load step as predictor and corrector read it: the
// increments du and dl (of the previous step for the predictor, of the
// current one for the corrector), the level l0 and state u0 they are
// measured from, and the external forces Fe.
struct LoadPath
{
    const arma::Col<double>& du;
    const arma::Col<double>& u0;
    const arma::Col<double>& Fe;
    double dl;
    double l0;
};

// The predicted load increment, v this step's reference displacement, of
// the strategies both solvers compute alike (load control, the arc lengths,
// dissipated energy, external work; 0 for any other). dissipatedEnergy is
// set by the energy strategy, arcLength by the arc-length ones.
double loadPrediction(int strategy, const LoadPath& path, const arma::Col<double>& v,
                      const OvpFemSolverOptions& options, double& dissipatedEnergy, double& arcLength);

// The load correction, dxt and dxr the displacements of Fe and of the
// residual R with the current tangent, of the strategies both solvers
// compute alike (linear arc length, dissipated energy, combined, minimal
// norm, orthogonal residue; 0 for any other). The two pick the arc-length
// root differently, so that root is arcRoot(spherical).
double loadCorrection(int strategy, const LoadPath& path, const arma::Col<double>& dxt,
                      const arma::Col<double>& dxr, const arma::Col<double>& R, double minDissipatedEnergy,
                      double dissipatedEnergy, const std::function<double(bool spherical)>& arcRoot);

// Quasi-Newton updates of K with s the last correction and y the change of
// the residual over it: Broyden K += ((y - K s) / (s.s)) s^T; BFGS
// K += y y^T / (y.s) - (K s)(K s)^T / (s.K s), skipped without curvature.
void broydenUpdate(OvSolverMatrix* K, const arma::Col<double>& s, const arma::Col<double>& y);
void bfgsUpdate(OvSolverMatrix* K, const arma::Col<double>& s, const arma::Col<double>& y);

// The factor by which an accepted sub-increment of local error E grows the
// next one: between 1 and 2, and 1 after a rejected try.
double subIncrementGrowth(double DTOL, double E, bool rejected);

void setElementSets(OvpFemVectorSet& vectors, OvpFemMatrixSet& matrices, bool externalForces, bool internalForces,
                    bool K, bool C, bool M);

// The sums of squares of v over the equations of each group (groups
// entries); returns the number of equations summed.
int groupSums(const OvpFemAssembler& assembler, const arma::Col<double>& v, int groups, arma::Col<double>& sums);

// ratios[g] = sqrt(num[g]) / sqrt(den[g]) (a den of exactly 0 counts as 1:
// the test is then absolute), logged with label; true when every group is
// below its tolerance. For an increment test (residual given) a group whose
// num and den are both 0 has no ratio, nothing moved: residual[g], its load
// ratio, stands in. With floor (the summed squares of what rounding leaves
// in each group's num) the reference is at least sqrt(floor[g]) over the
// tolerance: a residual within its rounding can not be told from none. A
// ratio that is not finite fails its group.
bool ratioTest(const arma::Col<double>& num, const arma::Col<double>& den, const QVector<double>& tolerance,
               const char* label, arma::Col<double>& ratios, const OvLogCategory& logger,
               const arma::Col<double>* residual = nullptr, const arma::Col<double>* floor = nullptr);
// The trace line of one group's ratio.
QString ratioLine(int group, const char* label, double ratio);

// Whether a test summed equations of v, or v has none (every dof
// prescribed: nothing to iterate); a test that skipped every equation
// of v passes nothing.
bool tested(int equations, const arma::Col<double>& v);

// The load ratio of each group, |R| / |Fe| (|R| where Fe is 0), unprinted.
void loadRatios(const OvpFemAssembler& assembler, int groups, const arma::Col<double>& R, const arma::Col<double>& Fe,
                arma::Col<double>& ratios);

// The residual R against the external forces Fe, group by group; floor,
// where given, what rounding leaves in each entry of R (ratioTest).
bool loadError(const OvpFemAssembler& assembler, const QVector<double>& tolerance, const arma::Col<double>& R,
               const arma::Col<double>& Fe, arma::Col<double>& ratios, const OvLogCategory& logger,
               const arma::Col<double>* floor = nullptr);
// An increment v against its reference w, group by group (the correction
// du against the step increment dU for the displacement test): where both
// are 0 the residual R against Fe decides, so that a step nothing moved in
// converges only in equilibrium.
bool incrementError(const OvpFemAssembler& assembler, const QVector<double>& tolerance, const arma::Col<double>& v,
                    const arma::Col<double>& w, const arma::Col<double>& R, const arma::Col<double>& Fe,
                    const char* label, arma::Col<double>& ratios, const OvLogCategory& logger);

// Criterion 0 ("load") tests the residual, any other the increment.
bool convergence(const OvpFemAssembler& assembler, const QVector<double>& tolerance, int criterion,
                 const arma::Col<double>& R, const arma::Col<double>& Fe, const arma::Col<double>& du,
                 const arma::Col<double>& dU, const OvLogCategory& logger);

bool fillStateControlMapDataTransientSolver(QMap<QString, QVariant>* map, int solverType);

// The name at index of a null-terminated option name list, the number
// itself past its end.
QString optionName(const char** names, int index);

// Whether a state dump can restore the steps of solverType (static and
// transient nonlinear ones); logged naming the type when not.
bool dumpableType(int solverType, const OvLogCategory& logger);
// Whether the static control map can restore the load path of the
// increments strategy (load control, prescribed displacement); logged
// naming the strategy when not.
bool dumpableStrategy(int incrementsStrategy, const OvLogCategory& logger);

}  // namespace OvpFemNLShared
