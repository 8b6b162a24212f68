/*
 * Runs the fracture work around the steps of a nonlinear solver. The pre-processing builds the
 * enrichment on the mesh; a step then brackets the base's iteration between the coupled physics'
 * begin and end calls, and the convergence test reads the step length set for that time. A
 * converged step goes on to the propagation checks, and when these ask for a new numbering the
 * solver's vectors are carried over to it. Each fracture stage works through a temporary tool
 * object on the shared mesh and stops at its first failing subroutine.
 */
#include "solver/EfemSolver.h"

#include "mesh/EfemMesh.h"
#include "physics/EfemHMCoupled.h"
#include "tools/EfemPos.h"
#include "tools/EfemPre.h"

#include "assembly/OvpFemAssembler.h"
#include "physics/OvpFemPhysics.h"

#include "log/OvLog.h"
#include "log/OvTimeMsg.h"
#include "mesh/OvElementMesh.h"
#include "model/OvStateVar.h"
#include "model/OvValueAccessor.h"
#include "unit/Unit.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <new>

// The physics pointers and the simulation data are kept but not deleted here, so they must outlive
// the solver. The options are a copy: later changes to the caller's record have no effect.
EfemSolver::EfemSolver(OvElementMesh* mesh, OvSimulationData* simulationData, const QList<OvpFemPhysics*>& physics,
                       OvNumSolver* numSolver, const OvpFemSolverOptions& options,
                       const EfemSolverOptions& efemOptions, const OvLogCategory& logger)
    : OvpFemNLSolver(mesh, simulationData, physics, numSolver, options, logger), _efemOptions(efemOptions),
      _simData(simulationData), _physicsCopy(physics)
{
    enableFastUpdate(true);
}

EfemSolver::~EfemSolver() = default;

namespace {

// One traced step of a phase: the timer, then the memory line on success or
// the error text on standard output and at the error level.
bool traced(const OvLogCategory& logger, const char* phase, const char* step, const std::function<bool()>& body)
{
    bool ok;
    {
        // The timer sits in an inner block so that it ends before the memory line is written; an
        // error text still falls within it.
        OvTimeMsg timer(logger, QStringLiteral("  *** EFEM %1 %2").arg(QLatin1String(phase), QLatin1String(step)));
        ok = body();
        if (!ok) {
            // The second letter of the phase picks the word: "PRE" gives "Pre" and anything else
            // "Pos", so a failed GeomEnrich reads "Error in Pre subroutine GeomEnrich". A new
            // phase name would need its own case.
            const QString text = QStringLiteral("Error in %1 subroutine %2")
                                     .arg(QLatin1String(phase[1] == 'R' ? "Pre" : "Pos"), QLatin1String(step));
            std::fputs(text.toLocal8Bit().constData(), stdout);
            OV_LOG(logger, ErrorLevel, text);
        }
    }
    if (ok)
        OvLogMemoryUsage(logger, QStringLiteral("at EFEM %1 after %2").arg(QLatin1String(phase), QLatin1String(step)));
    return ok;
}

}  // namespace

// The callers test the result for null and give up before they build their tools on it.
EfemMesh* EfemSolver::enrichedMesh() const
{
    EfemMesh* mesh = dynamic_cast<EfemMesh*>(_mesh);
    if (!mesh)
        OV_LOG(*_logger, ErrorLevel,
               QCoreApplication::translate("EfemSolver", "The mesh of the enriched solver is not an enriched mesh."));
    return mesh;
}

bool EfemSolver::pre()
{
    // Switched off counts as success, so a caller cannot tell a skipped phase from a completed
    // one.
    if (_efemOptions.noPreProcessing)
        return true;
    EfemMesh* mesh = enrichedMesh();
    if (!mesh)
        return false;
    EfemPre tools(mesh, _efemOptions, _simData, _physicsCopy, *_logger);
    // With exactly one physics the tools share its integration rule set. With none or several
    // there is no single choice, and the tools keep the set they start with.
    if (_physics.size() == 1)
        tools.setRuleSet(_physics.first()->integrationRuleSet());
    // The order matters and the && enforces it: the enrichment is built after the lines have
    // become fracture paths, and is not attempted when that conversion fails.
    return traced(*_logger, "PRE", "linesToFracPath", [&] { return tools.linesToFracPath(_mesh); }) &&
           traced(*_logger, "PRE", "GeomEnrich", [&] { return tools.GeomEnrich(_mesh, _physicsCopy); });
}

bool EfemSolver::preGeomEnrich()
{
    if (_efemOptions.noPreProcessing)
        return true;
    EfemMesh* mesh = enrichedMesh();
    if (!mesh)
        return false;
    EfemPre tools(mesh, _efemOptions, _simData, _physicsCopy, *_logger);
    if (_physics.size() == 1)
        tools.setRuleSet(_physics.first()->integrationRuleSet());
    // Unlike pre(), this leaves out the conversion of lines and calls the refreshing variant. The
    // traced step name is the same, so the log lines of the two look alike.
    return traced(*_logger, "PRE", "GeomEnrich", [&] { return tools.GeomEnrichRefresh(_mesh, _physicsCopy); });
}

// A true result means that the step ran, not that it converged: the caller must read *converged
// and *posted too. The pointers value, converged and posted are written unchecked and must not be
// null; error and iterations are tested here before they are preset.
bool EfemSolver::stepAndPos(double increment, double* value, bool* converged, double* error, int* iterations,
                            bool details, bool* posted)
{
    *value = 0.0;
    *converged = false;
    if (error)
        *error = 0.0;
    if (iterations)
        *iterations = 1;
    *posted = true;
    // The two-phase kernel stores each phase's change since the state this
    // step starts from: one implicit solve of h = increment, weighted theta.
    QList<EfemHMCoupled*> coupled;
    for (OvpFemPhysics* p : _physicsCopy)
        if (auto* c = dynamic_cast<EfemHMCoupled*>(p))
            coupled << c;
    // For a converted step of 100 and an integration weight of 0.5 this is 50. Any other solver
    // type passes 0.
    const double hTheta =
        options().solverType == TransientNonlinear ? timeConvert(increment) * options().integrationWeight : 0.0;
    for (EfemHMCoupled* c : coupled)
        c->beginStep(hTheta, options().integrationWeight);
    // Set before runStep because convergenceN, called during the iterations, decides from it how
    // to measure the displacement rows.
    _stepLength = options().solverType == TransientNonlinear ? timeConvert(increment) : 0.0;
    // Cleared so that a step ending without a convergence test cannot report what an earlier step
    // missed.
    _miss.clear();
    const bool stepped = runStep(increment, value, converged, error, iterations, details);
    // Runs whether or not the step succeeded, ahead of the early return below, so that each
    // beginStep is matched by an endStep.
    for (EfemHMCoupled* c : coupled)
        c->endStep();
    // Back to 0 before any return: a convergence test outside a step then keeps the base's
    // measure.
    _stepLength = 0.0;
    if (!stepped)
        return false;
    const QString missed = stepMiss();
    if (!*converged && !missed.isEmpty())
        OV_LOG(*_logger, WarningLevel, tr("The step of %1 did not converge: %2.").arg(increment).arg(missed));
    // These step types leave the flag unwritten: a successful step of
    // theirs is a converged one.
    const int type = options().solverType;
    if (type == TransientLinear || type == TransientAutomatic || type == StaticAutomatic || type == HydraulicFracture)
        *converged = true;
    // The fracture work changes the mesh, so it waits for a converged solution. Its failure is
    // reported through *posted alone; the method still returns true, as the step itself succeeded.
    if (*converged)
        *posted = pos();
    return true;
}

namespace {

// Steps from this length on (in the model's time unit) measure their
// displacement rows per unit time: the drainage tutorial's rounding floor
// reached the tolerance 1e-8 near 1e6 s.
constexpr double kLongStep = 1e4;

// The displacement fields of the coupled physics: "u" and its enriched
// levels "a" + n.
bool displacementField(const QString& id)
{
    if (id == QLatin1String("u"))
        return true;
    bool numbered = false;
    // The comma runs toInt first for its flag and drops the number: "a1" is accepted, while "a"
    // and "ab" are not. "Pa1" fails already at the first letter, which keeps pressures out.
    return id.startsWith(QLatin1Char('a')) && (id.mid(1).toInt(&numbered), numbered);
}

}  // namespace

// The base's test comes first and fills the ratios. Each two-phase physics then adds its phase
// balances, a long coupled step repeats the load test with rescaled rows, and the ratios are
// raised last. The result needs both the load test and the balances to pass; when either fails,
// the reasons are joined into _miss.
bool EfemSolver::convergenceN(arma::Col<double>& ratios, arma::Col<double>& second)
{
    bool converged = OvpFemNLSolver::convergenceN(ratios, second);
    const QVector<double>& tolerance = options().tolerance;
    const int n = int(_r.n_elem), groups = tolerance.size();
    _miss.clear();
    // Without equations, without tolerances or with a ratio count that differs from the groups,
    // the base's answer stands. Past this point ratios and tolerance can both be indexed by group.
    if (n == 0 || groups == 0 || int(ratios.n_elem) != groups)
        return converged;
    std::vector<char> fixed;
    bool balanced = true, coupled = false;
    QStringList misses;
    // What the phases' balances raise the groups' ratios to.
    arma::Col<double> raised(groups, arma::fill::zeros);
    std::vector<EfemHMCoupled::PhaseRows> rows;
    for (OvpFemPhysics* p : _physicsCopy) {
        auto* c = dynamic_cast<EfemHMCoupled*>(p);
        coupled = coupled || c;
        double pores = 0.0;
        // Written as a negated comparison so that a pore volume that is NaN is skipped along with
        // zero and negative ones; it is the divisor further down.
        if (!c || !c->phaseRows(rows, pores) || !(pores > 0.0))
            continue;
        // Built once, for the first physics that has phase rows, and reused by the following ones.
        // Indices outside the residual are ignored.
        if (fixed.empty()) {
            fixed.assign(size_t(n), 0);
            for (int e : fixedDofs())
                if (e >= 0 && e < n)
                    fixed[size_t(e)] = 1;
        }
        // Per phase (0 non-wetting, 1 wetting): the residuals over their
        // tolerances, and the groups they fall in.
        double sum[2] = {0.0, 0.0}, rounding[2] = {0.0, 0.0};
        // Rounding floors count when they match the residual in length; otherwise each floor is 0
        // and the pore volume alone sets the limit.
        const bool floored = _residualFloor.n_elem == _r.n_elem;
        const auto floorOf = [&](int e) { return floored && e >= 0 ? _residualFloor(arma::uword(e)) : 0.0; };
        std::vector<char> touched[2] = {std::vector<char>(size_t(groups), 0), std::vector<char>(size_t(groups), 0)};
        // Gives the equation of a node's dof, or -1 when there is none, it lies outside the
        // residual or its value is prescribed. Prescribed rows must stay out, since their residual
        // is a reaction and does not vanish at equilibrium.
        const auto row = [&](int node, int dof) {
            const int e = dof >= 0 ? _assembler->dofIndex(node, dof) : -1;
            return e >= 0 && e < n && !fixed[size_t(e)] ? e : -1;
        };
        for (const EfemHMCoupled::PhaseRows& r : rows) {
            const int both = row(r.node, r.both), nonWetting = row(r.node, r.nonWetting);
            const double rn = nonWetting >= 0 ? _r(arma::uword(nonWetting)) : 0.0;
            const int phases[2] = {nonWetting, both};
            // The second row holds the sum of both phases, so the wetting part is the difference:
            // 5 in total with 2 non-wetting leaves 3. Without a usable non-wetting row, rn is 0
            // and the whole sum counts as wetting.
            const double values[2] = {rn, both >= 0 ? _r(arma::uword(both)) - rn : 0.0};
            // The difference of two rounded residuals can carry the rounding of both, so their
            // floors add up.
            const double floors[2] = {floorOf(nonWetting), both >= 0 ? floorOf(both) + floorOf(nonWetting) : 0.0};
            for (int k = 0; k < 2; ++k) {
                // A row without a group of its own (negative id) is counted in group 0; -1 marks a
                // row that does not exist.
                const int g = phases[k] >= 0 ? std::max(0, _assembler->svGroupId(phases[k])) : -1;
                if (g < 0 || g >= groups || !(tolerance[g] > 0.0))
                    continue;
                // Absolute values keep a surplus at one node from cancelling a deficit at another.
                // Residuals of 2e-6 and -1e-6 at a tolerance of 1e-3 add up to 3e-3, which passes
                // for a pore volume of 0.01 with a ratio of 0.3.
                sum[k] += std::abs(values[k]) / tolerance[g];
                rounding[k] += floors[k] / tolerance[g];
                touched[k][size_t(g)] = 1;
            }
        }
        for (int k = 0; k < 2; ++k) {
            // A balance within what rounding leaves in its rows is kept.
            const double ratio = sum[k] / (std::isfinite(rounding[k]) ? std::max(pores, rounding[k]) : pores);
            OV_LOG(*_logger, ExtInfoLevel,
                   QStringLiteral("phase  : %1 erro_mass : %2").arg(k == 0 ? "nw" : "w ").arg(ratio, 0, 'e', 2));
            // A NaN ratio fails this comparison too and therefore counts as unbalanced.
            if (ratio < 1.0)
                continue;
            balanced = false;
            misses << tr("the %1 phase's mass residual is %2 times its tolerance of the pore volume")
                          .arg(k == 0 ? tr("non-wetting") : tr("wetting"))
                          .arg(ratio, 0, 'g', 3);
            // Scaled by the tolerance so that the group shows the same excess as the phase: a
            // ratio of 3 at a tolerance of 1e-3 raises the group to 3e-3.
            for (int g = 0; g < groups; ++g)
                if (touched[k][size_t(g)])
                    raised(g) = std::max(raised(g), ratio * tolerance[g]);
        }
    }
    // The transient residual is h times the rows' forces: a load test with
    // no load to refer to is absolute, so the displacement rows' rounding
    // (h eps |sigma|) outgrows any tolerance at long steps. Those rows are
    // measured per unit time, as forces, in steps longer than kLongStep (a
    // shorter one keeps the base's measure and the path it takes, where
    // that rounding stays far below any tolerance); the flow rows stay
    // volumes, which the phases' balances above bound too in the two-phase
    // kernel.
    const bool perTime = coupled && _stepLength > kLongStep && options().convergenceCriterion == 0;
    // Remembers the answer per state variable, so that the name is parsed once and not for every
    // equation. A null variable is stored as false and leaves its rows unscaled.
    std::map<const OvStateVar*, bool> displacement;
    const auto divisor = [&](int e) {
        if (!perTime)
            return 1.0;
        const OvStateVar* sv = _assembler->stateVar(e);
        auto it = displacement.find(sv);
        if (it == displacement.end())
            it = displacement.emplace(sv, sv && displacementField(sv->id())).first;
        // In a step of 1e5, a displacement residual of 2e-4 is thus measured as 2e-9.
        return it->second ? _stepLength : 1.0;
    };
    const auto residual = [&](int e) { return _r(arma::uword(e)) / divisor(e); };
    const auto groupOf = [&](int e) { return std::max(0, _assembler->svGroupId(e)); };
    // Repeats the load test from the raw residual; its verdict replaces the base's.
    if (perTime) {
        // The rows' rounding floors measured as their residuals are.
        const bool floored = _residualFloor.n_elem == _r.n_elem;
        arma::Col<double> num(groups, arma::fill::zeros), den(groups, arma::fill::zeros),
            floor(groups, arma::fill::zeros);
        for (int e = 0; e < n; ++e) {
            const int g = groupOf(e);
            if (g >= groups)
                continue;
            // Equations beyond the end of the step force count as unloaded.
            const double r = residual(e), f = arma::uword(e) < _stepForce.n_elem ? _stepForce(arma::uword(e)) : 0.0;
            const double rounding = floored ? _residualFloor(arma::uword(e)) / divisor(e) : 0.0;
            // Sums of squares per group: residual, load and rounding floor go to the ratio test in
            // the same form.
            num(g) += r * r;
            den(g) += f * f;
            floor(g) += rounding * rounding;
        }
        converged = OvpFemNLShared::ratioTest(num, den, tolerance, "erro_force", ratios, *_logger, nullptr,
                                              floored ? &floor : nullptr);
    }
    // Comes after the repeated test, so that the phases' excess is applied to the final ratios.
    // With the ratio as first argument, std::max keeps a NaN, which the finite check below then
    // reports.
    for (int g = 0; g < groups; ++g)
        ratios(g) = std::max(ratios(g), raised(g));
    if (!(converged && balanced)) {
        // Which rows stall: each group beyond its tolerance, with the field
        // of its largest residual as measured.
        for (int g = 0; g < groups; ++g) {
            if (ratios(g) < tolerance[g] && std::isfinite(ratios(g)))
                continue;
            // Starting from -1 lets even a zero residual name a row. NaN never compares greater,
            // so a group with nothing but NaN residuals has no largest row and is reported with
            // "?".
            int largest = -1;
            double most = -1.0;
            for (int e = 0; e < n; ++e)
                if (groupOf(e) == g && std::abs(residual(e)) > most) {
                    most = std::abs(residual(e));
                    largest = e;
                }
            const OvStateVar* sv = largest >= 0 ? _assembler->stateVar(largest) : nullptr;
            const EquationPlace place = largest >= 0 ? equationPlace(largest) : EquationPlace();
            misses << tr("the residual of group %1 is %2 against its tolerance %3, largest in a '%4' row (node %5, "
                         "dof %6)")
                          .arg(g)
                          .arg(ratios(g), 0, 'g', 3)
                          .arg(tolerance[g])
                          .arg(sv ? sv->id() : QStringLiteral("?"))
                          .arg(place.node, place.dof);
        }
        _miss = misses.join(QStringLiteral("; "));
    }
    return converged && balanced;
}

bool EfemSolver::pos()
{
    if (_efemOptions.noPostProcessing)
        return true;
    EfemMesh* mesh = enrichedMesh();
    if (!mesh)
        return false;
    EfemPos tools(mesh, _efemOptions, _simData, _physicsCopy, *_logger);
    if (!traced(*_logger, "POS", "checkFractureTips", [&] { return tools.checkFractureTips(_mesh); }))
        return false;
    // After the tip check, which works on rule set 0.
    if (_physics.size() == 1)
        tools.setRuleSet(_physics.first()->integrationRuleSet());
    // Each step runs only if the one before it succeeded: regions are chosen, then checked for
    // propagation, then the enrichment is updated. A failure leaves the assembler untouched.
    if (!traced(*_logger, "POS", "setRegionsToCheck", [&] { return tools.setRegionsToCheck(_mesh); }) ||
        !traced(*_logger, "POS", "checkPropagation", [&] { return tools.checkPropagation(_mesh); }) ||
        !traced(*_logger, "POS", "updateGeomEnrich", [&] { return tools.updateGeomEnrich(_mesh); }))
        return false;
    bool ok = true;
    {
        OvTimeMsg timer(*_logger, QStringLiteral("  *** EFEM POS setUpdateAssembler"));
        // Not run through traced(), because false here is no error: it means that nothing has to
        // be renumbered, and ok stays true.
        if (tools.setUpdateAssembler(_mesh))
            ok = remapVectors();
    }
    if (ok)
        OvLogMemoryUsage(*_logger, QStringLiteral("at EFEM POS after setUpdateAssembler"));
    return ok;
}

// The assembler must be updated first, with tracking on, because remapData relies on the change
// recorded there to move the old entries.
bool EfemSolver::remapVectors()
{
    QString error;
    // New nodes and dofs; x is re-read from the state and r emptied.
    if (!update(OvpFemAssembler::NodesAdded | OvpFemAssembler::DofsAdded | OvpFemAssembler::RemapTracking, error)) {
        const QString text = tr("Error in Pos Updating assembler");
        std::fputs(text.toLocal8Bit().constData(), stdout);
        OV_LOG(*_logger, ErrorLevel, text);
        return false;
    }
    // A vector indexed by equation that has to outlive a renumbering belongs in this list, or it
    // would keep the old order. The residual is absent because the update empties it.
    arma::Col<double>* vectors[] = {&_rate,
                                    &_previousRate,
                                    &_stepIncrement,
                                    &_newRate,
                                    &_stepStartState,
                                    &_referenceDisplacement,
                                    &_iterationIncrement,
                                    &_tangentDisplacement,
                                    &_residualDisplacement,
                                    &_previousResidual,
                                    &_stepForce,
                                    &_geostaticForce};
    try {
        // Empty vectors are not in use and stay empty.
        for (arma::Col<double>* v : vectors)
            if (!v->is_empty())
                _assembler->remapData(*v, 0.0);
    } catch (const std::bad_alloc&) {
        // Some vectors may already be in the new numbering and others not, so the set cannot be
        // used further and is given up as a whole.
        OV_LOG(*_logger, ErrorLevel,
               tr("Error allocating memory for FEM solver vectors (%1 degrees of freedom)").arg(_assembler->numDof()));
        cleanup();
        return false;
    }
    return true;
}

// Hydro-mechanics gives two groups, displacement then pressure; any other physics gives one, with
// the first id as main value and the rest as its enrichments. No ids give an empty list.
QList<EfemSolverAccessorGroup> EfemSolver::dofAccessorGroups() const
{
    const QStringList ids = _mesh->nodeStateVarIds();
    const int n = ids.size();
    QList<EfemSolverAccessorGroup> groups;
    if (n == 0)
        return groups;
    // Every call hands out an accessor that the receiver must delete, so it is made just for ids
    // that enter a group.
    const auto accessor = [&](int i) { return _mesh->nodeValueAccessor(ids[i], Unit(), *_logger); };
    const QString type = _physics.isEmpty() ? QString() : QString::fromLatin1(_physics.first()->pluginType());
    if (type == QLatin1String("HydroMechanic") || type == QLatin1String("HydroMechanic3D")) {
        // Grouped by name, not position: the ids follow the model's order
        // with the enriched names appended.
        // A multiphase mesh keeps its further pressure enrichments apart.
        const bool multiPhasic = static_cast<const EfemMesh*>(_mesh)->multiPhasic();
        EfemSolverAccessorGroup u, p;
        // Main values are matched by exact name; a name the mesh lacks leaves its main pointer
        // null.
        for (int i = 0; i < n; ++i) {
            const QString& id = ids[i];
            if (id == QLatin1String("u"))
                u.main = accessor(i);
            else if (id == QLatin1String("P"))
                p.main = accessor(i);
        }
        for (int i = 0; i < n; ++i) {
            const QString& id = ids[i];
            bool numbered = false;
            if (id.startsWith(QLatin1String("Pa"))) {
                const QString rest = id.mid(2);
                rest.toInt(&numbered);
                // "Pa", "Pa1" and "Pa2" all belong to the pressure on a single-phase mesh. On a
                // multiphase one "Pa2" and "Pa3" are left out, and a name such as "Pax" is left
                // out on either.
                if (rest.isEmpty() || (numbered && (!multiPhasic || rest.toInt() < 2)))
                    p.enriched << accessor(i);
            } else if (id.startsWith(QLatin1Char('a'))) {
                const QString rest = id.mid(1);
                rest.toInt(&numbered);
                if (rest.isEmpty() || numbered)
                    u.enriched << accessor(i);
            }
        }
        groups << u << p;
        return groups;
    }
    EfemSolverAccessorGroup g;
    g.main = accessor(0);
    for (int i = 1; i < n; ++i)
        g.enriched << accessor(i);
    groups << g;
    return groups;
}
