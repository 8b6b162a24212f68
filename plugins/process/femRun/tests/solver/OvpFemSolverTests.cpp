// The assembler and the linear static solver against closed forms: a 1-D
// bar with a source, linear patches, prescribed fluxes; both fixed dof modes,
// sequential and threaded assembly.

#include "OvLogCapture.h"
#include "OvpFemTestSupport.h"

#include "assembly/OvpFemAssembler.h"
#include "assembly/OvpFemAssemblerCombiner.h"
#include "assembly/OvpFemElementColoring.h"
#include "assembly/OvpFemLocker.h"
#include "dump/OvStateDump.h"
#include "log/OvLogCategory.h"
#include "model/OvModelData.h"
#include "model/OvNumSolver.h"
#include "model/OvSimulationData.h"
#include "model/OvStateVar.h"
#include "model/OvValueInfo.h"
#include "results/OvResultsData.h"

#include "luakit/LuaEnv.h"
#include "solver/OvpFemSolver.h"
#include "process/OvpFemRun.h"
#include "luakit/LuaProxy.h"
#include "luakit/LuaSimplePtrProxy.h"
#include "luakit/LuaTable.h"
#include "model/OvPhysics.h"
#include "model/OvSolutionData.h"

#include <QPointer>
#include <QSet>
#include "thread/OvThreadManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>


namespace {

// A physics that is not an OvpFemPhysics. registerBarModel() puts it into the solution data under
// the name "plain", so that a test can name a physics that exists but is of the wrong kind for the
// fem functions.
class PlainPhysics : public OvPhysics
{
public:
    explicit PlainPhysics(OvSimulationData* sim) : OvPhysics(sim, "plain", QString(), solverLogger()) {}
    const char* pluginName() const override { return "Plain"; }
    const char* pluginType() const override { return "plain"; }
    bool loadPrivateData(LuaTable&) override { return true; }
};

// QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both have
// static storage instead of being temporaries of the constructor call.
int argc = 1;
char arg0[] = "femRun_solver_tests";
char* argv[] = {arg0, nullptr};

// Builds small problems directly in C++, without a model file. The order of calls matters: a mesh
// maker creates the mesh and T, newPhysics() looks up the dof of T and fills _list, and
// newSolver() builds a solver from both. init() and run() then write the solution into the mesh,
// where nodeT() reads it. The dense solver _numSolver keeps the last matrix, right-hand side and
// solution, so tests can also look at the system itself.
class FemSolverTest : public ::testing::Test
{
protected:
    FemSolverTest() : _app(argc, argv), _sim(nullptr, nullptr, _constants, _options)
    {
        // The threaded tests ask for up to 15 workers, so the limit is set before the simulation
        // is initialised.
        _options.insert(QStringLiteral("maxThreads"), 15);
        _sim.init();
    }
    ~FemSolverTest() override
    {
        // The physics was built on the simulation and goes first, while the simulation is
        // complete. The thread manager is then deleted by hand.
        _physics.reset();
        delete _sim.threadManager();
    }

    void makeMesh(int dim)
    {
        // _mesh is a plain pointer that the next call overwrites. A test that builds several
        // meshes drops the solver and the physics first and clears the model data before it comes
        // back here.
        _mesh = new SimMesh(dim, &_sim);
        ASSERT_TRUE(_sim.modelData()->addMesh(_mesh));
    }
    // A state variable needs two registrations: the one in the model data gives it its dofs, and
    // the one in the mesh gives it storage at the nodes, which the accessors read and write.
    void addStateVar(const QString& id, int dim = 1)
    {
        const OvDimType type = dim == 1 ? OV_DIM_SCALAR : OV_DIM_VECTOR;
        ASSERT_TRUE(_sim.modelData()->addStateVar(
            new OvStateVar(new OvValueInfo(id, id, Unit(), OV_VK_NODE_STATE_VARIABLE, type, dim, 1))));
        ASSERT_TRUE(_mesh->addNodeValueSet(new OvValueInfo(id, id, Unit(), OV_VK_NODE_STATE_VARIABLE, type, dim, 1),
                                           -1, -1));
    }
    // n bar2 elements over [0, L].
    void makeBar(int n, double L)
    {
        makeMesh(1);
        // n elements have n + 1 nodes. The tests compute x with the same expression L * i / n, so
        // their closed forms use the very coordinates of the nodes.
        for (int i = 0; i <= n; ++i)
            _mesh->addNode(L * i / n, 0.0);
        for (int i = 0; i < n; ++i)
            _mesh->addCell(OV_BAR2, {i, i + 1});
        addStateVar("T");
    }
    // An nx x ny grid of quad4 cells over the unit square.
    void makeGrid(int nx, int ny)
    {
        makeMesh(2);
        // The shift in x is 0, 0.01 or 0.02, depending on i * j modulo 3: node (1, 2) moves by
        // 0.02 and the bottom row stays in place. The cells thus differ in shape and their
        // matrices in value.
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                _mesh->addNode(double(i) / nx + 0.01 * (i * j % 3), double(j) / ny);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                // a is the lower left corner and a row holds nx + 1 nodes, so the corner above it
                // is a + nx + 1. With nx = 16 the first cell is {0, 1, 18, 17}, counter-clockwise.
                const int a = j * (nx + 1) + i;
                _mesh->addCell(OV_QUAD4, {a, a + 1, a + nx + 2, a + nx + 1});
            }
        addStateVar("T");
    }
    // A 3 x 3 node patch of quad4 cells, or each quad split into two tri3,
    // with the middle node moved off the grid.
    void makePatch(bool triangles)
    {
        makeMesh(2);
        // Node 4 is the one interior node and moves from (1, 1) to (1.23, 0.83). The other eight
        // lie on the rim, where a test can prescribe them.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                _mesh->addNode(i + (i == 1 && j == 1 ? 0.23 : 0.0), j + (i == 1 && j == 1 ? -0.17 : 0.0));
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                // Rows are three nodes wide, so c = a + 4 is the upper right corner and d = a + 3
                // the upper left. The first quad is {0, 1, 4, 3}; split along the diagonal a-c it
                // gives the triangles {0, 1, 4} and {0, 4, 3}.
                const int a = j * 3 + i, b = a + 1, c = a + 4, d = a + 3;
                if (triangles) {
                    _mesh->addCell(OV_TRI3, {a, b, c});
                    _mesh->addCell(OV_TRI3, {a, c, d});
                } else {
                    _mesh->addCell(OV_QUAD4, {a, b, c, d});
                }
            }
        addStateVar("T");
    }
    OvpDiffusionTestPhysics* newPhysics(double k, double s)
    {
        // T has to exist by now, since the lookup result is used without a check. The mesh makers
        // for bars, grids and patches add it themselves.
        const int base = _sim.modelData()->stateVars().value("T")->baseDof();
        // The fixture keeps ownership and the returned pointer is for setting up conditions. The
        // previous physics is destroyed here, so solvers that use it have to be gone.
        _physics.reset(new OvpDiffusionTestPhysics(&_sim, "heat", _mesh, base, k, s));
        _list = {_physics.get()};
        return _physics.get();
    }
    std::unique_ptr<OvpFemSolver> newSolver(int dofMode, int numThreads = 0,
                                            OvpFemSolverOptions o = OvpFemSolverOptions())
    {
        // The two arguments override whatever the options object says about them. The solver comes
        // back uninitialised: a test calls init() itself, so that it can check the outcome.
        o.assemblerDofMode = dofMode;
        o.numThreads = numThreads;
        return std::unique_ptr<OvpFemSolver>(new OvpFemSolver(_mesh, &_sim, _list, &_numSolver, o, solverLogger()));
    }
    // A bar with physics "heat", the dense solver "dense" and a plain
    // (non-FEM) physics "plain" in the solution data, and the fem table
    // of the process as the global fem of env.
    void registerBarModel(OvpFemRun& fem, AutoLuaEnv& env)
    {
        makeBar(2, 1.0);
        newPhysics(1.0, 1.0)->fixed = {{0, 0.0}};
        // release() hands the physics over to the solution data and leaves _physics null, so a
        // test that calls this function must not use _physics afterwards.
        _sim.solutionData()->addPhysics(_physics.release());
        _sim.solutionData()->addPhysics(new PlainPhysics(&_sim));
        _sim.solutionData()->addNumSolver(new DenseTestSolver(&_sim));
        // lua_setglobal takes the value on top of the stack, so the new table has to be there
        // still once loadFunctions() has filled it.
        LuaTable table(&env);
        fem.loadFunctions(table);
        lua_setglobal(env.state(), "fem");
    }
    // The colours of the physics' elements under a new solver, checked by
    // their definition: every element in one colour, and no two elements of
    // a colour on one node (the diffusion physics has a dof on every node, so
    // elements that share a node share an equation). Gives their number.
    int colours()
    {
        auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode);
        EXPECT_TRUE(solver->init());
        OvpFemElementColoring coloring;
        // The colouring is built for the physics with index 0, the only one in _list, over the
        // mesh groups of that physics.
        EXPECT_TRUE(coloring.build(*solver->assembler(), 0, _physics->meshGroupSet()));
        // Collects the elements over all colours, while nodes below starts empty for each colour.
        // An element may occur once in total, a node once per colour.
        QSet<int> coloured;
        for (int k = 0; k < coloring.numColors(); ++k) {
            const OvpFemElementColoring::Color color = coloring.color(k);
            QSet<int> nodes;
            for (int e = 0; e < color.numCells(); ++e) {
                const OvCell* cell = color.cell(e);
                EXPECT_FALSE(coloured.contains(cell->id())) << "element " << cell->id() << " coloured twice";
                coloured.insert(cell->id());
                for (int i = 0; i < cell->numNodes(); ++i) {
                    EXPECT_FALSE(nodes.contains(cell->nodeIndex(i)))
                        << "colour " << k << ": node " << cell->nodeIndex(i) << " in two of its elements";
                    nodes.insert(cell->nodeIndex(i));
                }
            }
        }
        // No element was counted twice, so equal numbers mean that none was left out.
        EXPECT_EQ(coloured.size(), _mesh->numCells());
        return coloring.numColors();
    }
    double nodeT(int node)
    {
        std::unique_ptr<OvValueAccessor> acc(_mesh->nodeValueAccessor("T", Unit(), solverLogger()));
        return *acc->value(node);
    }

    // Members are constructed from top to bottom and destroyed in reverse. The application comes
    // first and goes last, the maps precede the simulation that takes them, and _numSolver follows
    // the simulation it points to.
    QCoreApplication _app;
    QVariantMap _constants;
    QVariantMap _options;
    OvSimulationData _sim;
    OvTestMesh* _mesh = nullptr;
    DenseTestSolver _numSolver{&_sim};
    std::unique_ptr<OvpDiffusionTestPhysics> _physics;
    // Holds plain pointers; the owner is _physics or the test itself.
    QList<OvpFemPhysics*> _list;
};

// The two modes treat prescribed nodes differently: one keeps them as equations, the other takes
// them out of the system. The solution has to be the same, x (2 - x) with these numbers, exact at
// the nodes for linear elements.
TEST_F(FemSolverTest, BarWithSourceMatchesClosedFormInBothDofModes)
{
    const int n = 8;
    const double L = 2.0, k = 1.5, s = 3.0;
    makeBar(n, L);
    OvpDiffusionTestPhysics* p = newPhysics(k, s);
    p->fixed = {{0, 0.0}, {n, 0.0}};
    for (int mode : {OvpFemSolverOptions::AddFixedDofsMode, OvpFemSolverOptions::RemoveFixedDofsMode}) {
        // The solver lives for one pass of the loop, so the result attributes it registers are
        // free again for the next.
        auto solver = newSolver(mode);
        ASSERT_TRUE(solver->init());
        ASSERT_TRUE(solver->run());
        for (int i = 0; i <= n; ++i) {
            const double x = L * i / n, exact = s * x * (L - x) / (2 * k);
            EXPECT_NEAR(nodeT(i), exact, 1e-12 * std::max(1.0, std::abs(exact))) << "mode " << mode << " node " << i;
        }
    }
}

// With q = 2 and k = 4 the field is 1 + 0.5 x and ends at 1.5. The prescribed value is not zero,
// so a mode that removes the fixed dof has to carry its share over to the right-hand side; without
// that the whole line would start from 0.
TEST_F(FemSolverTest, PrescribedValuesAndFluxesInBothDofModes)
{
    // T(0) = 1, flux q into x = L, no source: T = 1 + q x / k.
    const int n = 5;
    const double L = 1.0, k = 4.0, q = 2.0;
    makeBar(n, L);
    OvpDiffusionTestPhysics* p = newPhysics(k, 0.0);
    p->fixed = {{0, 1.0}};
    p->forces = {{n, q}};
    for (int mode : {OvpFemSolverOptions::AddFixedDofsMode, OvpFemSolverOptions::RemoveFixedDofsMode}) {
        auto solver = newSolver(mode);
        ASSERT_TRUE(solver->init());
        ASSERT_TRUE(solver->run());
        for (int i = 0; i <= n; ++i)
            EXPECT_NEAR(nodeT(i), 1.0 + q * (L * i / n) / k, 1e-12) << "mode " << mode << " node " << i;
    }
}

// Prescribed forces join an assembly only with the external force vector,
// and on one system vector with the combiner's weight.
class ForceCombiningSolver : public OvpFemSolver, public OvpFemAssemblerVectorCombiner
{
public:
    using OvpFemSolver::OvpFemSolver;
    // Halves the force, so a force of 3 would show up as 1.5 wherever this combiner is applied.
    double localVectorsToGlobalVector(const double* values, int) const override
    {
        return 0.5 * values[OVP_FEM_FORCE_VECTOR];
    }
    // The system vector after one assembly, then the prescribed forces added
    // once more with the force type on or off.
    arma::Col<double> assembled(bool forcesOn)
    {
        // Assembles once, so that the sets and the numbering are in use, and then clears the
        // vector: what is found in it at the end comes from addFixedForces() alone.
        EXPECT_EQ(prepareMatrices(true), OvpFemPhysics::FemOk);
        systemVector()->zeros();
        vectorSet().setTypeEnabled(OVP_FEM_FORCE_VECTOR, forcesOn);
        EXPECT_TRUE(addFixedForces());
        // The force type is enabled again before returning, as the next call assembles with the
        // same set. The vector is returned as a copy.
        vectorSet().setTypeEnabled(OVP_FEM_FORCE_VECTOR, true);
        return *systemVector();
    }
    void combineWithThis() { setVectorCombinerObject(this); }
};

TEST_F(FemSolverTest, PrescribedForcesFollowTheForceVectorAndItsCombiner)
{
    makeBar(2, 1.0);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 0.0);
    p->forces = {{2, 3.0}};
    OvpFemSolverOptions o;
    o.assemblerDofMode = OvpFemSolverOptions::RemoveFixedDofsMode;
    ForceCombiningSolver solver(_mesh, &_sim, _list, &_numSolver, o, solverLogger());
    ASSERT_TRUE(solver.init());
    // The number of the equation for dof 0 of node 2. Negative numbers mean that there is no free
    // equation, so this is checked before it is used as an index.
    const int e = solver.assembler()->dofIndex(2, 0);
    ASSERT_GE(e, 0);
    // With the force type on, the prescribed 3 arrives in full; with it off, the cleared vector
    // stays 0 exactly.
    EXPECT_NEAR(solver.assembled(true)(e), 3.0, 3e-12);
    EXPECT_DOUBLE_EQ(solver.assembled(false)(e), 0.0);
    // Matching vectors keep the force unweighted even with a combiner set.
    solver.combineWithThis();
    EXPECT_NEAR(solver.assembled(true)(e), 3.0, 3e-12);
}

TEST_F(FemSolverTest, LinearFieldIsExactOnDistortedPatches)
{
    for (bool triangles : {true, false}) {
        makePatch(triangles);
        OvpDiffusionTestPhysics* p = newPhysics(1.0, 0.0);
        auto exact = [](double x, double y) { return 1.0 + 2.0 * x + 3.0 * y; };
        // The coordinates repeat those of makePatch(), including the moved node at index 4, so a
        // change there has to be made here too.
        const double xs[] = {0, 1, 2, 0, 1.23, 2, 0, 1, 2}, ys[] = {0, 0, 0, 1, 0.83, 1, 2, 2, 2};
        for (int i = 0; i < 9; ++i)
            if (i != 4)
                p->fixed.append({i, exact(xs[i], ys[i])});
        for (int mode : {OvpFemSolverOptions::AddFixedDofsMode, OvpFemSolverOptions::RemoveFixedDofsMode}) {
            auto solver = newSolver(mode);
            ASSERT_TRUE(solver->init());
            ASSERT_TRUE(solver->run());
            EXPECT_NEAR(nodeT(4), exact(1.23, 0.83), 1e-12) << (triangles ? "tri3" : "quad4") << " mode " << mode;
        }
        // The physics refers to the mesh, so it goes before the model data that holds the mesh is
        // cleared for the next pass.
        _physics.reset();
        _sim.modelData()->clear();
    }
}

TEST_F(FemSolverTest, LinearFieldIsExactOnADistortedHexBlock)
{
    makeMesh(3);
    addHexBlock(_mesh, 2, 2, 2);
    // Of the 3 x 3 x 3 nodes the middle one has the index 1 + 3 + 9 = 13. It is the only one
    // inside the block and gets moved off the regular position (1, 1, 1).
    const int centre = 13;
    _mesh->setCoord(centre, 0, 1.2);
    _mesh->setCoord(centre, 1, 0.9);
    _mesh->setCoord(centre, 2, 1.1);
    addStateVar("T");
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 0.0);
    auto exact = [](double x, double y, double z) { return 1.0 + 2.0 * x + 3.0 * y + 4.0 * z; };
    // n counts along with the nodes, x running fastest and z slowest, which has to match the
    // numbering of addHexBlock().
    for (int k = 0, n = 0; k <= 2; ++k)
        for (int j = 0; j <= 2; ++j)
            for (int i = 0; i <= 2; ++i, ++n)
                if (n != centre)
                    p->fixed.append({n, exact(i, j, k)});
    for (int mode : {OvpFemSolverOptions::AddFixedDofsMode, OvpFemSolverOptions::RemoveFixedDofsMode}) {
        auto solver = newSolver(mode);
        ASSERT_TRUE(solver->init());
        ASSERT_TRUE(solver->run());
        // The expected value is 1 + 2.4 + 2.7 + 4.4 = 10.5.
        EXPECT_NEAR(nodeT(centre), exact(1.2, 0.9, 1.1), 1e-12) << "mode " << mode;
    }
}

// Shows who assembles and who reuses. The first run assembles, the residual assembles again, and
// the run after it solves the system that the residual left behind, so the number of assemblies
// stays at 2 while the number of runs goes on to 2.
TEST_F(FemSolverTest, ResidualCountsAndSolveWithoutAssembly)
{
    makeBar(4, 1.0);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 1.0);
    p->fixed = {{0, 0.0}, {4, 0.0}};
    auto solver = newSolver(OvpFemSolverOptions::AutomaticDofMode);
    ASSERT_TRUE(solver->init());
    // The linear solver takes fixed dofs out of the system.
    EXPECT_EQ(solver->options().assemblerDofMode, OvpFemSolverOptions::RemoveFixedDofsMode);
    // Five nodes less the two fixed ends.
    EXPECT_EQ(solver->assembler()->numDof(), 3);
    ASSERT_TRUE(solver->run());
    EXPECT_EQ(solver->assemblyCount(), 1u);
    EXPECT_EQ(solver->runCount(), 1u);
    // No result can be -1, so a value that is not written would be noticed.
    double norm = -1, largest = -1, mean = -1;
    ASSERT_TRUE(solver->calcLinearResidual(&norm, &largest, &mean));
    EXPECT_NEAR(norm, 0.0, 1e-12);
    EXPECT_EQ(solver->assemblyCount(), 2u);
    ASSERT_TRUE(solver->run());
    EXPECT_EQ(solver->assemblyCount(), 2u);
    EXPECT_EQ(solver->runCount(), 2u);
}

// Before the solve x is 0, so r = -F: on four bar2 elements of h = 0.25 with
// a unit source each of the three free nodes carries s h = 0.25.
TEST_F(FemSolverTest, ResidualOfTheStartingStateIsTheLoad)
{
    makeBar(4, 1.0);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 1.0);
    p->fixed = {{0, 0.0}, {4, 0.0}};
    auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode);
    ASSERT_TRUE(solver->init());
    double norm = -1, largest = -1, mean = -1;
    ASSERT_TRUE(solver->calcLinearResidual(&norm, &largest, &mean));
    // Three equal entries of 0.25 give the norm 0.25 sqrt(3), about 0.433; the largest and the
    // mean size are both 0.25.
    EXPECT_NEAR(norm, 0.25 * std::sqrt(3.0), 1e-14);
    EXPECT_NEAR(largest, 0.25, 1e-14);
    EXPECT_NEAR(mean, 0.25, 1e-14);
}

// An element can fail in two ways, by throwing or by returning an error code, and both have to end
// as a false run(). The same solver then runs once more: sums left over from the broken assemblies
// would change the result.
TEST_F(FemSolverTest, ThrowingElementFailsAndTheNextAssemblyIsClean)
{
    makeBar(6, 1.0);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 1.0);
    p->fixed = {{0, 0.0}, {6, 0.0}};
    auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode);
    ASSERT_TRUE(solver->init());
    p->throwAt = 3;
    EXPECT_FALSE(solver->run());
    p->throwAt = -1;
    p->codeAt = 2;
    EXPECT_FALSE(solver->run());
    p->codeAt = -1;
    ASSERT_TRUE(solver->run());
    // At x = 0.5 the closed form x (1 - x) / 2 is 0.125.
    EXPECT_NEAR(nodeT(3), 0.5 * 0.5 * 0.5, 1e-12);
}

TEST_F(FemSolverTest, NonFiniteSystemFailsTheSolveAndKeepsThePreviousSolution)
{
    // A bar with a unit source: T(x) = x (1 - x) / 2. One element then gives
    // a force or a matrix entry that is not finite; the solve fails as a
    // singular one does, and the solution and the state stay the first ones.
    makeBar(4, 1.0);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 1.0);
    p->fixed = {{0, 0.0}, {4, 0.0}};
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // The third case puts the value into the matrix. It has no line about the load vector to look
    // for, so its text is null and that check is skipped.
    const struct
    {
        bool matrix;
        double value;
        const char* line;
    } cases[] = {
        {false, nan, "Physics 'heat': the load vector holds the value nan, which is not a finite number, at equation %1 "
                     "(node 3, dof 0 (component 1 of 'T'))."},
        {false, -inf, "Physics 'heat': the load vector holds the value -inf, which is not a finite number, at equation "
                      "%1 (node 3, dof 0 (component 1 of 'T'))."},
        {true, nan, nullptr},
    };
    for (int mode : {OvpFemSolverOptions::AddFixedDofsMode, OvpFemSolverOptions::RemoveFixedDofsMode})
        for (const auto& c : cases) {
            // The element of the previous case is repaired first, because the run that follows
            // supplies the solution to compare with.
            p->nanAt = -1;
            auto solver = newSolver(mode);
            ASSERT_TRUE(solver->init());
            ASSERT_TRUE(solver->run());
            // A copy, as the failing run works on the same solver.
            const arma::Col<double> solved = solver->solution();
            ASSERT_NEAR(nodeT(2), 0.125, 1e-12);
            p->nanAt = 2;
            p->nanInMatrix = c.matrix;
            p->nanValue = c.value;
            // The capture starts after the good run, so the texts belong to the failing one.
            OvLogCapture log("plugin.FemRun");
            EXPECT_FALSE(solver->run()) << mode << " " << c.value;
            // The tolerance is zero: the old solution has to be untouched, not just close.
            EXPECT_TRUE(arma::approx_equal(solver->solution(), solved, "absdiff", 0.0)) << mode << " " << c.value;
            EXPECT_NEAR(nodeT(2), 0.125, 1e-12);
            EXPECT_TRUE(log.texts().contains(QStringLiteral("Error solving the system.")));
            // The node of the element's first dof, numbered with or without the fixed node 0.
            const int equation = mode == OvpFemSolverOptions::AddFixedDofsMode ? 3 : 2;
            if (c.line) {
                EXPECT_TRUE(log.texts().contains(QString::fromLatin1(c.line).arg(equation)))
                    << log.texts().join('|').toStdString();
            }
        }
}

// Without active cells there is nothing to number, so init() succeeds and leaves no assembler. The
// later calls have to cope with that null pointer and report success.
TEST_F(FemSolverTest, MeshWithoutActiveCellsDoesNothing)
{
    makeBar(2, 1.0);
    newPhysics(1.0, 1.0);
    _mesh->testCell(0)->setActive(false);
    _mesh->testCell(1)->setActive(false);
    auto solver = newSolver(OvpFemSolverOptions::AutomaticDofMode);
    ASSERT_TRUE(solver->init());
    EXPECT_EQ(solver->assembler(), nullptr);
    EXPECT_TRUE(solver->run());
    // A value of its own, to show that the residual leaves its output alone when there is nothing
    // to compute.
    double norm = 7.0;
    EXPECT_TRUE(solver->calcLinearResidual(&norm, nullptr, nullptr));
    EXPECT_EQ(norm, 7.0);
    QString error;
    EXPECT_TRUE(solver->update(OvpFemAssembler::FullUpdate, error));
}

// Free dofs are numbered from 0 along the nodes, so nodes 0, 2 and 3 get the equations 0, 1 and 2.
// dofIndex() answers -1 for a dof that does not exist and -2 for the first fixed one.
TEST_F(FemSolverTest, AssemblerNumberingAndFixedDofQueries)
{
    makeBar(3, 1.0);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 0.0);
    p->fixed = {{1, 2.5}};
    const int base = _sim.modelData()->stateVars().value("T")->baseDof();
    auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode);
    ASSERT_TRUE(solver->init());
    const OvpFemAssembler* a = solver->assembler();
    EXPECT_EQ(a->numDof(), 3);
    EXPECT_EQ(a->numFixedDof(), 1);
    EXPECT_EQ(a->dofIndex(0, base), 0);
    EXPECT_EQ(a->dofIndex(1, base), -2);
    EXPECT_EQ(a->dofIndex(2, base), 1);
    EXPECT_EQ(a->dofIndex(2, base + 1), -1);
    // Here the first fixed dof is -1, one more than the -2 that dofIndex() returns, since no
    // number has to be set aside for a missing dof. The two must not be mixed.
    EXPECT_EQ(a->dofFixedValue(-1), 2.5);
    // Nodes with the same dofs share one template.
    EXPECT_EQ(a->nodeTemplateIndex(0), a->nodeTemplateIndex(3));
    // A fixed dof makes a node's template differ from that of a free node.
    EXPECT_NE(a->nodeTemplateIndex(0), a->nodeTemplateIndex(1));
}

TEST_F(FemSolverTest, FailedUpdateLeavesTheAssemblerRefusingWork)
{
    makeBar(3, 1.0);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 1.0);
    p->fixed = {{0, 0.0}};
    auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode);
    ASSERT_TRUE(solver->init());
    // A time unit appearing now conflicts with nothing; a dof unit change
    // cannot be checked without fast updates, so make the update fail by
    // removing every dof instead.
    _mesh->testCell(0)->setActive(false);
    _mesh->testCell(1)->setActive(false);
    _mesh->testCell(2)->setActive(false);
    QString error;
    // No dof is left, so the update fails and the assembler is marked invalid. From then on run()
    // and partial updates are refused, because they would build on a numbering that is no longer
    // complete.
    EXPECT_FALSE(solver->update(OvpFemAssembler::ElementsAdded, error));
    EXPECT_FALSE(solver->run());
    EXPECT_FALSE(solver->update(OvpFemAssembler::FixedBcsUpdate, error));
    EXPECT_EQ(error, QStringLiteral("Assembler is invalid after a failed update; a full update is needed."));
    // One active cell is enough for a full update, which starts over and does not need the old
    // numbering.
    _mesh->testCell(0)->setActive(true);
    ASSERT_TRUE(solver->update(OvpFemAssembler::FullUpdate, error)) << error.toStdString();
    EXPECT_TRUE(solver->run());
}

TEST_F(FemSolverTest, ThreadedAssemblyHasTheSequentialBitsInEveryMatrixMode)
{
    // Every worker count, and one count twice, gives the matrix, the
    // right-hand side and the solution of the sequential assembly bit for
    // bit: the order of every sum depends on the mesh alone.
    makeGrid(16, 12);
    OvpDiffusionTestPhysics* p = newPhysics(2.0, 1.0);
    // Prescribes the bottom row, nodes 0 to 16, with values from 0 to 8.
    for (int i = 0; i <= 16; ++i)
        p->fixed.append({i, 0.5 * i});
    // A row has 17 nodes, so node 75 = 4 x 17 + 7 is an interior one.
    p->forces = {{75, 1.0}};
    p->parallel = true;
    // Compares bytes rather than numbers, so that even 0 and -0 count as different. The sizes are
    // compared first, which keeps memcmp within both arrays.
    auto bitsEqual = [](const auto& a, const auto& b) {
        return a.n_elem == b.n_elem && std::memcmp(a.memptr(), b.memptr(), a.n_elem * sizeof(double)) == 0;
    };
    for (OvSparseMatrixLayoutMode mode : {armadilloMatrix, tripletList, hashLayout, vectorLayout}) {
        _numSolver.mode = mode;
        // The reference values belong to one matrix mode and are set again for the next.
        arma::mat K;
        arma::vec F, x;
        // 0 has to come first, as that pass stores the sequential result the others are compared
        // with. 8 stands twice to show that a repeated run gives the same bits.
        for (int threads : {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 15}) {
            // One solver at a time: each registers the fem result attributes.
            auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode, threads);
            ASSERT_TRUE(solver->init());
            // Two workers that run fill elements both, however late one wakes.
            p->meetOn(threads >= 2 ? 2 : 0);
            ASSERT_TRUE(solver->run()) << "mode " << mode << " threads " << threads;
            EXPECT_TRUE(solver->matrixSet().supportsParallelAdd()) << "mode " << mode;
            // The number of threads that really filled elements. Without the lower bound of 2 the
            // comparison could pass with a single worker doing everything; 0 and 1 both mean one
            // thread.
            const int filling = solver->assembler()->elementThreads();
            if (threads >= 2)
                EXPECT_TRUE(filling >= 2 && filling <= threads) << "mode " << mode << " threads " << threads;
            else
                EXPECT_EQ(filling, 1) << "mode " << mode;
            if (threads == 0) {
                K = _numSolver.lastMatrix;
                F = _numSolver.lastRhs;
                x = _numSolver.lastSolution;
                continue;
            }
            EXPECT_TRUE(bitsEqual(_numSolver.lastMatrix, K)) << "mode " << mode << " threads " << threads;
            EXPECT_TRUE(bitsEqual(_numSolver.lastRhs, F)) << "mode " << mode << " threads " << threads;
            EXPECT_TRUE(bitsEqual(_numSolver.lastSolution, x)) << "mode " << mode << " threads " << threads;
        }
    }
}

TEST_F(FemSolverTest, NoTwoElementsOfAColourShareAnEquation)
{
    // Tri3 with two rim nodes each about a centre that each lists last, free
    // or prescribed (a fixed equation is shared too: the elements add its
    // column into the same transposed-dof entries): they meet at a node
    // that the later element lists last, and each takes a colour of its own.
    const int N = 5;
    makeMesh(2);
    // Ten nodes at steps of 36 degrees, which is the full circle.
    for (int i = 0; i < 2 * N; ++i)
        _mesh->addNode(std::cos(M_PI * i / N), std::sin(M_PI * i / N));
    const int centre = _mesh->addNode(0.0, 0.0);
    // The triangles {0, 1, 10}, {2, 3, 10} and so on have no rim node in common and meet at the
    // centre alone.
    for (int k = 0; k < N; ++k)
        _mesh->addCell(OV_TRI3, {2 * k, 2 * k + 1, centre});
    addStateVar("T");
    newPhysics(1.0, 0.0)->fixed = {{0, 0.0}};
    _physics->parallel = true;
    // Five elements on one node need five colours.
    EXPECT_EQ(colours(), N);
    // colours() makes a new solver, which picks up the longer list of fixed values. The count must
    // not drop when the shared node is prescribed.
    _physics->fixed.append({centre, 1.0});
    EXPECT_EQ(colours(), N);
}

TEST_F(FemSolverTest, NoTwoElementsOfAColourShareAnEquationAlongABarChain)
{
    // Each element meets the next at the node it lists last.
    makeBar(6, 1.0);
    newPhysics(1.0, 0.0)->fixed = {{0, 0.0}};
    _physics->parallel = true;
    // Neighbours share a node and the element after next does not, so two alternating colours are
    // enough. One colour would put neighbours side by side; more would mean that free elements
    // were not recognised as such.
    EXPECT_EQ(colours(), 2);
}

TEST_F(FemSolverTest, AFanOfMoreThan64ElementsOnOneNodeIsAssembledWhole)
{
    // N tri3 around one free centre node, the rim fixed: each element
    // shares the centre with all others, so none may run beside another.
    // Each adds k tan(pi / N) to the centre's diagonal.
    const int N = 70;
    const double k = 2.0;
    makeMesh(2);
    _mesh->addNode(0.0, 0.0);
    for (int i = 0; i < N; ++i)
        _mesh->addNode(std::cos(2 * M_PI * i / N), std::sin(2 * M_PI * i / N));
    // The modulo closes the fan: the last triangle, i = 69, is {0, 70, 1}.
    for (int i = 0; i < N; ++i)
        _mesh->addCell(OV_TRI3, {0, 1 + i, 1 + (i + 1) % N});
    addStateVar("T");
    OvpDiffusionTestPhysics* p = newPhysics(k, 0.0);
    // The whole rim is held at 1, so a single equation remains and its solution is 1.
    for (int i = 1; i <= N; ++i)
        p->fixed.append({i, 1.0});
    p->parallel = true;
    for (int threads : {0, 8}) {
        auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode, threads);
        ASSERT_TRUE(solver->init());
        ASSERT_TRUE(solver->run()) << threads;
        ASSERT_EQ(_numSolver.lastMatrix.n_rows, 1u);
        // A triangle with unit legs and the angle 2 pi / N at the centre adds k tan(pi / N) there.
        // Seventy of them with k = 2 give about 6.287; a lost element would lower that by about
        // 0.09, far beyond the tolerance.
        EXPECT_NEAR(_numSolver.lastMatrix(0, 0), N * k * std::tan(M_PI / N), 1e-13 * N * k) << threads;
        EXPECT_NEAR(_numSolver.lastSolution(0), 1.0, 1e-13) << threads;
    }
}

// Both ways to stop a threaded assembly, a worker that throws and a cancel request, have to leave
// the solver usable, so a normal run follows each of them on the same object.
TEST_F(FemSolverTest, ThreadedFailuresAndCancel)
{
    makeGrid(8, 8);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 1.0);
    p->fixed = {{0, 0.0}};
    p->parallel = true;
    auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode, 8);
    ASSERT_TRUE(solver->init());
    // A worker that throws ends the run with an error, and no lock stays held.
    p->throwAt = 37;
    EXPECT_FALSE(solver->run());
    p->throwAt = -1;
    ASSERT_TRUE(solver->run());

    AutoLuaEnv env;
    // The solver needs a Lua state for the next part, where it reports the cancel as a Lua error.
    solver->setLuaState(env.state());
    p->cancelAt = 20;
    p->cancelManager = _sim.threadManager();
    QString error;
    // A cancelled run does not return false but raises an error, so it is called inside a
    // protected call.
    EXPECT_FALSE(env.protectedCall([&] { solver->run(); }, error));
    EXPECT_EQ(error, QStringLiteral("Fem solver canceled by the user"));
    // Both the flag and the element that sets it are reset before the last run, which would be
    // cancelled again otherwise.
    _sim.threadManager()->setCancelFlag(false);
    p->cancelAt = -1;
    EXPECT_TRUE(solver->run());
}

TEST_F(FemSolverTest, ResultAttributesAndTheSolveWithoutAssembly)
{
    makeBar(2, 1.0);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 1.0);
    p->fixed = {{0, 0.0}};
    // Two solvers exist at once in this test. The option adds the instance number to the prefix,
    // so they register different names instead of both claiming "fem.iter".
    _options.insert(QStringLiteral("femAutoResultAttributePrefix"), true);
    auto first = newSolver(OvpFemSolverOptions::AutomaticDofMode);
    auto second = newSolver(OvpFemSolverOptions::AutomaticDofMode);
    ASSERT_TRUE(first->init());
    ASSERT_TRUE(second->init());
    const OvResultsData* results = _sim.resultsData();
    const QString suffix = QString::number(second->instanceNumber());
    EXPECT_EQ(results->resultAttributeId("fem" + suffix + ".iter"), second->iterationAttribute());
    EXPECT_GE(results->resultAttributeId("fem" + suffix + ".iterErr"), 0);
    // The first solver is destroyed while the second is in use; the attributes of the second have
    // to survive that.
    first.reset();

    ASSERT_TRUE(second->run());
    double norm = 0;
    ASSERT_TRUE(second->calcLinearResidual(&norm, nullptr, nullptr));
    ASSERT_TRUE(second->run());
    // The first run and the residual each assembled; the second run reused the latter.
    EXPECT_EQ(second->assemblyCount(), 2u);
    // The iteration attribute stands at 2 after the second run.
    EXPECT_EQ(results->resultAttributeBuffer(second->iterationAttribute())[0], 2.0);
}

TEST_F(FemSolverTest, ConflictingFixedValuesAndDisabledWarnings)
{
    makeBar(2, 1.0);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 0.0);
    const int base = _sim.modelData()->stateVars().value("T")->baseDof();
    // Two physics on the same mesh and the same dof, so that both can prescribe node 0.
    OvpDiffusionTestPhysics second(&_sim, "cold", _mesh, base, 1.0, 0.0);
    _list.append(&second);
    const QString conflict = QStringLiteral("conflicted with a previously returned value");
    const QString invalid = QStringLiteral("for an invalid dof");
    // A difference of 5e-9 counts as equal and 0.1 does not. The name of a disabled warning is
    // compared with its case, so the spelling in small letters suppresses nothing.
    const struct {
        double secondValue;
        const char* disabled;
        bool conflictWarned;
        bool invalidWarned;
    } cases[] = {
        {1.0 + 5e-9, "", false, true},
        {1.1, "", true, true},
        {1.1, "ConflictingFixedBcValue", false, true},
        {1.1, "FixedBcForInvalidDof", true, false},
        {1.1, "fixedbcforinvaliddof", true, true},
    };
    for (const auto& c : cases) {
        _options.insert(QStringLiteral("disabledWarnings"), QStringList{QString::fromLatin1(c.disabled)});
        // The list is set anew in each pass, since an entry is appended to it below.
        p->fixed = {{0, 1.0}, {1, 0.0}};
        second.fixed = {{0, c.secondValue}};
        // A node index outside the mesh has no such dof.
        second.forces.clear();
        // The mesh has three nodes, so index 7 does not exist and gives the warning about an
        // invalid dof.
        p->fixed.append({7, 0.0});
        OvLogCapture log("plugin.FemRun");
        auto solver = newSolver(OvpFemSolverOptions::AddFixedDofsMode);
        ASSERT_TRUE(solver->init());
        ASSERT_TRUE(solver->run());
        EXPECT_EQ(log.texts().filter(conflict).size(), c.conflictWarned ? 1 : 0) << c.secondValue << c.disabled;
        EXPECT_EQ(log.texts().filter(invalid).size(), c.invalidWarned ? 1 : 0) << c.disabled;
        // The physics that comes first in the list wins: node 0 gets 1.0 and not 1.1.
        EXPECT_NEAR(nodeT(0), 1.0, 1e-12);
    }
}

TEST_F(FemSolverTest, ElementDataFileNamesTheStepAndMarksFixedDofs)
{
    makePatch(false);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 0.0);
    p->fixed = {{4, 2.0}};
    QTemporaryDir dir;
    OvpFemSolverOptions o;
    o.saveElementData = true;
    // The six X are replaced by the step number with leading zeros, so step 3 writes
    // elementData000003.txt.
    o.saveElementDataFile = dir.filePath("elementDataXXXXXX.txt");
    o.saveElementDataOptions = OvpFemSolverOptions::SavePhysicsHeader | OvpFemSolverOptions::SaveDofValues;
    auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode, 0, o);
    ASSERT_TRUE(solver->init());
    ASSERT_EQ(solver->saveElementData(3), 0);
    QFile file(dir.filePath("elementData000003.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // One header line and four quads.
    ASSERT_EQ(lines.size(), 5);
    // The linear solver's sets hold no internal-force vector.
    EXPECT_EQ(lines[0], QStringLiteral("ElemId, ElemType, NumDof, NodeDofValues"));
    // Elements are counted from 1 in the file, and a quad with one dof per node has 4 dofs.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1, %1, 4, ").arg(int(OV_QUAD4)))) << lines[1].toStdString();

    o.saveElementDataOptions |= OvpFemSolverOptions::SaveDofMap;
    // A name without X is used as it is, whatever the step.
    o.saveElementDataFile = dir.filePath("elementData.txt");
    // The new solver is constructed before the assignment destroys the old one, but it is
    // initialised on the next line, when the old one is gone.
    solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode, 0, o);
    ASSERT_TRUE(solver->init());
    ASSERT_EQ(solver->saveElementData(1), 0);
    QFile plain(dir.filePath("elementData.txt"));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    const QStringList mapLines = QString::fromLocal8Bit(plain.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(mapLines.size(), 5);
    EXPECT_EQ(mapLines[0], QStringLiteral("ElemId, ElemType, NumDof, DofMap, NodeDofValues"));
    // Node 4 is local node 2 of the first quad, and is fixed at 2.
    EXPECT_TRUE(mapLines[1].contains(QStringLiteral("\"0_T 1_T (2_T) 3_T\""))) << mapLines[1].toStdString();
    // The last two values belong to mesh nodes 4 and 3: the prescribed 2, written although no run
    // has taken place, and the starting value 0 of a free node.
    EXPECT_TRUE(mapLines[1].endsWith(QStringLiteral("   2.00,    0.00"))) << mapLines[1].toStdString();
}

TEST_F(FemSolverTest, DumpKeepsCountsAndSolutionAndNamesAPhysicsWithoutDumping)
{
    makeBar(4, 1.0);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 2.0);
    p->fixed = {{0, 0.0}, {4, 0.0}};
    auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode);
    ASSERT_TRUE(solver->init());
    ASSERT_TRUE(solver->run());
    double norm = 0;
    ASSERT_TRUE(solver->calcLinearResidual(&norm, nullptr, nullptr));
    // Kept as a copy, to compare with the solver's vector after the restore.
    const arma::vec x = solver->solution();
    {
        OvStateDump dump(&_sim);
        dump.setMode(OvDumpMemory);
        // The item is added first, then init() prepares the dump, and only then can it save and
        // load.
        ASSERT_GE(dump.addGroupItem(solver.get(), -1), 0);
        ASSERT_TRUE(dump.init());
        ASSERT_TRUE(dump.save());
        // Lose the state, then restore it.
        ASSERT_TRUE(solver->run());
        std::unique_ptr<OvValueAccessor> acc(_mesh->nodeValueAccessor("T", Unit(), solverLogger()));
        acc->setScalarValue(2, -1.0);
        ASSERT_TRUE(dump.load());
    }
    EXPECT_EQ(solver->assemblyCount(), 2u);
    EXPECT_EQ(solver->runCount(), 1u);
    EXPECT_NEAR(arma::abs(solver->solution() - x).max(), 0.0, 0.0);
    // With s = 2 and k = 1 the value at x = 0.5 is 2 x 0.25 / 2 = 0.25.
    EXPECT_NEAR(nodeT(2), 2.0 * 0.5 * 0.5 / 2.0, 2.5e-13);
    // The next run solves what the residual assembled.
    ASSERT_TRUE(solver->run());
    EXPECT_EQ(solver->assemblyCount(), 2u);
    EXPECT_EQ(solver->runCount(), 2u);

    // A physics that cannot be dumped makes the whole solver refuse: addGroupItem() returns a
    // negative number and the log names the physics.
    p->dumping = false;
    OvLogCapture log("");
    OvStateDump dump(&_sim);
    dump.setMode(OvDumpMemory);
    EXPECT_LT(dump.addGroupItem(solver.get(), -1), 0);
    EXPECT_TRUE(log.texts().contains(
        QStringLiteral("Error preparing FEM state dump. Physics 'heat' does not support dumping.")));
}

// A dump keeps working after the solver it holds was initialised again (a
// mesh change drops the assembler and its accessors).
TEST_F(FemSolverTest, ADumpOutlivesTheSolversNewAssembler)
{
    makeBar(4, 1.0);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 2.0);
    p->fixed = {{0, 0.0}, {4, 0.0}};
    auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode);
    ASSERT_TRUE(solver->init());
    OvStateDump dump(&_sim);
    dump.setMode(OvDumpMemory);
    ASSERT_GE(dump.addGroupItem(solver.get(), -1), 0);
    ASSERT_TRUE(dump.init());
    // The signal makes the solver drop its assembler and build another one, after the dump was
    // prepared with the first.
    _mesh->emitMeshChanged();
    ASSERT_NE(solver->assembler(), nullptr);
    std::unique_ptr<OvValueAccessor> acc(_mesh->nodeValueAccessor("T", Unit(), solverLogger()));
    // The value is changed after the mesh change, so save() has to read the present state and not
    // what the dump saw at init().
    acc->setScalarValue(2, 5.0);
    ASSERT_TRUE(dump.save());
    acc->setScalarValue(2, -1.0);
    ASSERT_TRUE(dump.load());
    EXPECT_EQ(nodeT(2), 5.0);
}

TEST_F(FemSolverTest, ValueUpdatesOfFixedDofs)
{
    makeBar(3, 1.0);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 0.0);
    p->fixed = {{0, 1.0}, {3, 4.0}};
    p->constantFixed = false;
    QString error;
    {
        // When fixed dofs stay in the system, an update of their values leaves the numbering
        // alone, and the assembler keeps no separate list of fixed values.
        auto add = newSolver(OvpFemSolverOptions::AddFixedDofsMode);
        ASSERT_TRUE(add->init());
        const int before = add->assembler()->numDof();
        EXPECT_TRUE(add->update(OvpFemAssembler::FixedBcsUpdate, error));
        EXPECT_EQ(add->assembler()->numDof(), before);
        EXPECT_TRUE(add->assembler()->fixedValues().isEmpty());
    }
    auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode);
    ASSERT_TRUE(solver->init());
    ASSERT_TRUE(solver->run());
    const OvpFemAssembler* a = solver->assembler();
    // When they are taken out, the values are kept in the order of the nodes: node 0, then node 3.
    EXPECT_EQ(a->fixedValues(), QVector<double>({1.0, 4.0}));

    // The previous values start as the state at init (before any run).
    EXPECT_EQ(a->previousFixedValues(), QVector<double>({0.0, 0.0}));
    // Keep the old values: both the new and the kept ones reach the adders.
    p->fixed = {{0, 2.0}, {3, 5.0}};
    // With FixedBcsKeepOld the new values 2 and 5 come in, but the previous ones stay at 0 instead
    // of moving up to 1 and 4.
    ASSERT_TRUE(solver->update(OvpFemAssembler::FixedBcsUpdate | OvpFemAssembler::FixedBcsKeepOld, error));
    EXPECT_EQ(a->fixedValues(), QVector<double>({2.0, 5.0}));
    EXPECT_EQ(a->previousFixedValues(), QVector<double>({0.0, 0.0}));
    p->fixed = {{0, 3.0}, {3, 6.0}, {1, 9.0}};
    // Without that flag the values in force, 2 and 5, become the previous ones. The update
    // succeeds, and error carries a warning all the same, so a text in it does not mean failure.
    ASSERT_TRUE(solver->update(OvpFemAssembler::FixedBcsUpdate, error));
    EXPECT_EQ(a->fixedValues(), QVector<double>({3.0, 6.0}));
    EXPECT_EQ(a->previousFixedValues(), QVector<double>({2.0, 5.0}));
    // Node 1 is free in the current numbering: skipped, with a warning.
    EXPECT_EQ(error, QStringLiteral("A fixed boundary condition at node 2 for dof %1 is not fixed in the current "
                                    "numbering and is ignored.\n")
                         .arg(_sim.modelData()->stateVars().value("T")->baseDof()));
    ASSERT_TRUE(solver->run());
    // Node 1 lies at a third of the way between 3 and 6, which gives 4; the ignored 9 has no
    // effect.
    EXPECT_NEAR(nodeT(1), 4.0, 1e-12);
}

TEST_F(FemSolverTest, TransfersRefuseVectorsOfTheWrongSize)
{
    makeBar(3, 1.0);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 0.0);
    p->fixed = {{0, 1.0}};
    auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode);
    ASSERT_TRUE(solver->init());
    // The solver hands out its assembler as const, and the transfers tested here change state.
    OvpFemAssembler* a = const_cast<OvpFemAssembler*>(solver->assembler());
    OvLogCapture log("plugin.FemRun.assembler");
    // Nodes 1 to 3 are free and node 0 is fixed, so a solution vector needs three entries and a
    // vector of fixed values one.
    arma::vec shortVector(2, arma::fill::zeros), fixed(1, arma::fill::zeros), right(3, arma::fill::ones);
    EXPECT_FALSE(a->loadResultData(shortVector));
    EXPECT_FALSE(a->saveResultData(shortVector, 1.0));
    EXPECT_FALSE(a->loadFixedData(shortVector));
    // One line for each refused transfer.
    ASSERT_EQ(log.texts().size(), 3);
    EXPECT_EQ(log.texts()[0], QStringLiteral("Solution transfer error: the solution vector has 2 entries, expecting 3."));
    // Round trip: save then load gives the vector back, fixed dofs from their values.
    right = {0.5, 0.25, 0.125};
    ASSERT_TRUE(a->saveResultData(right, 0.5));
    // Node 0 is prescribed with 1.0 and receives 0.5, because of the second argument of
    // saveResultData().
    EXPECT_EQ(nodeT(0), 0.5);
    arma::vec back(3, arma::fill::zeros);
    ASSERT_TRUE(a->loadResultData(back));
    EXPECT_EQ(arma::abs(back - right).max(), 0.0);
    ASSERT_TRUE(a->loadFixedData(fixed));
    EXPECT_EQ(fixed(0), 0.5);
}

TEST_F(FemSolverTest, FailedReinitializationAfterAMeshChangeIsRefused)
{
    makeBar(2, 1.0);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 1.0);
    p->fixed = {{0, 0.0}};
    auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode);
    ASSERT_TRUE(solver->init());
    // Makes the initialisation that follows the mesh change fail. A signal returns nothing to its
    // sender, so the solver has to remember the failure and refuse the calls that come later.
    p->failDependencies = true;
    emit _mesh->meshChanged();
    OvLogCapture log("plugin.FemRun");
    EXPECT_FALSE(solver->run());
    double norm = 0;
    EXPECT_FALSE(solver->calcLinearResidual(&norm, nullptr, nullptr));
    QString error;
    EXPECT_FALSE(solver->update(OvpFemAssembler::FullUpdate, error));
    const QString text = QStringLiteral("FEM solver is not initialized (re-initialization after a mesh change failed).");
    // run() and calcLinearResidual() log the text; update() returns it through its error argument,
    // hence 2 and not 3.
    EXPECT_EQ(log.texts().count(text), 2);
    EXPECT_EQ(error, text);
    p->failDependencies = false;
    // Another mesh change initialises the solver once more and clears the failure.
    emit _mesh->meshChanged();
    EXPECT_TRUE(solver->run());
}

TEST_F(FemSolverTest, AssemblerInitErrors)
{
    makeMesh(1);
    for (int i = 0; i < 3; ++i)
        _mesh->addNode(0.5 * i, 0.0);
    _mesh->addCell(OV_BAR2, {0, 1});
    _mesh->addCell(OV_BAR2, {1, 2});
    // T sits after the three dofs of pad: its dof is 3.
    addStateVar("pad", 3);
    addStateVar("T");
    // A baseDof of -1 stands for the dof of T, while 40 is past the four dofs that exist. In the
    // two conflict messages the unit of the second physics comes first.
    const struct {
        const char* firstUnit;
        const char* secondUnit;
        bool time;
        int baseDof;
        const char* message;
    } cases[] = {
        {"m", "mm", false, -1, "Error mapping degrees of freedom: unit conflict between physics for dof %1 - [mm]x[m]"},
        {"s", "h", true, -1, "Assembler error: time unit conflict between physics - [h]x[s]"},
        {"", "", false, 40, "Error mapping degrees of freedom: no node state variable holds dof 40."},
    };
    const int base = _sim.modelData()->stateVars().value("T")->baseDof();
    ASSERT_EQ(base, 3);
    for (const auto& c : cases) {
        const int dof = c.baseDof < 0 ? base : c.baseDof;
        // The physics are local to one pass and are declared before the solver, so the solver is
        // destroyed first.
        OvpDiffusionTestPhysics first(&_sim, "first", _mesh, dof, 1.0, 0.0), second(&_sim, "second", _mesh, dof, 1.0, 0.0);
        (c.time ? first.timeUnitValue : first.dofUnitValue) = Unit(QString::fromLatin1(c.firstUnit));
        (c.time ? second.timeUnitValue : second.dofUnitValue) = Unit(QString::fromLatin1(c.secondUnit));
        _list = {&first, &second};
        OvLogCapture log("plugin.FemRun");
        auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode);
        EXPECT_FALSE(solver->init());
        EXPECT_TRUE(log.texts().contains(QString::fromLatin1(c.message).arg(dof))) << log.texts().join('|').toStdString();
        EXPECT_EQ(solver->assembler(), nullptr);
    }
    // The list still points to the two physics of the last pass, which no longer exist.
    _list.clear();
}

// A solver that keeps what incremental updates need.
class FastUpdateSolver : public OvpFemSolver
{
public:
    using OvpFemSolver::OvpFemSolver;
    // Initialises with arguments of its own in place of those of the linear solver; a solver set
    // up this way reports fastUpdate() as true.
    bool init() override { return initSolver(OvpFemAssembler::RemoveFixedDofs, true, true); }
};

TEST_F(FemSolverTest, AddedElementRenumbersAndRemaps)
{
    // The same change is made once by an incremental update and once by a rebuild, and both have
    // to give the same numbering and the same map.
    for (bool fast : {true, false}) {
        // Node 2 gets its dof only when cell (1, 2) becomes active.
        makeMesh(1);
        for (int i = 0; i < 6; ++i)
            _mesh->addNode(i, 0.0);
        // Two separate chains, 0-1 and 3-4-5; the fourth cell will extend the first chain to node
        // 2.
        for (const auto& c : {QVector<int>{0, 1}, QVector<int>{3, 4}, QVector<int>{4, 5}, QVector<int>{1, 2}})
            _mesh->addCell(OV_BAR2, c);
        _mesh->testCell(3)->setActive(false);
        addStateVar("T");
        OvpDiffusionTestPhysics* p = newPhysics(1.0, 0.0);
        p->fixed = {{0, 1.0}, {5, 1.0}};
        OvpFemSolverOptions o;
        o.assemblerDofMode = OvpFemSolverOptions::RemoveFixedDofsMode;
        std::unique_ptr<OvpFemSolver> solver(
            fast ? new FastUpdateSolver(_mesh, &_sim, _list, &_numSolver, o, solverLogger())
                 : new OvpFemSolver(_mesh, &_sim, _list, &_numSolver, o, solverLogger()));
        ASSERT_TRUE(solver->init());
        const OvpFemAssembler* a = solver->assembler();
        EXPECT_EQ(a->fastUpdate(), fast);
        // Nodes 1, 3 and 4 have the equations 0, 1 and 2. Nodes 0 and 5 are fixed, and node 2 has
        // no dof yet.
        ASSERT_EQ(a->numDof(), 3);
        EXPECT_EQ(a->nodeIndex(3), 1);

        _mesh->testCell(3)->setActive(true);
        // The test mesh does not find out by itself which cells are new; the list of added cells
        // is filled in by hand.
        static_cast<SimMesh*>(_mesh)->added = {3};
        QString error;
        ASSERT_TRUE(solver->update(OvpFemAssembler::ElementsAdded | OvpFemAssembler::RemapTracking, error))
            << error.toStdString();
        EXPECT_EQ(a->numDof(), 4);
        EXPECT_EQ(a->numFixedDof(), 2);
        EXPECT_EQ(a->nodeIndex(1), 0);
        EXPECT_EQ(a->nodeIndex(2), 1);
        EXPECT_EQ(a->nodeIndex(3), 2);
        // One entry for each new equation with its old number, or -1 when it is new: node 2 takes
        // equation 1, so the old 1 and 2 move to 2 and 3.
        EXPECT_EQ(a->remapInfo(), QVector<int>({0, -1, 1, 2})) << (fast ? "incremental" : "rebuild");
        arma::vec v = {10, 11, 12};
        // Moves the entries along with their equations and gives the new one the value 0.0, so the
        // vector grows from three to four.
        a->remapData(v, 0.0);
        EXPECT_EQ(arma::abs(v - arma::vec({10, 0, 11, 12})).max(), 0.0);
        // The solver's x follows the new size, and a run solves the new system.
        EXPECT_EQ(solver->solution().n_elem, 4u);
        // Each chain has one end held at 1 and no source, so T is 1 at all six nodes.
        ASSERT_TRUE(solver->run());
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(nodeT(i), 1.0, 1e-12) << i;
        // The solver goes before the physics it uses, and both before the mesh.
        solver.reset();
        _physics.reset();
        _sim.modelData()->clear();
    }
}

TEST_F(FemSolverTest, ReleasingASolverADumpHoldsKeepsItUntilTheProcessGoes)
{
    std::unique_ptr<OvpFemRun> fem(new OvpFemRun(&_sim, "fem", QString(), solverLogger()));
    AutoLuaEnv env;
    registerBarModel(*fem, env);
    QString error;
    ASSERT_TRUE(env.runScriptStr(QStringLiteral("s = fem.initLinearSolver('heat', 'dense') fem.linearStep(s)"),
                                 QString(), error))
        << error.toStdString();
    // Fetches the handle from Lua and unwraps it to reach the solver object behind it; the pop
    // afterwards leaves the stack as it was.
    lua_getglobal(env.state(), "s");
    auto* proxy = dynamic_cast<LuaSimplePtrProxy<OvGroupDumpItem>*>(LuaProxy::toObject(env.state(), -1));
    ASSERT_NE(proxy, nullptr);
    // A QPointer becomes null when its object is deleted, so the test can ask later whether the
    // solver still exists.
    QPointer<OvpFemSolver> solver(dynamic_cast<OvpFemSolver*>(proxy->ptr()));
    lua_pop(env.state(), 1);

    OvStateDump dump(&_sim);
    dump.setMode(OvDumpMemory);
    ASSERT_GE(dump.addGroupItem(solver.data(), -1), 0);
    ASSERT_TRUE(dump.init());
    // For the script the handle is dead after the release, although the object lives on for the
    // dump.
    ASSERT_TRUE(env.runScriptStr(QStringLiteral("fem.release(s) assert(not pcall(fem.linearStep, s))"), QString(), error))
        << error.toStdString();
    // The dump's items still point into the solver.
    ASSERT_FALSE(solver.isNull());
    EXPECT_TRUE(dump.save());
    EXPECT_TRUE(dump.load());
    // The process owns the released solver and deletes it when it goes.
    fem.reset();
    EXPECT_TRUE(solver.isNull());
}

TEST_F(FemSolverTest, DebugPrintingOfDofMapsAndResults)
{
    makeBar(3, 1.0);
    newPhysics(1.0, 0.0)->fixed = {{0, 0.0}, {3, 3.0}};
    OvpFemSolverOptions o;
    o.printOptions = OvpFemSolverOptions::PrintElementDofMapping | OvpFemSolverOptions::PrintLinearSystemResult;
    auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode, 0, o);
    ASSERT_TRUE(solver->init());
    // The capture starts after init(), so it holds what the run prints.
    OvLogCapture log("plugin.FemRun.info");
    ASSERT_TRUE(solver->run());
    const QStringList t = log.texts();
    const int first = t.indexOf(QStringLiteral("\nLocal element '1' (bar2) dof mapping for physics heat:"));
    ASSERT_GE(first, 0) << t.join('|').toStdString();
    // Fixed dofs are printed with their value in brackets, here node 0 with its prescribed 0; the
    // other end, with 3, is looked for next.
    EXPECT_EQ(t.value(first + 2), QStringLiteral("[   0.00] 0"));
    EXPECT_TRUE(t.contains(QStringLiteral("1 [   3.00]")));
    // Four nodes less the two fixed ones.
    EXPECT_TRUE(t.contains(QStringLiteral("\nCalculated results (2 dof)")));
}

TEST_F(FemSolverTest, CancelBeforeACallAndTheHandleType)
{
    OvpFemRun fem(&_sim, "fem", QString(), solverLogger());
    AutoLuaEnv env;
    registerBarModel(fem, env);
    // The names are compared in order, so a function added to the table has to be added here in
    // the same place.
    EXPECT_EQ(fem.functionList(),
              QStringList({"solve", "initLinearSolver", "linearStep", "linearResidual", "initTransientSolver",
                           "transientStep", "transientLinearStep", "transientLinearResidual", "solverInit",
                           "solverStep", "solverGeostatic", "run", "init", "step", "geostatic", "release", "update"}));
    QString error;
    ASSERT_TRUE(env.runScriptStr(QStringLiteral("s = fem.initLinearSolver('heat', 'dense') "
                                                "assert(getmetatable(s).__typeName == 'femSolver')"),
                                 QString(), error))
        << error.toStdString();
    EXPECT_FALSE(env.runScriptStr(QStringLiteral("fem.solve({'heat', 'plain'}, 'dense')"), QString(), error));
    // Just the end of the text is compared, which leaves room for a script position in front of
    // it.
    EXPECT_TRUE(error.endsWith(
        QStringLiteral("Physics object 'plain' not found or not of FEM physics type in call to fem.solve()")))
        << error.toStdString();
    OvLogCapture log("plugin.FemRun");
    // With the flag set, the call has to stop before it does any work; the empty log is the
    // evidence.
    LuaEnv::setCancelFlag(env.state(), true);
    EXPECT_FALSE(env.runScriptStr(QStringLiteral("fem.linearStep(s)"), QString(), error));
    EXPECT_TRUE(error.endsWith(QStringLiteral("Script canceled."))) << error.toStdString();
    // Nothing ran: no timer and no memory lines.
    EXPECT_TRUE(log.texts().isEmpty()) << log.texts().join('|').toStdString();
    LuaEnv::setCancelFlag(env.state(), false);
    // The refused call has not harmed the handle: it steps and is released normally.
    EXPECT_TRUE(env.runScriptStr(QStringLiteral("fem.linearStep(s) fem.release(s)"), QString(), error))
        << error.toStdString();
}

TEST_F(FemSolverTest, VectorStateVariablesMoveWholeOrByComponent)
{
    makeMesh(1);
    for (int i = 0; i < 3; ++i)
        _mesh->addNode(i, 0.0);
    _mesh->addCell(OV_BAR2, {0, 1});
    _mesh->addCell(OV_BAR2, {1, 2});
    addStateVar("u", 3);
    const int base = _sim.modelData()->stateVars().value("u")->baseDof();
    _physics.reset(new OvpDiffusionTestPhysics(&_sim, "heat", _mesh, base, 1.0, 1.0, 3));
    _list = {_physics.get()};
    // Component 1 fixed at node 0, components 0 and 2 at node 2.
    _physics->fixedComponents = {{0, 1}, {2, 0}, {2, 2}};
    auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode);
    ASSERT_TRUE(solver->init());
    const OvpFemAssembler* a = solver->assembler();
    // A node with all three components free moves its value at once.
    EXPECT_EQ(a->nodeTemplate(1).stateVarDim, QVector<int>({-1, 1, 2}));
    // Components 0 and 2 free and 1 fixed, the fixed position last.
    EXPECT_EQ(a->nodeTemplate(0).stateVarDim, QVector<int>({0, 2, 1}));
    // Component 1 is free and comes first, followed by the fixed components 0 and 2.
    EXPECT_EQ(a->nodeTemplate(2).stateVarDim, QVector<int>({1, 0, 2}));
    EXPECT_EQ(a->dofIndex(0, base + 1), -2);
    // At node 0 the free components 0 and 2 take the equations 0 and 1; the fixed component
    // between them uses up no number.
    EXPECT_EQ(a->dofIndex(0, base + 2), 1);
    // Two nodes with three components each.
    int eq[6];
    const OvElementDof* map = nullptr;
    ASSERT_EQ(a->fillIndexMap(static_cast<const OvElement*>(_mesh->cell(0)), 0, eq, map), 6);
    // The first fixed dof has the extended number -1.
    EXPECT_EQ(QVector<int>(eq, eq + 6), QVector<int>({0, -1, 1, 2, 3, 4}));
    ASSERT_TRUE(solver->run());
    // Unit source, k = 1 on [0, 2]: component 1 (T(0) = 0) is x (4 - x) / 2,
    // components 0 and 2 (T(2) = 0) are (4 - x^2) / 2.
    std::unique_ptr<OvValueAccessor> acc(_mesh->nodeValueAccessor("u", Unit(), solverLogger()));
    // At x = 0, 1, 2 the first form gives 0, 1.5, 2 and the second 2, 1.5, 0. The components do
    // not influence each other.
    const double expected[3][3] = {{2.0, 0.0, 2.0}, {1.5, 1.5, 1.5}, {0.0, 2.0, 0.0}};
    for (int n = 0; n < 3; ++n)
        for (int q = 0; q < 3; ++q)
            EXPECT_NEAR(acc->value(n)[q], expected[n][q], 1e-12) << n << " " << q;
}

TEST_F(FemSolverTest, MoreThan256NodeTemplatesAreRefused)
{
    // Nine components per node and a different fixed subset at each node:
    // one template per node.
    for (int nodes : {256, 258}) {
        // Tests both sides of the limit: 256 nodes with 256 templates pass, and 258 nodes would
        // need 258.
        makeMesh(1);
        for (int i = 0; i < nodes; ++i)
            _mesh->addNode(i, 0.0);
        for (int i = 0; i + 1 < nodes; ++i)
            _mesh->addCell(OV_BAR2, {i, i + 1});
        addStateVar("u", 9);
        const int base = _sim.modelData()->stateVars().value("u")->baseDof();
        _physics.reset(new OvpDiffusionTestPhysics(&_sim, "heat", _mesh, base, 1.0, 0.0, 9));
        _list = {_physics.get()};
        // The bits of the node number choose the fixed components: node 5 fixes components 0 and
        // 2. Node 257 needs bit 8, hence nine components. No two nodes have the same subset, so
        // none can share a template.
        for (int n = 0; n < nodes; ++n)
            for (int q = 0; q < 9; ++q)
                if (n & (1 << q))
                    _physics->fixedComponents.append({n, q});
        OvLogCapture log("plugin.FemRun");
        auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode);
        if (nodes == 256) {
            ASSERT_TRUE(solver->init());
            EXPECT_EQ(solver->assembler()->numTemplates(), 256);
            EXPECT_EQ(solver->assembler()->nodeTemplateIndex(255), 255);
        } else {
            EXPECT_FALSE(solver->init());
            EXPECT_TRUE(log.texts().contains(QStringLiteral("Assembler error: more than 256 distinct node templates.")));
        }
        solver.reset();
        _physics.reset();
        _sim.modelData()->clear();
    }
}

TEST(FemRunTest, UpdateModeFlags)
{
    AutoLuaEnv env;
    // Makes the conversion callable from Lua: the argument at index 1 goes in and the combined
    // flags come back as an integer.
    lua_register(env.state(), "flags", [](lua_State* L) {
        lua_pushinteger(L, OvpFemRun::updateModeFlags(L, 1));
        return 1;
    });
    // Several names add up: 288 is 32 for fixedBcsUpdate plus 256 for fixedBcsKeepold. A call
    // without an argument gives a default, 16384, and names are taken without regard to case.
    const struct {
        const char* call;
        const char* result;
    } cases[] = {
        {"return flags()", "16384"},
        {"return flags({'dofsAdded', 'fixedBcsChanged'})", "66"},
        {"return flags('FIXEDBCSUPDATE')", "32"},
        {"return flags({'fixedBcsUpdate', 'fixedBcsKeepold'})", "288"},
        {"return flags(true)", "Invalid mode parameter type in call to fem.update()"},
        {"return flags('sideways')", "Unknown value for option field mode in call to fem.update(). Available "
                                     "options are:\n [nodesAdded, dofsAdded, dofsRemoved, elementsAdded, "
                                     "elementsRemoved, fixedBcsUpdate, fixedBcsChanged, fixedBcsAll, "
                                     "fixedBcsKeepold, fullUpdate]"},
    };
    for (const auto& c : cases) {
        // Clears the result of the previous case, so that index -1 is the value this call
        // returned.
        env.setTop(0);
        QString error;
        const bool ok = env.runScriptStr(QString::fromLatin1(c.call), QString(), error);
        // Result and error are both turned into text, which lets one table hold the two kinds of
        // cases.
        const QString got = ok ? env.toVariant(LuaEnv::PopAndReference, -1).toString() : error;
        EXPECT_TRUE(got.endsWith(QString::fromLatin1(c.result))) << c.call << ": " << got.toStdString();
    }
}

TEST(FemLockerTest, PartitionsAndWords)
{
    OvpFemLocker locker;
    locker.setNumPartitions(10, 3);
    // Ten dofs in three partitions make blocks of four, rounded up from 10 / 3: dofs 0 to 3 use
    // lock 1, 4 to 7 lock 2, and 8 and 9 lock 3.
    const int expected[] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3};
    for (int e = 0; e < 10; ++e)
        EXPECT_EQ(locker.dofToLockIndex(e), expected[e]) << e;
    // Lock 0 is set aside for negative numbers, which are no free equations.
    EXPECT_EQ(locker.dofToLockIndex(-1), 0);
    EXPECT_EQ(locker.numPartitions(), 3);
    // Five partitions make blocks of two, so dof 9 uses lock 5, which is left held here on
    // purpose.
    locker.setNumPartitions(10, 5);
    locker.lockDof(9);
    locker.setNumPartitions(10, 3);
    // Five locks and lock 0. Going back to three partitions does not shrink the array, which is
    // why lock 5 can still be asked about below.
    EXPECT_EQ(locker.numLockWords(), 6);
    EXPECT_EQ(locker.numPartitions(), 3);
    // A word left held is released by the next partitioning.
    EXPECT_FALSE(locker.isLocked(5));
    {
        // Dof 4 belongs to lock 2. The guard holds it until the end of the block and then gives it
        // back.
        OvpFemLocker::Guard g(&locker, 4);
        EXPECT_TRUE(locker.isLocked(2));
    }
    EXPECT_FALSE(locker.isLocked(2));
}

}  // namespace
