/*
 * Holds the steps that nonlinear finite element solvers have in common: option checks, load and
 * time increments, convergence tests, quasi-Newton updates and the accepting or restoring of a
 * step. Most of it is free functions that keep no state and report a refusal by logging an error
 * and returning false. The exception is MeshRegistration, which enters itself in a process-wide
 * registry under a mutex, so that solvers stepping the same mesh can tell whose history a save may
 * move. A solver registers with set, keeps the values of shared cells with keepStep, and accepts
 * with acceptState, which saves the mesh before it moves the accepted time or load. restoreState
 * goes back to that accepted level after a failed attempt.
 */
#include "nonlinear/OvpFemNLShared.h"

#include "assembly/OvpFemAssembler.h"
#include "log/OvLog.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvGaussValueSet.h"
#include "model/OvValueAccessor.h"
#include "model/OvStateVar.h"
#include "model/OvValueInfo.h"
#include "model/OvSimulationData.h"
#include "solver/OvpFemSolverOptions.h"
#include "solver/OvSolverMatrix.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace OvpFemNLShared {

namespace {

// denseModeFits compares against this limit inclusively, and its message spells the number out
// again, so a new value must go into both places.
const int denseEquationLimit = 16384;

// The free functions here have no QObject to translate through, so the context is given by name;
// catalogue entries are found only under this context.
QString tr(const char* text)
{
    return QCoreApplication::translate("OvpFemNLShared", text);
}

// K += a b^T entry by entry: the quasi-Newton updates fill K densely.
void addOuter(OvSolverMatrix* K, const arma::Col<double>& a, const arma::Col<double>& b)
{
    // Zero entries of a and b are skipped, so rows and columns they belong to are neither read nor
    // written. The vectors must be complete before the call, because K changes while the loop
    // runs.
    const int n = int(a.n_elem);
    for (int i = 0; i < n; ++i) {
        if (a(i) == 0.0)
            continue;
        for (int k = 0; k < n; ++k)
            if (b(k) != 0.0)
                K->set(i, k, K->at(i, k) + a(i) * b(k));
    }
}

}  // namespace

// Zero counts as positive: a load prediction whose direction product is exactly 0 goes forward
// instead of being multiplied by 0.
double sign(double a)
{
    return a >= 0.0 ? 1.0 : -1.0;
}

double norm(const arma::Col<double>& v)
{
    return v.n_elem ? arma::norm(v, 2) : 0.0;
}

// Checks run in order and stop at the first refusal, so one message appears per call. The flags in
// use confine a check to solvers that read the option; attemptsMax is checked for every solver.
bool optionsAccepted(const OvpFemSolverOptions& options, const OvLogCategory& logger, const OptionUse& use)
{
    if (options.attemptsMax == 0) {
        OV_LOG(logger, ErrorLevel, tr("attemptsMax must be at least 1."));
        return false;
    }
    if (use.iterated && options.iterationsMax == 0) {
        OV_LOG(logger, ErrorLevel, tr("iterationsMax must be at least 1: no step of this type converges without an "
                                      "iteration."));
        return false;
    }
    if (use.loadSteps && options.loadAdjustStep && options.iterationsDesired == 0) {
        OV_LOG(logger, ErrorLevel, tr("iterationsDesired must be at least 1 with loadAdjustStep: 0 would scale every "
                                      "load increment to 0."));
        return false;
    }
    if (use.stepsUsed && options.stepsMax == 0) {
        OV_LOG(logger, ErrorLevel, tr("stepsMax must be at least 1."));
        return false;
    }
    // The other step tests know only the load and displacement ratios.
    if (options.convergenceCriterion > 1 && !use.anyCriterion) {
        // The criterion indexes the name table directly, so it must be a valid option index when
        // it gets here.
        OV_LOG(logger, ErrorLevel,
               tr("Convergence criterion %1 is not available for this solver type.")
                   .arg(QString::fromLatin1(
                       OvpFemSolverOptions::convergenceCriterionOptions()[options.convergenceCriterion])));
        return false;
    }
    // With DTOL of 1 or more no sub-increment would be accepted on its error.
    if (use.automatic && options.DTOL >= 1.0) {
        OV_LOG(logger, ErrorLevel, tr("DTOL must be below 1."));
        return false;
    }
    return true;
}

// Stops the halving of a load increment once it is lost in the rounding of the load itself. At
// load 1000 the floor is 8 * 2.2e-16 * 1000, about 1.8e-12; below load 1 it stays at about
// 1.8e-15. Attempt 0 passes whatever its increment, even 0, since nothing has been halved yet. A
// NaN increment fails the comparison and is refused in later attempts.
bool halvedIncrementAllowed(unsigned k, double increment, double level, const QString& step,
                            const OvLogCategory& logger)
{
    const double floor = 8.0 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::abs(level));
    if (k == 0 || std::abs(increment) > floor)
        return true;
    OV_LOG(logger, ErrorLevel,
           tr("\tStep %1 is not possible: the load increment %2 of attempt %3 is not above the rounding floor %4 "
              "(8 eps max(1, |load %5|)).")
               .arg(step)
               .arg(increment, 0, 'g', 6)
               .arg(k)
               .arg(floor, 0, 'g', 6)
               .arg(level, 0, 'g', 15));
    return false;
}

// A zero load increment is accepted when a prescribed value moved, because that alone gives the
// first step something to solve.
bool firstIncrementMoves(double loadPredictorIncrement, bool prescribedMoved, const OvLogCategory& logger)
{
    if (loadPredictorIncrement != 0.0 || prescribedMoved)
        return true;
    OV_LOG(logger, ErrorLevel,
           tr("loadPredictorIncrement is 0 and no prescribed value moved: the first step would move nothing."));
    return false;
}

// Both conditions are needed: with a timeMinIncrement of 0 the first passes any tiny D, and only
// the second sees that the clock stands still. At t = 1e6 neighbouring doubles are about 1.2e-10
// apart, so D = 1e-11 leaves t + D equal to t and is refused.
bool subIncrementAllowed(double D, double t, double timeMinIncrement, const OvLogCategory& logger)
{
    if (D >= timeMinIncrement && t + D > t)
        return true;
    OV_LOG(logger, ErrorLevel,
           tr("Sub-increment %1 from t = %2 is below timeMinIncrement (%3) or the clock's rounding: the step is not "
              "possible.")
               .arg(D, 0, 'g', 6)
               .arg(t, 0, 'g', 15)
               .arg(timeMinIncrement, 0, 'g', 6));
    return false;
}

// Zero and negative values fail here, and so does a positive one too small to change t in double
// precision.
bool initialRateStepAllowed(double timeMinIncrement, double t, const OvLogCategory& logger)
{
    if (t + timeMinIncrement > t)
        return true;
    OV_LOG(logger, ErrorLevel,
           tr("The initial rate is taken over a step of timeMinIncrement (%1) from t = %2, which does not move the "
              "clock: timeMinIncrement must be positive.")
               .arg(timeMinIncrement, 0, 'g', 6)
               .arg(t, 0, 'g', 15));
    return false;
}

// Modes 2 and 3 are the ones tangentUpdate sends to the Broyden and BFGS updates, which fill K
// entry by entry. Other modes pass at any size.
bool denseModeFits(const OvpFemSolverOptions& options, int equations, const OvLogCategory& logger)
{
    const int mode = options.newtonRaphsonMode;
    if ((mode != 2 && mode != 3) || equations <= denseEquationLimit)
        return true;
    OV_LOG(logger, ErrorLevel,
           tr("%1 needs a dense matrix of %2 equations (limit 16384).")
               .arg(QString::fromLatin1(OvpFemSolverOptions::newtonRaphsonModeOptions()[mode]))
               .arg(equations));
    return false;
}

// Returns the highest group id plus one, at least 1, and pads the tolerances to that count with
// their last value. Tolerances 1e-3, 1e-4 with highest group id 3 become 1e-3, 1e-4, 1e-4, 1e-4.
// An empty list is filled with 1e-5. A list that is already longer is not cut, and the ratio tests
// go by the list's size, not by the returned count.
int fitTolerances(const OvpFemAssembler& assembler, QVector<double>& tolerance)
{
    int groups = 1;
    const int n = assembler.numDof();
    for (int e = 0; e < n; ++e)
        groups = std::max(groups, assembler.svGroupId(e) + 1);
    const double last = tolerance.isEmpty() ? 1e-5 : tolerance.last();
    while (tolerance.size() < groups)
        tolerance.append(last);
    return groups;
}

// Sizes the vectors to n and sets them to zero. After a failure the vectors before the failing one
// already have their new size, so the caller must not go on with the set.
bool allocate(std::initializer_list<arma::Col<double>*> vectors, int n, const OvLogCategory& logger)
{
    try {
        for (arma::Col<double>* v : vectors)
            v->zeros(n);
    } catch (const std::bad_alloc&) {
        OV_LOG(logger, ErrorLevel, tr("Error allocating memory for FEM solver vectors (%1 degrees of freedom)").arg(n));
        return false;
    }
    return true;
}

// Takes both times together, so that restore can undo a step that moved the clock.
StepClock StepClock::of(const OvSimulationData& sim)
{
    return {sim.currentTime(), sim.previousTime()};
}

void StepClock::restore(OvSimulationData& sim) const
{
    // The previous time is set last, so the stored value stands whatever setting the current time
    // does to it.
    sim.setCurrentTime(current, false);
    sim.setPreviousTime(previous);
}

namespace {

// The registrations of the solvers that step each mesh.
QMutex& registryMutex()
{
    // Created at first use, which C++ makes thread-safe. The mutex is not recursive: code holding
    // it must not call set, clear, keepStep or saveValues, which lock it themselves.
    static QMutex mutex;
    return mutex;
}

// To be used only with registryMutex held. It stores plain pointers and owns neither meshes nor
// registrations, so a registration has to be cleared before it or its mesh goes away.
QHash<const OvElementMesh*, QList<const MeshRegistration*>>& registry()
{
    static QHash<const OvElementMesh*, QList<const MeshRegistration*>> solvers;
    return solvers;
}

// The ids of a mesh's value sets with history (a node value may have a
// set among the ghost ones only).
QStringList historySets(const QList<OvValueSet*>& sets, const QList<OvValueSet*>& more = {})
{
    // A value listed both among the node sets and the ghost ones appears once; otherwise its state
    // would be saved twice in one step.
    QStringList ids;
    for (const QList<OvValueSet*>* list : {&sets, &more})
        for (const OvValueSet* set : *list)
            if (set && set->info()->history() >= 0 && !ids.contains(set->info()->id()))
                ids << set->info()->id();
    return ids;
}

// MeshRegistration stores this as an int in its kept values and casts it back in restoreKept.
enum class SetKind { Node, Cell, Gauss };

// The storage entries of a value on cells: the cells' own (Cell), their
// points' (Gauss) or their nodes' less those of the cells in exclude (Node).
QVector<int> entriesOn(const OvElementMesh& mesh, SetKind kind, const QString& id, const std::vector<int>& cells,
                       const std::vector<char>& exclude, const OvLogCategory& logger)
{
    // Indices are looked up on state 0, and the callers use them for the other states as well. An
    // accessor that cannot be had gives an empty list.
    QVector<int> entries;
    if (kind == SetKind::Cell) {
        std::unique_ptr<OvCellAccessor> a(mesh.cellAttributeAccessor(id, 0, false, Unit(), logger));
        for (int c = 0; a && c < int(cells.size()); ++c)
            entries << a->queryIndex(mesh.cell(cells[c]));
    } else if (kind == SetKind::Gauss) {
        std::unique_ptr<OvGaussAccessor> a(mesh.gaussAttributeAccessor(id, 0, false, Unit(), logger));
        for (int c = 0; a && c < int(cells.size()); ++c) {
            const OvCell* cell = mesh.cell(cells[c]);
            for (int ip = 0; ip < a->numPoints(cell); ++ip)
                entries << a->queryIndex(cell, ip);
        }
    } else {
        std::unique_ptr<OvValueAccessor> a(mesh.nodeValueAccessor(id, 0, false, Unit(), logger));
        if (!a)
            return entries;
        // Nodes on the border belong to cells of both sides, and exclusion decides for the
        // excluded side. If an excluded cell has nodes 1 to 4 and a listed one nodes 3 to 6, only
        // the entries of 5 and 6 come back.
        QSet<int> excluded;
        for (int c = 0; c < int(exclude.size()); ++c)
            if (exclude[c])
                for (int k = 0; k < mesh.cell(c)->numNodes(); ++k)
                    excluded << mesh.toLinearGhostIndex(mesh.cell(c)->nodeIndex(k));
        // Neighbouring cells share nodes, so each node is taken only at its first cell.
        QSet<int> seen;
        for (int c : cells)
            for (int k = 0; k < mesh.cell(c)->numNodes(); ++k) {
                const int node = mesh.toLinearGhostIndex(mesh.cell(c)->nodeIndex(k));
                const int index = a->adjustLinearIndex(node, &mesh);
                if (index >= 0 && !excluded.contains(node) && !seen.contains(node)) {
                    seen << node;
                    entries << index;
                }
            }
    }
    return entries;
}

// The storage accessor of one state of a value, owned while it lives.
class StateAccess
{
public:
    // Node values come as an accessor, cell and Gauss values through a proxy that holds one; only
    // the member for the given kind is filled.
    StateAccess(const OvElementMesh& mesh, SetKind kind, const QString& id, int state, const OvLogCategory& logger)
    {
        if (kind == SetKind::Node)
            _node.reset(mesh.nodeValueAccessor(id, state, false, Unit(), logger));
        else if (kind == SetKind::Cell)
            _proxy.reset(mesh.cellAttributeAccessor(id, state, false, Unit(), logger));
        else
            _proxy.reset(mesh.gaussAttributeAccessor(id, state, false, Unit(), logger));
    }
    // Null when the state has no accessor. The pointer is good only as long as this object lives.
    OvValueAccessor* get() const { return _node ? _node.get() : _proxy ? _proxy->accessor() : nullptr; }

private:
    std::unique_ptr<OvValueAccessor> _node;
    std::unique_ptr<OvAccessorProxy> _proxy;
};

bool saveWhole(OvElementMesh& mesh, SetKind kind, const QString& id, const OvLogCategory& logger)
{
    switch (kind) {
    case SetKind::Node:
        return mesh.saveNodeValueState(id, OvValueSet::Copy, logger);
    case SetKind::Cell:
        return mesh.saveCellAttributeState(id, OvValueSet::Copy, logger);
    default:
        return mesh.saveGaussAttributeState(id, OvValueSet::Copy, logger);
    }
}

// Saves the value's state whole, then puts the earlier states of entries
// back as they were: those entries keep their history where it was.
bool saveKeeping(OvElementMesh& mesh, SetKind kind, const QString& id, const QVector<int>& entries,
                 const OvLogCategory& logger)
{
    // State 0 is the current one and is never put back; the loops start at 1. An entry holding 5,
    // 4, 3 in states 0, 1, 2 has 4 and 3 again in states 1 and 2 afterwards, while entries not
    // listed take the saved step.
    const int states = kind == SetKind::Node   ? mesh.numNodeValueStates(id)
                       : kind == SetKind::Cell ? mesh.numCellAttributeStates(id)
                                               : mesh.numGaussAttributeStates(id);
    struct Entry
    {
        std::vector<double> value;
        QString function;
    };
    // Indexed by state, then by position in entries; the element for state 0 stays empty, and
    // there is at least that one.
    std::vector<std::vector<Entry>> kept(std::max(states, 1));
    for (int s = 1; s < states; ++s) {
        const StateAccess access(mesh, kind, id, s, logger);
        OvValueAccessor* a = access.get();
        if (!a)
            return false;
        for (int e : entries) {
            Entry entry;
            // An entry can be bound to a function instead of holding numbers. Its function id is
            // kept then, so that it is a function again afterwards and not a frozen value.
            if (a->isFunction(e)) {
                entry.function = a->functionId(e);
            } else {
                const double* v = a->valueAt(e, nullptr);
                entry.value.assign(v, v + a->valueSize());
            }
            kept[s].push_back(std::move(entry));
        }
    }
    // The copies must be complete before this call, since it overwrites the earlier states.
    if (!saveWhole(mesh, kind, id, logger))
        return false;
    for (int s = 1; s < states; ++s) {
        // The accessors are opened anew after the save instead of being held across it.
        const StateAccess access(mesh, kind, id, s, logger);
        OvValueAccessor* a = access.get();
        if (!a)
            return false;
        QString error;
        for (int k = 0; k < entries.size(); ++k) {
            const Entry& entry = kept[s][k];
            const bool ok = entry.function.isEmpty() ? a->setValue(entries[k], entry.value.data())
                                                     : a->setFunctionFromName(entries[k], entry.function, error);
            if (!ok) {
                OV_LOG(logger, ErrorLevel,
                       tr("Error keeping the history of '%1' that another solver accepts: %2").arg(id, error));
                return false;
            }
        }
    }
    return true;
}

// The kind of a value with history on the mesh; false where it has none.
bool historyKind(const OvElementMesh& mesh, const QString& id, SetKind& kind)
{
    // historySets takes lists of the base type, and a QList of derived pointers does not convert
    // to one.
    QList<OvValueSet*> gauss;
    for (OvGaussValueSet* set : mesh.gaussValueSets())
        gauss << set;
    // The first match wins in the order node, cell, Gauss. When there is none, kind is left as it
    // was and must not be read.
    if (historySets(mesh.nodeValueSets(), mesh.ghostNodeValueSets()).contains(id))
        kind = SetKind::Node;
    else if (historySets(mesh.cellValueSets()).contains(id))
        kind = SetKind::Cell;
    else if (historySets(gauss).contains(id))
        kind = SetKind::Gauss;
    else
        return false;
    return true;
}

}  // namespace

void MeshRegistration::set(OvElementMesh* mesh, const OvpFemAssembler& assembler,
                           const QList<OvpFemPhysics*>& physics, const OvLogCategory& logger)
{
    // Leaves an earlier mesh first, so that a registration is listed under one mesh at most.
    clear();
    _values.clear();
    _physics.clear();
    for (const auto& stateVar : assembler.stateVars())
        _values << stateVar.first->id();
    for (const OvpFemPhysics* p : physics) {
        _physics << p;
        for (const QString& id : p->historyValues())
            _values << id;
    }
    QList<const MeshRegistration*> before;
    {
        // The lock covers only the list and ends with this block, because keepStep below takes the
        // same mutex.
        QMutexLocker lock(&registryMutex());
        _mesh = mesh;
        // Copied before this registration is added, so the loop at the end visits only the solvers
        // that were there already.
        before = registry()[mesh];
        registry()[mesh] << this;
    }
    keepStep(*mesh, logger);
    // Solvers registered earlier could not know of the cells they now share, so their current
    // values there are kept at this point. Entries they already hold keep the older value.
    for (const MeshRegistration* r : before)
        r->keep(*mesh, r->sharedCells(*mesh, *this), logger);
}

QHash<QString, std::vector<int>> MeshRegistration::sharedCells(const OvElementMesh& mesh,
                                                              const MeshRegistration& other) const
{
    // Cells are looked up only for value ids both sides have, and an id without a common cell is
    // left out. Masks 1, 1, 0 and 0, 1, 1 share cell 1.
    QHash<QString, std::vector<int>> shared;
    std::vector<char> mine, theirs;
    for (const QString& id : _values) {
        if (!other._values.contains(id))
            continue;
        // The masks do not depend on the value, so they are built at the first common id and
        // reused.
        if (mine.empty()) {
            mine = cellMask(mesh);
            theirs = other.cellMask(mesh);
        }
        std::vector<int> cells;
        for (size_t c = 0; c < mine.size() && c < theirs.size(); ++c)
            if (mine[c] && theirs[c])
                cells.push_back(int(c));
        if (!cells.empty())
            shared.insert(id, cells);
    }
    return shared;
}

void MeshRegistration::keep(const OvElementMesh& mesh, const QHash<QString, std::vector<int>>& cells,
                            const OvLogCategory& logger) const
{
    // Copies the current state of the entries into _kept, from where restoreKept writes it into
    // the accepted state. Values without history on this mesh are passed over, as nothing of them
    // would be accepted.
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        SetKind kind;
        if (!historyKind(mesh, it.key(), kind))
            continue;
        const StateAccess access(mesh, kind, it.key(), 0, logger);
        OvValueAccessor* a = access.get();
        if (!a)
            continue;
        KeptValue& kept = _kept[it.key()];
        kept.kind = int(kind);
        // What is held already stays: the first copy since the last clearing counts, even if the
        // mesh has changed since.
        const QSet<int> known(kept.entries.cbegin(), kept.entries.cend());
        for (int e : entriesOn(mesh, kind, it.key(), it.value(), std::vector<char>(), logger)) {
            if (e < 0 || known.contains(e))
                continue;
            // entries, functions and values run in parallel, so each branch appends to both of the
            // other lists. An empty function name marks an entry with numbers, and a function
            // entry gets an empty vector as placeholder.
            kept.entries << e;
            if (a->isFunction(e)) {
                kept.functions << a->functionId(e);
                kept.values.emplace_back();
            } else {
                const double* v = a->valueAt(e, nullptr);
                kept.functions << QString();
                kept.values.emplace_back(v, v + a->valueSize());
            }
        }
    }
}

void MeshRegistration::keepStep(const OvElementMesh& mesh, const OvLogCategory& logger) const
{
    // Starts over: values kept for an earlier step must not be accepted with this one.
    _kept.clear();
    QHash<QString, std::vector<int>> cells;
    {
        QMutexLocker lock(&registryMutex());
        for (const MeshRegistration* r : registry().value(&mesh)) {
            if (r == this)
                continue;
            const QHash<QString, std::vector<int>> shared = sharedCells(mesh, *r);
            for (auto it = shared.cbegin(); it != shared.cend(); ++it) {
                std::vector<int>& all = cells[it.key()];
                // A cell shared with two other solvers is listed twice here. Its cell or Gauss
                // entries are then kept twice with the same value, so the second write in
                // restoreKept changes nothing.
                all.insert(all.end(), it.value().begin(), it.value().end());
            }
        }
    }
    // Runs after the lock is released; reading the mesh does not need the registry.
    keep(mesh, cells, logger);
}

bool MeshRegistration::restoreKept(OvElementMesh& mesh, const OvLogCategory& logger) const
{
    for (auto it = _kept.cbegin(); it != _kept.cend(); ++it) {
        const KeptValue& kept = it.value();
        // State 1 is the step just accepted, so this has to follow saveValues, whose copy would
        // otherwise overwrite it. State 0 is not touched and keeps what the other solver has
        // written there.
        const StateAccess access(mesh, SetKind(kept.kind), it.key(), 1, logger);
        OvValueAccessor* a = access.get();
        if (!a)
            return false;
        QString error;
        for (int k = 0; k < kept.entries.size(); ++k) {
            const bool ok = kept.functions[k].isEmpty()
                                ? a->setValue(kept.entries[k], kept.values[size_t(k)].data())
                                : a->setFunctionFromName(kept.entries[k], kept.functions[k], error);
            if (!ok) {
                OV_LOG(logger, ErrorLevel,
                       tr("Error accepting the step's own values of '%1' on the cells another solver steps too: %2")
                           .arg(it.key(), error));
                return false;
            }
        }
    }
    return true;
}

std::vector<char> MeshRegistration::cellMask(const OvElementMesh& mesh) const
{
    // The mask is indexed by cell id, and callers pass the same number to mesh.cell, so ids and
    // positions in the mesh must agree. Ids outside the mesh are skipped, and physics without a
    // group set add no cells.
    std::vector<char> mask(std::max(mesh.numCells(), 0), 0);
    for (const OvpFemPhysics* p : _physics) {
        const OvCellGroupSet* set = p->meshGroupSet();
        for (int i = 0; set && i < set->numCells(); ++i) {
            const int c = set->cell(i)->id();
            if (c >= 0 && c < int(mask.size()))
                mask[c] = 1;
        }
    }
    return mask;
}

void MeshRegistration::clear()
{
    QMutexLocker lock(&registryMutex());
    // Makes repeated calls harmless, including the one at the start of set on a fresh
    // registration.
    if (!_mesh)
        return;
    QList<const MeshRegistration*>& solvers = registry()[_mesh];
    solvers.removeAll(this);
    // The last solver takes the mesh's key along, so no entry remains for a mesh that may be
    // deleted. The reference solvers is no longer valid after this.
    if (solvers.isEmpty())
        registry().remove(_mesh);
    _mesh = nullptr;
}

bool MeshRegistration::saveState(OvElementMesh& mesh, const OvLogCategory& logger, bool keptStep) const
{
    // The kept values belong to the step this save accepts, or to none.
    struct Consume
    {
        // The destructor runs after the return expression is evaluated, so restoreKept still sees
        // the values. They are dropped on failure too, and when keptStep is false; another step
        // has to take them again with keepStep.
        QHash<QString, KeptValue>& kept;
        ~Consume() { kept.clear(); }
    } consume{_kept};
    return saveValues(mesh, logger) && (!keptStep || restoreKept(mesh, logger));
}

bool MeshRegistration::saveValues(OvElementMesh& mesh, const OvLogCategory& logger) const
{
    // The values only others accept, and per value shared with others the
    // cells that only they step.
    QSet<QString> theirs;
    // Example with cells 0 to 3, where this solver steps 0 and 1 and another steps 1 and 2: a
    // value of both is marked at cell 2 only. Cell 1 is saved because this solver steps it, and
    // cell 3 because no other solver claims it.
    QHash<QString, std::vector<char>> sharedCells;
    std::vector<char> mine;
    {
        QMutexLocker lock(&registryMutex());
        for (const MeshRegistration* r : registry().value(&mesh)) {
            if (r == this)
                continue;
            std::vector<char> cells;
            for (const QString& id : r->_values) {
                // A value this solver does not step is left to the other one; saving it here as
                // well would move its history twice for one step.
                if (!_values.contains(id)) {
                    theirs << id;
                    continue;
                }
                if (mine.empty())
                    mine = cellMask(mesh);
                if (cells.empty())
                    cells = r->cellMask(mesh);
                std::vector<char>& only = sharedCells[id];
                only.resize(mine.size(), 0);
                // Collects over the other solvers: a cell is marked as soon as one of them steps
                // it and this one does not.
                for (size_t c = 0; c < mine.size(); ++c)
                    only[c] = only[c] || (cells[c] && !mine[c]);
            }
        }
    }
    QHash<QString, std::vector<int>> kept;
    for (auto it = sharedCells.cbegin(); it != sharedCells.cend(); ++it)
        for (int c = 0; c < int(it.value().size()); ++c)
            if (it.value()[c])
                kept[it.key()].push_back(c);
    // With nothing to hold back, the mesh saves its whole state in one call.
    if (theirs.isEmpty() && kept.isEmpty())
        return mesh.saveState(OvValueSet::Copy, logger);
    // Skipping a value counts as success. A value with marked cells is saved with their earlier
    // states put back; mine is passed as the exclusion, so nodes on the border go with this
    // solver's step.
    auto save = [&](const QString& id, SetKind kind) {
        if (theirs.contains(id))
            return true;
        const auto it = kept.constFind(id);
        return it == kept.cend() ? saveWhole(mesh, kind, id, logger)
                                 : saveKeeping(mesh, kind, id, entriesOn(mesh, kind, id, *it, mine, logger), logger);
    };
    // The first failure ends the save, and values handled before it stay saved.
    for (const QString& id : historySets(mesh.nodeValueSets(), mesh.ghostNodeValueSets()))
        if (!save(id, SetKind::Node))
            return false;
    for (const QString& id : historySets(mesh.cellValueSets()))
        if (!save(id, SetKind::Cell))
            return false;
    QList<OvValueSet*> gauss;
    for (OvGaussValueSet* set : mesh.gaussValueSets())
        gauss << set;
    for (const QString& id : historySets(gauss))
        if (!save(id, SetKind::Gauss))
            return false;
    return true;
}

bool acceptState(OvpFemAssembler& assembler, const MeshRegistration& registration, OvElementMesh& mesh,
                 arma::Col<double>& x, OvpFemSolverOptions& options, bool timeMoves, const OvLogCategory& logger)
{
    // The accepted time or load below moves only when both calls succeed. After a failure timeOld
    // and loadOld still name the last accepted level, which restoreState returns to.
    if (!assembler.loadResultData(x) || !registration.saveState(mesh, logger, true))
        return false;
    if (timeMoves)
        options.timeOld = options.time;
    else
        options.loadOld = options.load;
    return true;
}

bool acceptPending(bool staticStep, bool& pending, const std::function<bool()>& accept)
{
    // A transient step, or one with nothing pending, has nothing to accept and counts as success.
    if (!staticStep || !pending)
        return true;
    if (!accept())
        return false;
    // Cleared only after accept succeeded, so a failed accept is still pending at the next call.
    pending = false;
    return true;
}

void restoredAsAccepted(bool staticStep, bool& pending, OvpFemSolverOptions& options)
{
    if (!staticStep)
        return;
    // The restored state already is an accepted one: a later acceptPending must not save it again,
    // and restoreState must return to its load.
    pending = false;
    options.loadOld = options.load;
}

bool restoreState(OvpFemAssembler& assembler, const arma::Col<double>& x, OvpFemSolverOptions& options,
                  bool timeMoves)
{
    // The counterpart of acceptState. The time or load goes back even when writing x fails; the
    // failure is reported afterwards.
    const bool ok = assembler.saveResultData(x, 1.0);
    if (timeMoves)
        options.time = options.timeOld;
    else
        options.load = options.loadOld;
    return ok;
}

bool calcDerivedResults(const QList<OvpFemPhysics*>& physics, bool final)
{
    // Stops at the first physics that fails, so those after it are not calculated. An empty list
    // succeeds.
    for (OvpFemPhysics* p : physics)
        if (!p->calcDerivedResults(final))
            return false;
    return true;
}

bool storeSubIncrement(OvpFemAssembler& assembler, const MeshRegistration& registration, OvElementMesh& mesh,
                       const arma::Col<double>& x, double endTime, const OvLogCategory& logger)
{
    OV_LOG(logger, InfoLevel,
           tr("Updating primary variables and calculating derived results....! at time: = %1 \n").arg(endTime));
    // x has to be on the mesh before the save, or the saved state would be that of earlier values;
    // if writing x fails, nothing is saved.
    return assembler.saveResultData(x, 1.0) && registration.saveState(mesh, logger);
}

void staticResidual(arma::Col<double>& R, const arma::Col<double>& Fi, const arma::Col<double>& Fe, double load,
                    int incrementsStrategy)
{
    // Strategy 9 moves prescribed values instead of the load, so the external force does not
    // enter. With load 0.5, Fe 10 and Fi 4 the residual is 1, under strategy 9 it is -4.
    if (incrementsStrategy == 9)
        R = -Fi;
    else
        R = load * Fe - Fi;
}

OvpFemPhysics::FemResultType tangentUpdate(int mode, const std::function<OvpFemPhysics::FemResultType()>& broyden,
                                           const std::function<OvpFemPhysics::FemResultType()>& bfgs)
{
    // Modes 0 and 1 need no quasi-Newton update and succeed without calling either function. An
    // unknown mode is an error rather than a silent return to the old tangent.
    switch (mode) {
    case 0:
    case 1:
        return OvpFemPhysics::FemOk;
    case 2:
        return broyden();
    case 3:
        return bfgs();
    default:
        return OvpFemPhysics::FemError;
    }
}

bool controlDivides(double divisor, int equation, const OvLogCategory& logger)
{
    // Infinity and NaN are refused as well as 0, since they would spread into the load and then
    // into every displacement.
    if (divisor != 0.0 && std::isfinite(divisor))
        return true;
    OV_LOG(logger, ErrorLevel, tr("Displacement control divides by zero at equation %1.").arg(equation));
    return false;
}

double loadPrediction(int strategy, const LoadPath& path, const arma::Col<double>& v,
                      const OvpFemSolverOptions& options, double& dissipatedEnergy, double& arcLength)
{
    // Out values are written only by the branches that compute them; strategies 0 and 8 leave
    // dissipatedEnergy and arcLength as they were.
    const arma::Col<double>& du = path.du;
    const arma::Col<double>& u0 = path.u0;
    const arma::Col<double>& Fe = path.Fe;
    const double dl = path.dl, l0 = path.l0;
    auto cylindrical = [&]() {
        // Makes the predicted step as long as the last one, with its sign taken from the angle
        // between du and v. With du = (3, 4) and v = (0, 2) the length is 5, the product 8, and
        // the increment 5 / 2 = 2.5.
        arcLength = norm(du);
        return sign(arma::dot(du, v)) * arcLength / norm(v);
    };
    switch (strategy) {
    case 0:
        return dl;
    case 2:
        return cylindrical();
    case 3:
        // As in the cylindrical case, but the load counts as a further direction scaled by Fe, in
        // the length as well as in the divisor.
        arcLength = std::sqrt(arma::dot(Fe, Fe) * dl * dl + arma::dot(du, du));
        return sign(arma::dot(du, v)) * arcLength / std::sqrt(arma::dot(v, v) + arma::dot(Fe, Fe));
    case 4:
        dissipatedEnergy = 0.5 * std::abs(arma::dot(Fe, l0 * du - dl * u0));
        // With enough energy dissipated in the last step the increment aims at
        // initialEnergyIncrement, and arcLength is not updated. Below the threshold that quotient
        // says little, so the arc length leads.
        if (options.minDissipatedEnergy <= dissipatedEnergy)
            return 2.0 * options.initialEnergyIncrement / arma::dot(Fe, l0 * v - u0);
        return cylindrical();
    case 5: {
        arcLength = norm(du);
        const double S = arma::dot(Fe, l0 * du - dl * u0), T = arma::dot(Fe, l0 * v - u0), n = norm(v);
        // The least-squares answer to two demands on the increment d: n * d equal to the signed
        // arc length, and T * d / 2 equal to S / 2. Neither is met exactly unless both agree.
        return (n * sign(arma::dot(v, du)) * arcLength + 0.25 * S * T) / (n * n + 0.25 * T * T);
    }
    case 8:
        // Chooses d so that Fe.v * d * d equals the last step's Fe.du * dl. The root is never
        // negative, so this strategy does not turn the load around.
        return std::sqrt(arma::dot(Fe, du) * dl / arma::dot(Fe, v));
    default:
        return 0.0;
    }
}

double loadCorrection(int strategy, const LoadPath& path, const arma::Col<double>& dxt,
                      const arma::Col<double>& dxr, const arma::Col<double>& R, double minDissipatedEnergy,
                      double dissipatedEnergy, const std::function<double(bool spherical)>& arcRoot)
{
    const arma::Col<double>& du = path.du;
    const arma::Col<double>& u0 = path.u0;
    const arma::Col<double>& Fe = path.Fe;
    const double l0 = path.l0;
    // Strategies 3 and 4 leave the quadratic arc-length equation to arcRoot and differ only in its
    // flag. A strategy not listed gets no load correction.
    switch (strategy) {
    case 2:
        return arma::dot(dxr, du) / (arma::dot(dxt, du) + path.dl * arma::dot(Fe, Fe));
    case 3:
        return arcRoot(false);
    case 4:
        return arcRoot(true);
    case 5:
        if (std::abs(dissipatedEnergy) <= minDissipatedEnergy)
            return arcRoot(false);
        // Keeps the dissipated energy unchanged to first order: Fe.(l0 * (dxr + d * dxt) - d * u0)
        // is 0 for this d. While the energy is small the arc length is used instead.
        return -(arma::dot(Fe, dxr) * l0) / arma::dot(Fe, l0 * dxt - u0);
    case 6:
        // The numerators and denominators of strategies 5 and 9 added up, a compromise between
        // constant energy and the smallest correction.
        return -(arma::dot(dxt, dxr) + arma::dot(Fe, dxr) * l0) / (arma::dot(dxt, dxt) + arma::dot(Fe, l0 * dxt - u0));
    case 9:
        // Makes dxr + d * dxt as short as possible. With dxt = (1, 1) and dxr = (2, 0), d is -1
        // and the sum (1, -1) is perpendicular to dxt.
        return -arma::dot(dxt, dxr) / arma::dot(dxt, dxt);
    case 10:
        // Makes the residual R + d * Fe do no work along du.
        return -arma::dot(R, du) / arma::dot(Fe, du);
    default:
        return 0.0;
    }
}

void broydenUpdate(OvSolverMatrix* K, const arma::Col<double>& s, const arma::Col<double>& y)
{
    const double ss = arma::dot(s, s);
    // A zero step says nothing about the tangent and would divide by zero.
    if (ss == 0.0)
        return;
    arma::Col<double> Ks(s.n_elem);
    K->mul(s, Ks);
    // Afterwards K * s equals y. For one equation with K = 2, s = 0.5 and y = 1.5, Ks is 1 and the
    // change 0.5 / 0.25 * 0.5 = 1, so K becomes 3 and 3 * 0.5 = 1.5.
    addOuter(K, (y - Ks) / ss, s);
}

void bfgsUpdate(OvSolverMatrix* K, const arma::Col<double>& s, const arma::Col<double>& y)
{
    arma::Col<double> Ks(s.n_elem);
    // Ks must come from the old K, so it is taken before the first update changes any entry.
    K->mul(s, Ks);
    const double ys = arma::dot(y, s), sKs = arma::dot(s, Ks);
    // Without curvature along s the update would divide by zero.
    if (ys == 0.0 || sKs == 0.0)
        return;
    addOuter(K, y, y / ys);
    // Subtracting Ks Ks^T in this form relies on a symmetric K, and both updates then keep it
    // symmetric. With K = 2, s = 0.5, y = 1.5 the terms are +3 and -2, which gives 3 and again K *
    // s = y.
    addOuter(K, -Ks, Ks / sKs);
}

double subIncrementGrowth(double DTOL, double E, bool rejected)
{
    // DTOL 0.01 and error 0.0025 give 0.8 * sqrt(4) = 1.6. An error of 0 with a positive DTOL
    // gives infinity, which is cut to 2.
    double f = std::min(2.0, 0.8 * std::sqrt(DTOL / E));
    // After a rejection the next sub-increment may not grow; together with the lower bound the
    // factor is then exactly 1.
    if (rejected)
        f = std::min(f, 1.0);
    return std::max(f, 1.0);
}

void setElementSets(OvpFemVectorSet& vectors, OvpFemMatrixSet& matrices, bool externalForces, bool internalForces,
                    bool K, bool C, bool M)
{
    // Each of the five types is set either way, so nothing stays enabled from the previous
    // assembly.
    vectors.setTypeEnabled(OVP_FEM_FORCE_VECTOR, externalForces);
    vectors.setTypeEnabled(OVP_FEM_INTERNAL_FORCE_VECTOR, internalForces);
    matrices.setTypeEnabled(OVP_FEM_K_MATRIX, K);
    matrices.setTypeEnabled(OVP_FEM_C_MATRIX, C);
    matrices.setTypeEnabled(OVP_FEM_M_MATRIX, M);
}

int groupSums(const OvpFemAssembler& assembler, const arma::Col<double>& v, int groups, arma::Col<double>& sums)
{
    // These are sums of squares; the callers take the roots.
    sums.zeros(groups);
    int equations = 0;
    const int n = int(v.n_elem);
    for (int i = 0; i < n; ++i) {
        // A negative group id counts towards group 0. Ids of groups or more are left out of the
        // sums and of the returned count, which tested relies on.
        const int g = std::max(0, assembler.svGroupId(i));
        if (g < groups) {
            sums(g) += v(i) * v(i);
            ++equations;
        }
    }
    return equations;
}

QString ratioLine(int group, const char* label, double ratio)
{
    // Numbers carry their own minus, so only the plus is added to keep the columns aligned. Group
    // 3 with label erro_load and ratio 0.00125 prints as "group  : 03 erro_load : +1.25e-03".
    return QStringLiteral("group  : %1 %2 : %3%4")
        .arg(group, 2, 10, QLatin1Char('0'))
        .arg(QString::fromLatin1(label))
        .arg(ratio < 0.0 ? QString() : QStringLiteral("+"))
        .arg(ratio, 0, 'e', 2);
}

bool ratioTest(const arma::Col<double>& num, const arma::Col<double>& den, const QVector<double>& tolerance,
               const char* label, arma::Col<double>& ratios, const OvLogCategory& logger,
               const arma::Col<double>* residual, const arma::Col<double>* floor)
{
    // num, den and floor hold sums of squares per group, while residual holds finished ratios.
    // Each needs an entry for every tolerance.
    const int groups = tolerance.size();
    ratios.zeros(groups);
    bool ok = true;
    for (int g = 0; g < groups; ++g) {
        // A reference of exactly zero makes the test absolute; an increment
        // test's 0 / 0 is no ratio at all.
        if (residual && num(g) == 0.0 && den(g) == 0.0) {
            // A group that did not move passes only if its load ratio is below the same tolerance.
            ratios(g) = (*residual)(g);
        } else {
            double reference = den(g) == 0.0 ? 1.0 : std::sqrt(den(g));
            // A floor that is not finite (a tangent holding inf) is none.
            if (floor && tolerance[g] > 0.0 && std::isfinite((*floor)(g)) &&
                std::sqrt((*floor)(g)) > tolerance[g] * reference) {
                // Raises the reference so that the test passes exactly when the root of num is
                // below the floor. With tolerance 1e-3, reference 1 and floor root 0.01 the
                // reference becomes 10, and a root of 0.005 gives 5e-4, which passes.
                reference = std::sqrt((*floor)(g)) / tolerance[g];
                OV_LOG(logger, ExtInfoLevel,
                       QStringLiteral("group  : %1 rounding floor : %2")
                           .arg(g, 2, 10, QLatin1Char('0'))
                           .arg(std::sqrt((*floor)(g)), 0, 'e', 2));
            }
            ratios(g) = std::sqrt(num(g)) / reference;
        }
        // The comparison is strict, so a tolerance of 0 never passes, and neither does NaN or
        // infinity. The loop goes on after a failure, so ratios and log are complete for all
        // groups.
        ok = ok && std::isfinite(ratios(g)) && ratios(g) < tolerance[g];
        OV_LOG(logger, ExtInfoLevel, ratioLine(g, label, ratios(g)));
    }
    return ok;
}

void loadRatios(const OvpFemAssembler& assembler, int groups, const arma::Col<double>& R, const arma::Col<double>& Fe,
                arma::Col<double>& ratios)
{
    arma::Col<double> a, b;
    groupSums(assembler, R, groups, a);
    groupSums(assembler, Fe, groups, b);
    ratios.set_size(groups);
    // The zero reference is treated as in ratioTest, so that these ratios can stand in for its
    // own.
    for (int g = 0; g < groups; ++g)
        ratios(g) = std::sqrt(a(g)) / (b(g) == 0.0 ? 1.0 : std::sqrt(b(g)));
}

bool tested(int equations, const arma::Col<double>& v)
{
    // When no equation fell into a tested group, the sums are 0 and would look converged. Only a
    // system without equations may pass that way.
    return equations > 0 || v.n_elem == 0;
}

bool loadError(const OvpFemAssembler& assembler, const QVector<double>& tolerance, const arma::Col<double>& R,
               const arma::Col<double>& Fe, arma::Col<double>& ratios, const OvLogCategory& logger,
               const arma::Col<double>* floor)
{
    arma::Col<double> a, b, c;
    const int equations = groupSums(assembler, R, tolerance.size(), a);
    groupSums(assembler, Fe, tolerance.size(), b);
    if (floor)
        groupSums(assembler, *floor, tolerance.size(), c);
    // The ratio test comes first, so the ratios are filled and logged even when no equation was
    // tested.
    return ratioTest(a, b, tolerance, "erro_load", ratios, logger, nullptr, floor ? &c : nullptr) &&
           tested(equations, R);
}

bool incrementError(const OvpFemAssembler& assembler, const QVector<double>& tolerance, const arma::Col<double>& v,
                    const arma::Col<double>& w, const arma::Col<double>& R, const arma::Col<double>& Fe,
                    const char* label, arma::Col<double>& ratios, const OvLogCategory& logger)
{
    arma::Col<double> a, b, residual;
    const int equations = groupSums(assembler, v, tolerance.size(), a);
    groupSums(assembler, w, tolerance.size(), b);
    // Needed only where a group has neither an increment nor a reference, but worked out for all
    // groups beforehand.
    loadRatios(assembler, tolerance.size(), R, Fe, residual);
    return ratioTest(a, b, tolerance, label, ratios, logger, &residual) && tested(equations, v);
}

bool convergence(const OvpFemAssembler& assembler, const QVector<double>& tolerance, int criterion,
                 const arma::Col<double>& R, const arma::Col<double>& Fe, const arma::Col<double>& du,
                 const arma::Col<double>& dU, const OvLogCategory& logger)
{
    arma::Col<double> ratios;
    // Any criterion other than 0 is tested on the displacement increments; optionsAccepted is what
    // keeps higher ones from solvers that do not know them.
    return criterion == 0 ? loadError(assembler, tolerance, R, Fe, ratios, logger)
                          : incrementError(assembler, tolerance, du, dU, R, Fe, "erro_disp", ratios, logger);
}

bool fillStateControlMapDataTransientSolver(QMap<QString, QVariant>* map, int solverType)
{
    // Stored as unsigned, which fixes the type of the variant a reader finds under this key.
    map->insert(QStringLiteral("NL_solverType"), unsigned(solverType));
    return true;
}

QString optionName(const char** names, int index)
{
    // The table ends with a null pointer and is walked from its start, so a negative or too large
    // index gives the plain number instead of reading past the end.
    for (int i = 0; names[i]; ++i)
        if (i == index)
            return QString::fromLatin1(names[i]);
    return QString::number(index);
}

namespace {

// Returns false so that it can stand to the right of ||, where it logs only if the accepted cases
// before it did not match.
bool refused(const OvLogCategory& logger, const QString& text)
{
    OV_LOG(logger, ErrorLevel, text);
    return false;
}

}  // namespace

bool dumpableType(int solverType, const OvLogCategory& logger)
{
    return solverType == 1 || solverType == 3 ||
           refused(logger, tr("Error preparing FEM state dump: a solver of type '%1' keeps no state a dump can restore "
                              "(only 'static nonlinear' and 'transient nonlinear' solvers are dumped).")
                               .arg(optionName(OvpFemSolverOptions::solverTypeOptions(), solverType)));
}

bool dumpableStrategy(int incrementsStrategy, const OvLogCategory& logger)
{
    // Only these two strategies pass. The error names the refused strategy, or gives its number if
    // the table has no name for it.
    return incrementsStrategy == 0 || incrementsStrategy == 9 ||
           refused(logger, tr("Error filling the FEM state control map: a static step under '%1' keeps no load path a "
                              "dump can restore (only 'load control' and 'prescribed displacement' are dumped).")
                               .arg(optionName(OvpFemSolverOptions::incrementStrategyOptions(), incrementsStrategy)));
}

}  // namespace OvpFemNLShared
