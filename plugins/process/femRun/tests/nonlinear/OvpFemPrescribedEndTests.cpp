// Both nonlinear solvers on a bar pushed by a prescribed end displacement:
// a weak and a strong half of an elastic-plastic law with linear hardening
// against the closed form, under each convergence test, a step in which
// nothing moves from a state out of equilibrium, and two solvers stepping
// one mesh, each accepting its own creep history.

#include "OvLogCapture.h"
#include "OvpLoggedConvergence.h"
#include "OvpNonlinearTestRig.h"

#include "nonlinear/OvpFemNLSolver.h"
#include "nonlinear/OvpFemNonLinearSolver.h"

#include "model/OvCellAccessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Bar elements of section A (the first half of the bar A1, the rest A2), E,
// yield stress Sy and linear isotropic hardening H, returned from the
// accepted plastic strain (the mesh's strain history): 1D von Mises.
class PlasticBarPhysics : public OvpDiffusionTestPhysics
{
public:
    PlasticBarPhysics(OvSimulationData* sim, HistoryBarMesh* mesh, int baseDof)
        : OvpDiffusionTestPhysics(sim, "bar", mesh, baseDof, 1.0, 0.0), _mesh(mesh)
    {
    }

    FemResultType fillElementData(const OvElement* e, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override
    {
        const OvLogCategory& log = diffusionTestLogger();
        std::unique_ptr<OvValueAccessor> coord(_mesh->nodeCoordAccessor(Unit(), log)),
            u(_mesh->nodeValueAccessor("T", Unit(), log));
        const int a = e->nodeIndex(0), b = e->nodeIndex(1), i = e->id();
        const double h = coord->value(b)[0] - coord->value(a)[0], strain = (*u->value(b) - *u->value(a)) / h;
        // A rejected evaluation: the assembly fails at the failIn-th element from now.
        if (failIn > 0 && --failIn == 0)
            return FemError;
        const double A = 2 * i < _mesh->numCells() ? A1 : A2, old = _mesh->old.strain[i];
        // Monotonic loading: the accumulated plastic strain is |old|.
        const double trial = E * (strain - old), f = std::abs(trial) - (Sy + H * std::abs(old));
        double sigma = trial, tangent = E;
        _mesh->current.strain[i] = old;
        if (f > 0.0) {
            const double dg = f / (E + H), s = trial < 0.0 ? -1.0 : 1.0;
            sigma = trial - s * E * dg;
            tangent = E * H / (E + H);
            _mesh->current.strain[i] = old + s * dg;
        }
        matrices.useMatrix(OVP_FEM_K_MATRIX, true, false) = tangent * A / h * arma::mat({{1.0, -1.0}, {-1.0, 1.0}});
        vectors.useVector(OVP_FEM_FORCE_VECTOR, true).zeros(2);
        vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true) = sigma * A * arma::vec({-1.0, 1.0});
        return FemOk;
    }

    double E = 100.0, Sy = 1.0, H = 10.0, A1 = 1.0, A2 = 2.0;
    int failIn = 0;

private:
    HistoryBarMesh* _mesh;
};

// A test mesh whose cell attributes keep states without simulation data
// (their state times stay 0); its node values keep none.
class CellHistoryMesh : public SimMesh
{
public:
    using SimMesh::SimMesh;
    bool saveCellAttributeState(const QString& id, OvValueSet::SaveStateMode mode,
                                const OvLogCategory& logger) override
    {
        for (OvValueSet* set : cellValueSets())
            if (set->info()->id() == id)
                return set->saveState(mode, logger);
        return false;
    }
    bool saveState(OvValueSet::SaveStateMode mode, const OvLogCategory& logger) override
    {
        for (OvValueSet* set : cellValueSets())
            if (set->info()->history() >= 0 && !set->saveState(mode, logger))
                return false;
        return true;
    }
};

// Maxwell elements on the state variable of the same name, their stress and
// strain kept in cell attributes with history ("<values>Stress",
// "<values>Strain", values the name unless given; made by the first physics
// that names them): sigma = (sigma_old + E (eps - eps_old)) / (1 + E dt /
// eta), the previous state read from the accepted one. On the cells of
// group, every cell without one.
class CellMaxwellPhysics : public OvpDiffusionTestPhysics
{
public:
    CellMaxwellPhysics(OvSimulationData* sim, SimMesh* mesh, const QString& name, double E, double eta,
                       const QString& values = QString(), int group = -1)
        : OvpDiffusionTestPhysics(sim, name, mesh, sim->modelData()->stateVars().value(name)->baseDof(), E, 0.0),
          _sim(sim), _mesh(mesh), _name(name), _E(E), _eta(eta)
    {
        if (group >= 0)
            setMeshGroupSet(mesh->cellGroupSet({group}, false));
        const QString prefix = values.isEmpty() ? name : values;
        for (const QString& what : {QStringLiteral("Stress"), QStringLiteral("Strain")}) {
            if (!mesh->cellAttributeIds().contains(prefix + what)) {
                auto* info = new OvValueInfo(prefix + what, what, Unit(), OV_VK_CELL_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
                info->setHistory(2);
                mesh->addCellAttributeSet(info);
            }
            addHistoryValue(prefix + what);
            for (int state : {0, 1})
                _history.emplace_back(mesh->cellAttributeAccessor(prefix + what, state, true, Unit(), solverLogger()));
        }
    }

    FemResultType fillElementData(const OvElement* e, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override
    {
        const OvLogCategory& log = diffusionTestLogger();
        std::unique_ptr<OvValueAccessor> coord(_mesh->nodeCoordAccessor(Unit(), log)),
            u(_mesh->nodeValueAccessor(_name, Unit(), log));
        const int a = e->nodeIndex(0), b = e->nodeIndex(1);
        const double h = coord->value(b)[0] - coord->value(a)[0], strain = (*u->value(b) - *u->value(a)) / h;
        const double relax = 1.0 + _E * (_sim->currentTime() - _sim->previousTime()) / _eta;
        const double sigma = (value(1, e) + _E * (strain - value(3, e))) / relax;
        setValue(0, e, sigma);
        setValue(2, e, strain);
        // A rejected evaluation: its history is written, then the assembly
        // fails (at the cell failAt, any cell where it is -1).
        if (failNext && (failAt < 0 || e->id() == failAt)) {
            failNext = false;
            return FemError;
        }
        matrices.useMatrix(OVP_FEM_K_MATRIX, true, false) = _E / relax / h * arma::mat({{1.0, -1.0}, {-1.0, 1.0}});
        vectors.useVector(OVP_FEM_FORCE_VECTOR, true).zeros(2);
        vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true) = sigma * arma::vec({-1.0, 1.0});
        return FemOk;
    }
    double stress(const OvCell* c) const { return value(0, c); }

    bool failNext = false;
    int failAt = -1;

private:
    // 0, 1: stress now and accepted; 2, 3: strain now and accepted.
    double value(int k, const OvCell* e) const
    {
        return *_history[k]->accessor()->value(_history[k]->queryIndex(e));
    }
    void setValue(int k, const OvCell* e, double v)
    {
        _history[k]->accessor()->setValue(_history[k]->queryIndex(e), &v);
    }

    OvSimulationData* _sim;
    SimMesh* _mesh;
    QString _name;
    double _E, _eta;
    std::vector<std::unique_ptr<OvCellAccessor>> _history;
};

class PrescribedEndTest : public ::testing::Test, public NonlinearRig
{
protected:
    // n elements over [0, 2], node 0 fixed, node n prescribed at u.
    PlasticBarPhysics* makePlasticBar(int n, double u)
    {
        auto* mesh = new HistoryBarMesh(1, &_sim);
        auto* p = setPhysics(new PlasticBarPhysics(&_sim, mesh, makeBarMesh(n, 2.0, mesh)));
        p->fixed = {{0, 0.0}, {n, u}};
        return p;
    }
    // Load control holding the (absent) loads: only the prescribed end moves.
    static OvpFemSolverOptions heldLoad(int criterion)
    {
        OvpFemSolverOptions o = options(0, 0);
        o.loadPredictorIncrement = 1.0;
        o.loadMaxIncrement = 0.0;
        o.convergenceCriterion = criterion;
        o.tolerance = {1e-10};
        return o;
    }

    // One of the two solvers, stepped by step number.
    struct Solver
    {
        std::unique_ptr<OvpFemNLSolver> first;
        std::unique_ptr<OvpFemNonLinearSolver> second;
        bool step(int n)
        {
            double load = 0.0;
            bool converged = false;
            if (second)
                return second->step(n, &load, &converged, nullptr, nullptr, false);
            return first->runStep(n, &load, &converged, nullptr, nullptr, false) && converged;
        }
        bool update()
        {
            QString error;
            return second ? second->update(OvpFemAssembler::FullUpdate, error)
                          : first->update(OvpFemAssembler::FullUpdate, error);
        }
    };
    Solver newSolver(bool second, const OvpFemSolverOptions& o) { return newSolver(second, o, _list); }
    Solver newSolver(bool second, const OvpFemSolverOptions& o, const QList<OvpFemPhysics*>& physics)
    {
        Solver s;
        if (second)
            s.second.reset(new OvpFemNonLinearSolver(_mesh, &_sim, physics, &_numSolver, o, solverLogger()));
        else
            s.first.reset(new OvpFemNLSolver(_mesh, &_sim, physics, &_numSolver, o, solverLogger()));
        return s;
    }
    Solver maxwellSolver(bool second, const QList<OvpFemPhysics*>& physics, const QString& prefix)
    {
        // Each solver's result attributes of its own.
        OvpFemSolverOptions o = heldLoad(0);
        o.resultAttributePrefix = prefix;
        return newSolver(second, o, physics);
    }
    static int convergedIteration(const OvLogCapture& log, int step) { return loggedConvergence(log, step).iteration; }
    void reset(Solver& s)
    {
        s.first.reset();
        s.second.reset();
        clearModel();
    }
};

const struct
{
    bool second;
    int criterion;
    const char* name;
} kSolversAndTests[] = {
    {false, 0, "first, load"},
    {false, 1, "first, displacement"},
    {true, 0, "second, load"},
    {true, 1, "second, displacement"},
};

TEST_F(PrescribedEndTest, PlasticStepsOfAPrescribedEndFollowTheClosedForm)
{
    // The halves (length 1, sections A1 < A2) carry one force N. Elastic:
    // u = N (1 / A1 + 1 / A2) / E. Once the weak half yields (N > Sy A1),
    // with Et = E H / (E + H): u = Sy / E + (N / A1 - Sy) / Et + N / (E A2).
    // The middle node moves by the weak half's strain.
    const double du = 0.01;
    for (const auto& c : kSolversAndTests) {
        PlasticBarPhysics* bar = makePlasticBar(8, du);
        const double E = bar->E, Sy = bar->Sy, Et = E * bar->H / (E + bar->H), A1 = bar->A1, A2 = bar->A2;
        Solver solver = newSolver(c.second, heldLoad(c.criterion));
        ASSERT_TRUE(c.second ? solver.second->init() : solver.first->init()) << c.name;
        for (int n = 1; n <= 5; ++n) {
            const double u = n * du;
            bar->fixed = {{0, 0.0}, {8, u}};
            ASSERT_TRUE(solver.update()) << c.name;
            OvLogCapture log("plugin.FemRun");
            ASSERT_TRUE(solver.step(n)) << c.name << " step " << n;
            const double elasticN = E * u / (1.0 / A1 + 1.0 / A2);
            double middle = elasticN / (E * A1);
            if (elasticN > Sy * A1) {
                const double N = (u - Sy / E + Sy / Et) / (1.0 / (A1 * Et) + 1.0 / (E * A2));
                middle = Sy / E + (N / A1 - Sy) / Et;
            }
            EXPECT_NEAR(nodeT(4), middle, 1e-9 * u) << c.name << " step " << n;
            EXPECT_NEAR(nodeT(8), u, 1e-15) << c.name << " step " << n;
            // The free nodes move with the end before the first iteration: the
            // elastic step is in equilibrium at once, which the increment test
            // sees after one correction of nothing.
            if (n == 1) {
                EXPECT_EQ(convergedIteration(log, n), c.criterion == 0 ? 0 : 1)
                    << c.name << ": " << log.texts().join('|').toStdString();
            }
        }
        EXPECT_GT(nodeT(4), 1.1 * 5 * du / (1.0 + A1 / A2)) << c.name << ": the weak half yielded";
        reset(solver);
    }
}

TEST_F(PrescribedEndTest, AStepInWhichNothingMovesConvergesOnlyInEquilibrium)
{
    // An elastic bar (no yield) at rest with u(2) = 0.01, a free node pushed
    // out of place, and a step that moves nothing: the increment test's
    // ratio is 0 / 0 at first and must not pass; the step ends at rest.
    const double u = 0.01;
    for (const auto& c : kSolversAndTests) {
        PlasticBarPhysics* bar = makePlasticBar(4, u);
        bar->Sy = 1e10;
        Solver solver = newSolver(c.second, heldLoad(c.criterion));
        ASSERT_TRUE(c.second ? solver.second->init() : solver.first->init()) << c.name;
        ASSERT_TRUE(solver.step(1)) << c.name;
        std::unique_ptr<OvValueAccessor> T(_mesh->nodeValueAccessor("T", Unit(), solverLogger()));
        const double pushed = 0.5 * u;
        T->setValue(1, &pushed);
        OvLogCapture log("plugin.FemRun");
        ASSERT_TRUE(solver.step(2)) << c.name;
        EXPECT_GT(convergedIteration(log, 2), 0) << c.name << ": " << log.texts().join('|').toStdString();
        // At rest: u(x) = x u / 2 with x = 0.5 at node 1 (sections A1 and A2 in series).
        const double N = bar->E * u / (1.0 / bar->A1 + 1.0 / bar->A2);
        EXPECT_NEAR(nodeT(1), 0.5 * N / (bar->E * bar->A1), 1e-9 * u) << c.name;
        reset(solver);
    }
}

TEST_F(PrescribedEndTest, AStepTakenBackMovesThePrescribedEndOnceAgain)
{
    // An elastic bar whose end moves from u to 2 u: the step fails in the
    // assembly of its first iterate (after the predictor's four elements)
    // and is taken back, its prescribed end too, so that the retry moves
    // the end from u once more and is in equilibrium at its prediction, as
    // the step would have been.
    const double u = 0.01;
    for (const auto& c : kSolversAndTests) {
        if (c.criterion != 0)
            continue;
        PlasticBarPhysics* bar = makePlasticBar(4, u);
        bar->Sy = 1e10;
        Solver solver = newSolver(c.second, heldLoad(c.criterion));
        ASSERT_TRUE(c.second ? solver.second->init() : solver.first->init()) << c.name;
        ASSERT_TRUE(solver.step(1)) << c.name;
        bar->fixed = {{0, 0.0}, {4, 2.0 * u}};
        ASSERT_TRUE(solver.update()) << c.name;
        bar->failIn = 5;
        {
            OvLogCapture quiet("plugin.FemRun");
            ASSERT_FALSE(solver.step(2)) << c.name;
        }
        OvLogCapture log("plugin.FemRun");
        ASSERT_TRUE(solver.step(2)) << c.name;
        EXPECT_EQ(convergedIteration(log, 2), 0) << c.name << ": " << log.texts().join('|').toStdString();
        const double N = bar->E * 2.0 * u / (1.0 / bar->A1 + 1.0 / bar->A2);
        EXPECT_NEAR(nodeT(2), N / (bar->E * bar->A1), 1e-9 * u) << c.name;
        reset(solver);
    }
}

TEST_F(PrescribedEndTest, TwoSolversOnOneMeshEachAcceptTheirOwnHistory)
{
    // Two Maxwell bars on one mesh, each stepped by its own solver of either
    // kind, the strain eps0 prescribed from t = dt on and held: backward
    // Euler gives sigma_n = E eps0 / (1 + E dt / eta)^n at t = n dt. At
    // t = 2 dt the first bar's step fails after its first evaluation, the
    // second's goes on, and the first is taken again: the second solver's
    // acceptance must leave the first bar's history where its own solver
    // accepted it. The bars are either two fields (T and P) on the same two
    // cells with values of their own, or one field on two cell groups of two
    // cells each writing the same values, or one field on two groups of
    // three cells that share the middle cell of five, where the first bar's
    // rejected evaluation writes the shared cell last: each solver accepts
    // there the values of its own converged step.
    const double E = 2.0, eta = 3.0, eps0 = 0.01, dt = 0.5, relax = 1.0 + E * dt / eta;
    enum Layout { OwnValues, SharedValues, Overlapping };
    for (Layout layout : {OwnValues, SharedValues, Overlapping}) {
        for (const auto& kinds : {std::pair<bool, bool>{false, false}, {true, true}, {false, true}, {true, false}}) {
            auto* mesh = new CellHistoryMesh(1, &_sim);
            std::unique_ptr<CellMaxwellPhysics> physics[2];
            // The nodes and cells of each bar.
            int firstNode[2] = {0, 0}, firstCell[2] = {0, 0}, cells = 2;
            if (layout == SharedValues) {
                // Cells 0, 1 and 3, 4 of five; cell 2 joins them in no group.
                makeBarMesh(5, 5.0, mesh);
                const int groups[2] = {mesh->addGroup("left", {0, 1}), mesh->addGroup("right", {3, 4})};
                for (int k = 0; k < 2; ++k) {
                    physics[k].reset(new CellMaxwellPhysics(&_sim, _mesh, "T", E, eta, "bar", groups[k]));
                    firstNode[k] = firstCell[k] = 3 * k;
                }
            } else if (layout == Overlapping) {
                // Cells 0 to 2 and 2 to 4 of five, each end of a bar at T = x eps0.
                makeBarMesh(5, 5.0, mesh);
                const int groups[2] = {mesh->addGroup("left", {0, 1, 2}), mesh->addGroup("right", {2, 3, 4})};
                for (int k = 0; k < 2; ++k) {
                    physics[k].reset(new CellMaxwellPhysics(&_sim, _mesh, "T", E, eta, "bar", groups[k]));
                    firstNode[k] = firstCell[k] = 2 * k;
                }
                physics[0]->failAt = _mesh->cell(2)->id();
                cells = 3;
            } else {
                makeBarMesh(2, 2.0, mesh);
                auto info = [] {
                    return new OvValueInfo("P", "P", Unit(), OV_VK_NODE_STATE_VARIABLE, OV_DIM_SCALAR, 1, 1);
                };
                _sim.modelData()->addStateVar(new OvStateVar(info()));
                _mesh->addNodeValueSet(info(), -1, -1);
                physics[0].reset(new CellMaxwellPhysics(&_sim, _mesh, "T", E, eta));
                physics[1].reset(new CellMaxwellPhysics(&_sim, _mesh, "P", E, eta));
            }
            Solver solvers[2];
            QList<OvpFemPhysics*> lists[2] = {{physics[0].get()}, {physics[1].get()}};
            _sim.setCurrentTime(0.0, false);
            for (int k = 0; k < 2; ++k) {
                const double start = layout == Overlapping ? firstNode[k] * eps0 : 0.0;
                physics[k]->fixed = {{firstNode[k], start}, {firstNode[k] + cells, start + cells * eps0}};
                const bool second = k == 0 ? kinds.first : kinds.second;
                solvers[k] = maxwellSolver(second, lists[k], QStringLiteral("fem%1").arg(k));
                ASSERT_TRUE(second ? solvers[k].second->init() : solvers[k].first->init());
            }
            static const char* const layouts[] = {"own values, ", "shared values, ", "overlapping groups, "};
            const std::string name = std::string(layouts[layout]) +
                                     (kinds.first ? "second" : "first") + "/" + (kinds.second ? "second" : "first");
            for (int n = 1; n <= 2; ++n) {
                _sim.setCurrentTime(n * dt, true);
                if (n == 2) {
                    physics[0]->failNext = true;
                    OvLogCapture quiet("plugin.FemRun");
                    ASSERT_FALSE(solvers[0].step(n)) << name;
                }
                for (int k : {1, 0}) {
                    ASSERT_TRUE(solvers[k].step(n)) << name << " solver " << k << " step " << n;
                    for (int cell = firstCell[k]; cell < firstCell[k] + cells; ++cell)
                        EXPECT_NEAR(physics[k]->stress(_mesh->cell(cell)), E * eps0 / std::pow(relax, n),
                                    1e-12 * E * eps0)
                            << name << " solver " << k << " step " << n << " cell " << cell;
                }
            }
            for (Solver& s : solvers) {
                s.first.reset();
                s.second.reset();
            }
            for (auto& p : physics)
                p.reset();
            clearModel();
        }
    }
}

}  // namespace
