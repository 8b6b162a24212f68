// The enriched solver on femRun's nonlinear test physics over an enriched
// mesh: a nonlinear step against the closed form of a heated bar whose
// conductivity grows with T, also across a state dump and through the Lua
// call efem.step, the processing phases' switches, the grouping of node
// values for the copier, and the renumbering after new dofs.

#include "process/EfemRun.h"
#include "solver/EfemSolver.h"

#include "OvpFemTestSupport.h"
#include "OvpNonlinearTestPhysics.h"
#include "assembly/OvpFemAssembler.h"

#include "testsupport/OvModelHarness.h"

#include "dump/OvStateDump.h"
#include "luakit/LuaEnv.h"
#include "luakit/LuaSimplePtrProxy.h"
#include "luakit/LuaTable.h"

#include "model/OvModelData.h"
#include "model/OvStateVar.h"
#include "model/OvValueAccessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include "OrvaTestPaths.h"

namespace {

// The test physics under another plugin type name.
class NamedPhysics : public OvpNonlinearTestPhysics
{
public:
    using OvpNonlinearTestPhysics::OvpNonlinearTestPhysics;
    const char* pluginType() const override { return type; }
    const char* type = "diffusion";
};

// A bar [0, 2] of n elements; lead puts the node x = -0.5 and its element
// first.
QByteArray barModel(int n, const QByteArray& stateVars, bool lead = false)
{
    QByteArray nodes = lead ? "{-0.5}," : "", cells, vars, names;
    for (int i = 0; i <= n; ++i)
        nodes += "{" + QByteArray::number(2.0 * i / n, 'g', 17) + "},";
    for (int i = 1; i <= n + (lead ? 1 : 0); ++i)
        cells += "{" + QByteArray::number(i) + "," + QByteArray::number(i + 1) + "},";
    for (const QByteArray& v : stateVars.split(',')) {
        vars += "StateVar{ id = '" + v + "' }\n";
        names += "'" + v + "',";
    }
    return OvModelHarness::withScript("Simulation{ name = 'bar', options = { maxThreads = 0 } }\n" + vars +
                                          "Mesh{ id = 'm', typeName = 'Efem.mesh', coordinateDim = 1,"
                                          " stateVars = {" + names + "}, nodeData = {" + nodes +
                                          "}, cellData = {{ cellType = 'bar2', cellList = {" + cells + "} }} }\n",
                                      "");
}

class EfemSolverModel : public ::testing::Test
{
protected:
    EfemSolverModel() : model(ORVA_PLUGIN_DIR) {}
    void SetUp() override { ASSERT_TRUE(model.loadModel(barModel(n, "T"))) << model.log(); }
    OvElementMesh* mesh() const { return static_cast<OvElementMesh*>(model.mesh("m")); }
    std::unique_ptr<NamedPhysics> physics(double beta)
    {
        const int base = model.data()->modelData()->stateVars().value("T")->baseDof();
        auto p = std::make_unique<NamedPhysics>(model.data(), "heat", mesh(), base,
                                                OvpNonlinearTestPhysics::Conductivity, k0, beta, s);
        p->fixed = {{0, 0.0}, {n, 0.0}};
        return p;
    }
    std::unique_ptr<EfemSolver> solver(OvpFemPhysics* p, const EfemSolverOptions& efem)
    {
        OvpFemSolverOptions o;
        o.numThreads = 0;
        o.tolerance = {1e-12};
        o.iterationsMax = 30;
        // Load control, the whole load in two steps.
        o.incrementsStrategy = o.iterationsStrategy = 0;
        o.loadPredictorIncrement = o.loadMaxIncrement = 0.5;
        list = {p};
        return std::make_unique<EfemSolver>(mesh(), model.data(), list, &numSolver, o, efem, solverLogger());
    }
    double nodeT(int node) const
    {
        std::unique_ptr<OvValueAccessor> a(mesh()->nodeValueAccessor("T", Unit(), solverLogger()));
        return *a->value(node);
    }

    static constexpr int n = 4;
    static constexpr double k0 = 1.5, s = 3.0;
    OvModelHarness model;
    DenseTestSolver numSolver{model.data()};
    QList<OvpFemPhysics*> list;
};

TEST_F(EfemSolverModel, NonlinearStepMeetsTheKirchhoffClosedForm)
{
    // k = k0 (1 + beta T): theta = T + beta T^2 / 2 solves k0 theta'' = -s,
    // theta = s x (2 - x) / (2 k0), and the elements' midpoint flux is exact
    // in theta, so the nodes carry T = (sqrt(1 + 2 beta theta) - 1) / beta.
    const double beta = 0.5;
    auto p = physics(beta);
    EfemSolverOptions off;
    off.noPreProcessing = off.noPostProcessing = true;
    auto solver = this->solver(p.get(), off);
    ASSERT_TRUE(solver->pre());
    ASSERT_TRUE(solver->init()) << model.log();
    double load = 0.0;
    for (int step = 1; step <= 2; ++step) {
        bool converged = false;
        ASSERT_TRUE(solver->runStep(step, &load, &converged, nullptr, nullptr, false)) << model.log();
        EXPECT_TRUE(converged);
        EXPECT_TRUE(solver->pos());
    }
    EXPECT_NEAR(load, 1.0, 1e-12);
    EXPECT_FALSE(model.logged("  *** EFEM")) << model.log();
    for (int i = 0; i <= n; ++i) {
        const double x = 2.0 * i / n, theta = s * x * (2.0 - x) / (2.0 * k0);
        EXPECT_NEAR(nodeT(i), (std::sqrt(1.0 + 2.0 * beta * theta) - 1.0) / beta, 1e-9) << i;
    }
}

// A static nonlinear (type 1) solver restored from a dump of its first load
// step goes on as if the second step had not run.
TEST_F(EfemSolverModel, DumpRoundTripOfAStaticNonlinearStep)
{
    const double beta = 0.5;
    auto p = physics(beta);
    EfemSolverOptions off;
    off.noPreProcessing = off.noPostProcessing = true;
    auto solver = this->solver(p.get(), off);
    ASSERT_EQ(solver->options().solverType, 1);
    ASSERT_TRUE(solver->pre());
    ASSERT_TRUE(solver->init()) << model.log();
    // Kirchhoff's closed form at load factor lambda.
    const auto expectLoad = [&](double lambda) {
        for (int i = 0; i <= n; ++i) {
            const double x = 2.0 * i / n, theta = lambda * s * x * (2.0 - x) / (2.0 * k0);
            EXPECT_NEAR(nodeT(i), (std::sqrt(1.0 + 2.0 * beta * theta) - 1.0) / beta, 1e-9) << lambda << " " << i;
        }
    };
    double load = 0.0;
    bool converged = false, posted = false;
    ASSERT_TRUE(solver->stepAndPos(1.0, &load, &converged, nullptr, nullptr, false, &posted)) << model.log();
    ASSERT_TRUE(converged && posted);
    expectLoad(0.5);
    OvStateDump dump(model.data());
    dump.setMode(OvDumpMemory);
    ASSERT_GE(dump.addGroupItem(solver.get(), -1), 0);
    ASSERT_TRUE(dump.init() && dump.save()) << model.log();
    ASSERT_TRUE(solver->stepAndPos(2.0, &load, &converged, nullptr, nullptr, false, &posted));
    expectLoad(1.0);
    ASSERT_TRUE(dump.load()) << model.log();
    EXPECT_NEAR(solver->load(), 0.5, 1e-12);
    expectLoad(0.5);
    ASSERT_TRUE(solver->stepAndPos(2.0, &load, &converged, nullptr, nullptr, false, &posted));
    EXPECT_TRUE(converged);
    EXPECT_NEAR(load, 1.0, 1e-12);
    expectLoad(1.0);
}

TEST_F(EfemSolverModel, PreProcessingWithoutFracturesSucceeds)
{
    auto p = physics(0.0);
    auto solver = this->solver(p.get(), EfemSolverOptions());
    // Without fractures the pre-processing has nothing to do.
    EXPECT_TRUE(solver->pre()) << model.log();
    EXPECT_TRUE(solver->preGeomEnrich()) << model.log();
}

TEST_F(EfemSolverModel, PostProcessingWithoutFracturesKeepsTheNumbering)
{
    auto p = physics(0.0);
    EfemSolverOptions options;
    options.noPreProcessing = true;
    auto solver = this->solver(p.get(), options);
    ASSERT_TRUE(solver->init()) << model.log();
    double load = 0.0;
    bool converged = false, posted = false;
    ASSERT_TRUE(solver->stepAndPos(1.0, &load, &converged, nullptr, nullptr, false, &posted)) << model.log();
    EXPECT_TRUE(converged);
    EXPECT_TRUE(posted) << model.log();
    EXPECT_TRUE(model.logged("  *** EFEM POS updateGeomEnrich")) << model.log();
    EXPECT_FALSE(model.logged("Error in Pos")) << model.log();
}

TEST_F(EfemSolverModel, NodeValuesGroupByEnrichmentName)
{
    OvModelHarness hm(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(hm.loadModel(barModel(1, "T,u,a1,P,Pa1,Pf,a2,Pa2"))) << hm.log();
    auto* m = static_cast<OvElementMesh*>(hm.mesh("m"));
    const int base = hm.data()->modelData()->stateVars().value("T")->baseDof();
    const auto ids = [&](const QList<EfemSolverAccessorGroup>& groups) {
        QStringList out;
        for (const EfemSolverAccessorGroup& g : groups) {
            QString text = g.main ? g.main->info()->id() : QStringLiteral("-");
            for (const OvValueAccessor* a : g.enriched)
                text += QLatin1Char(' ') + a->info()->id();
            out << text;
            delete g.main;
            qDeleteAll(g.enriched);
        }
        return out;
    };
    DenseTestSolver ns(hm.data());
    for (const char* type : {"HydroMechanic", "HydroMechanic3D"}) {
        NamedPhysics p(hm.data(), "hm", m, base, OvpNonlinearTestPhysics::Conductivity, 1.0, 0.0, 0.0);
        p.type = type;
        EfemSolver solver(m, hm.data(), {&p}, &ns, OvpFemSolverOptions(), EfemSolverOptions(), solverLogger());
        EXPECT_EQ(ids(solver.dofAccessorGroups()), QStringList({"u a1 a2", "P Pa1 Pa2"})) << type;
    }
    NamedPhysics p(hm.data(), "d", m, base, OvpNonlinearTestPhysics::Conductivity, 1.0, 0.0, 0.0);
    EfemSolver solver(m, hm.data(), {&p}, &ns, OvpFemSolverOptions(), EfemSolverOptions(), solverLogger());
    EXPECT_EQ(ids(solver.dofAccessorGroups()), QStringList({"T u a1 P Pa1 Pf a2 Pa2"}));
}

// A solver whose steps and post-processing are scripted.
class ScriptedSolver : public EfemSolver
{
public:
    using EfemSolver::EfemSolver;
    bool runStep(double, double* value, bool* converged, double*, int*, bool) override
    {
        if (writes)
            *converged = reports;
        *value = 0.25;
        return succeeds;
    }
    bool pos() override
    {
        ++posCalls;
        return posSucceeds;
    }
    bool succeeds = true, writes = false, reports = false, posSucceeds = true;
    int posCalls = 0;
};

TEST_F(EfemSolverModel, StepRunsPosOnlyAfterAConvergedStep)
{
    auto p = physics(0.0);
    list = {p.get()};
    const auto scripted = [&](int type) {
        OvpFemSolverOptions o;
        o.solverType = type;
        return std::make_unique<ScriptedSolver>(mesh(), model.data(), list, &numSolver, o, EfemSolverOptions(),
                                                solverLogger());
    };
    double value = -1.0, error = -1.0;
    bool converged = true, posted = false;
    int iterations = -1;
    // Types 2, 5, 6 and 7 leave the flag unwritten: success is convergence.
    for (int type : {2, 5, 6, 7}) {
        auto solver = scripted(type);
        ASSERT_TRUE(solver->stepAndPos(1.0, &value, &converged, &error, &iterations, true, &posted));
        EXPECT_TRUE(converged) << type;
        EXPECT_TRUE(posted) << type;
        EXPECT_EQ(solver->posCalls, 1) << type;
        EXPECT_NEAR(value, 0.25, 2.5e-13);
        EXPECT_EQ(error, 0.0);
        EXPECT_EQ(iterations, 1);
    }
    // An unconverged type-1 step keeps its state: no post-processing.
    auto solver = scripted(1);
    solver->writes = true;
    converged = true;
    ASSERT_TRUE(solver->stepAndPos(1.0, &value, &converged, nullptr, nullptr, false, &posted));
    EXPECT_FALSE(converged);
    EXPECT_TRUE(posted);
    EXPECT_EQ(solver->posCalls, 0);
    // A type-1 step that leaves the flag alone counts as unconverged.
    solver->writes = false;
    converged = true;
    ASSERT_TRUE(solver->stepAndPos(1.0, &value, &converged, nullptr, nullptr, false, &posted));
    EXPECT_FALSE(converged);
    EXPECT_EQ(solver->posCalls, 0);
    // A converged step whose post-processing fails says so.
    solver->writes = solver->reports = true;
    solver->posSucceeds = false;
    ASSERT_TRUE(solver->stepAndPos(1.0, &value, &converged, nullptr, nullptr, false, &posted));
    EXPECT_TRUE(converged);
    EXPECT_FALSE(posted);
    EXPECT_EQ(solver->posCalls, 1);
    // A failed step of any type does not post-process.
    auto failing = scripted(7);
    failing->succeeds = false;
    EXPECT_FALSE(failing->stepAndPos(1.0, &value, &converged, nullptr, nullptr, false, &posted));
    EXPECT_FALSE(converged);
    EXPECT_EQ(failing->posCalls, 0);
}

// efem.step on an enriched solver handle: the step value alone, or with
// details the value, the error, 1 or 0 for convergence and the iterations.
TEST_F(EfemSolverModel, LuaStepGivesOneOrFourNumbers)
{
    auto p = physics(0.5);
    EfemSolverOptions off;
    off.noPreProcessing = off.noPostProcessing = true;
    std::unique_ptr<EfemSolver> converging = solver(p.get(), off);
    ASSERT_TRUE(converging->init()) << model.log();
    // A type-1 step that ends unconverged without failing.
    auto stalling = std::make_unique<ScriptedSolver>(mesh(), model.data(), list, &numSolver, converging->options(), off,
                                                     solverLogger());
    stalling->writes = true;
    EfemRun efem(model.data(), QStringLiteral("efem"), QString(), solverLogger());
    AutoLuaEnv env;
    LuaTable table(&env);
    efem.loadFunctions(table);
    lua_setglobal(env.state(), "efem");
    // The handles own their solvers, as efem.init's do.
    const auto handle = [&](const char* name, EfemSolver* solver) {
        LuaProxy::pushObject(env.state(), new LuaSimpleTypedPtrProxy<EfemSolver, EfemSolverHandleType>(solver));
        lua_setglobal(env.state(), name);
    };
    handle("s", converging.release());
    handle("stalling", stalling.release());
    QString error;
    ASSERT_TRUE(env.runScriptStr(QStringLiteral("assert(select('#', efem.step(s, 1)) == 1)\n"
                                                "local a, b, c, d = efem.step(s, 2, true)\n"
                                                "local e, f, g, h = efem.step(stalling, 1, true)\n"
                                                "values = {a, b, c, d, e, f, g, h}\n"),
                                 QString(), error))
        << error.toStdString() << model.log();
    lua_getglobal(env.state(), "values");
    std::vector<double> values;
    for (int k = 1; k <= 8; ++k) {
        lua_rawgeti(env.state(), -1, k);
        values.push_back(lua_tonumber(env.state(), -1));
        lua_pop(env.state(), 1);
    }
    // Load control in two halves; the static solver reports no error and one
    // iteration, as fem.step does.
    EXPECT_EQ(values, std::vector<double>({1.0, 0.0, 1.0, 1.0, 0.25, 0.0, 0.0, 1.0}));
}

// The renumbering step of pos on its own, with every carried vector filled
// with known entries.
class RemappingSolver : public EfemSolver
{
public:
    using EfemSolver::EfemSolver;
    using EfemSolver::remapVectors;
    QList<arma::Col<double>*> vectors()
    {
        return {&_rate, &_previousRate, &_stepIncrement, &_newRate, &_stepStartState, &_referenceDisplacement,
                &_iterationIncrement, &_tangentDisplacement, &_residualDisplacement, &_previousResidual,
                &_stepForce, &_geostaticForce};
    }
    const arma::Col<double>& residual() const { return _r; }
};

// The bar's leading element joins after a converged step, as a fracture
// that reaches new elements adds dofs: the update 0x8003 renumbers (node 0
// comes first, every other equation moves on by one), each of the twelve
// vectors keeps its entries at their new equations and gets 0 at the new
// one, x is read back from the state and r emptied.
TEST(EfemSolverRemap, NewDofsKeepEveryVectorAtItsNewEquations)
{
    OvModelHarness model(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(model.loadModel(barModel(4, "T", true))) << model.log();
    auto* mesh = static_cast<OvElementMesh*>(model.mesh("m"));
    mesh->cell(0)->setActive(false);
    const int base = model.data()->modelData()->stateVars().value("T")->baseDof();
    NamedPhysics p(model.data(), "heat", mesh, base, OvpNonlinearTestPhysics::Conductivity, 1.5, 0.5, 3.0);
    p.fixed = {{1, 0.0}, {5, 0.0}};
    DenseTestSolver numSolver(model.data());
    OvpFemSolverOptions o;
    o.numThreads = 0;
    o.tolerance = {1e-12};
    o.incrementsStrategy = o.iterationsStrategy = 0;
    o.loadPredictorIncrement = 1.0;
    EfemSolverOptions off;
    off.noPreProcessing = off.noPostProcessing = true;
    RemappingSolver solver(mesh, model.data(), {&p}, &numSolver, o, off, solverLogger());
    // A rebuilt numbering: the test physics report no changed elements.
    solver.enableFastUpdate(false);
    ASSERT_TRUE(solver.init()) << model.log();
    double load = 0.0;
    bool converged = false;
    ASSERT_TRUE(solver.runStep(1.0, &load, &converged, nullptr, nullptr, false)) << model.log();
    ASSERT_TRUE(converged);
    const OvpFemAssembler* a = solver.assembler();
    const int before = a->numDof();
    std::vector<int> oldEquation(1, -1);
    for (int node = 1; node < 6; ++node)
        oldEquation.push_back(a->nodeIndex(node));
    // Vector k holds 100 (k + 1) + its old equation.
    const QList<arma::Col<double>*> vectors = solver.vectors();
    for (int k = 0; k < vectors.size(); ++k)
        *vectors[k] = arma::regspace(0, before - 1) + 100.0 * (k + 1);

    mesh->cell(0)->setActive(true);
    ASSERT_TRUE(solver.remapVectors()) << model.log();
    ASSERT_EQ(a->numDof(), before + 1);
    const int added = a->nodeIndex(0);
    ASSERT_EQ(added, 0);
    ASSERT_EQ(oldEquation[1], 0);
    ASSERT_EQ(a->nodeIndex(1), 1);
    std::unique_ptr<OvValueAccessor> t(mesh->nodeValueAccessor("T", Unit(), solverLogger()));
    for (int k = 0; k < vectors.size(); ++k) {
        const arma::Col<double>& v = *vectors[k];
        ASSERT_EQ(int(v.n_elem), before + 1) << k;
        for (int node = 1; node < 6; ++node)
            EXPECT_EQ(v[arma::uword(a->nodeIndex(node))], 100.0 * (k + 1) + oldEquation[node]) << k << " " << node;
        EXPECT_EQ(v[arma::uword(added)], 0.0) << k;
    }
    for (int node = 0; node < 6; ++node)
        EXPECT_EQ(solver.solution()[arma::uword(a->nodeIndex(node))], *t->value(node)) << node;
    EXPECT_TRUE(solver.residual().is_empty());
}

// An update that fails ends pos with its own text; the vectors stay.
TEST(EfemSolverRemap, AFailedUpdateSaysSo)
{
    OvModelHarness model(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(model.loadModel(barModel(2, "T"))) << model.log();
    auto* mesh = static_cast<OvElementMesh*>(model.mesh("m"));
    DenseTestSolver numSolver(model.data());
    // Never initialised: the assembler refuses to update.
    RemappingSolver solver(mesh, model.data(), {}, &numSolver, OvpFemSolverOptions(), EfemSolverOptions(),
                           solverLogger());
    EXPECT_FALSE(solver.remapVectors());
    EXPECT_TRUE(model.logged("Error in Pos Updating assembler")) << model.log();
}

}  // namespace
