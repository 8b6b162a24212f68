// The assembler and the linear static solver against closed forms: a 1-D
// bar with a source, linear patches, prescribed fluxes; both fixed dof modes,
// sequential and threaded assembly.

#include "OvpDiffusionTestPhysics.h"
#include "OvLogCapture.h"
#include "OvTestMesh.h"

#include "assembly/OvpFemAssembler.h"
#include "assembly/OvpFemLocker.h"
#include "log/OvLogCategory.h"
#include "model/OvModelData.h"
#include "model/OvNumSolver.h"
#include "model/OvSimulationData.h"
#include "model/OvStateVar.h"
#include "model/OvValueInfo.h"
#include "results/OvResultsData.h"

#include <QFile>
#include <QTemporaryDir>
#include "solver/OvArmadilloSparseSolverMatrix.h"
#include "solver/OvSparseMatrix.h"
#include "luakit/LuaEnv.h"
#include "solver/OvpFemSolver.h"
#include "thread/OvThreadManager.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>


namespace {

const OvLogCategory& solverLogger()
{
    static OvLogCategory logger(QStringLiteral("plugin.FemRun"));
    return logger;
}

// Solves densely from the entries the matrix reports.
class DenseTestSolver : public OvNumSolver
{
public:
    explicit DenseTestSolver(OvSimulationData* sim) : OvNumSolver(sim, "dense", "test", solverLogger()) {}
    // The global matrices' storage.
    OvSparseMatrixLayoutMode mode = armadilloMatrix;
    const char* pluginName() const override { return "TestSolver"; }
    const char* pluginType() const override { return "dense"; }
    bool loadPrivateData(LuaTable&) override { return true; }
    OvSolverMatrix* newMatrix(int nlin, int ncol, const OvSolverMatrix* layout, int) override
    {
        if (mode == armadilloMatrix)
            return new OvArmadilloSparseSolverMatrix(nlin, ncol, OvSparseMatrixOptions(armadilloMatrix));
        return new OvSparseMatrix<int, 1>(nlin, dynamic_cast<const OvSparseMatrix<int, 1>*>(layout),
                                          OvSparseMatrixOptions(mode), false);
    }
    bool solve(OvSolverMatrix* A, const arma::Col<double>& rhs, arma::Col<double>& x) override
    {
        const int n = A->nlin();
        arma::mat D(n, n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                D(i, j) = A->at(i, j);
        lastMatrix = D;
        lastRhs = rhs;
        return arma::solve(x, D, rhs);
    }
    arma::mat lastMatrix;
    arma::vec lastRhs;
};

// The test mesh has no simulation data; state variables come from the
// test's own.
class SimMesh : public OvTestMesh
{
public:
    SimMesh(int dim, OvSimulationData* sim) : OvTestMesh(dim), _sim(sim) {}
    OvValueAccessor* stateVarAccessorFromDof(int dof, const Unit& unit, OvStateVar** stateVar) const override
    {
        for (OvStateVar* sv : _sim->modelData()->stateVars())
            if (dof >= sv->baseDof() && dof < sv->baseDof() + sv->dim()) {
                *stateVar = sv;
                return nodeValueAccessor(sv->id(), unit, logger());
            }
        *stateVar = nullptr;
        return nullptr;
    }

private:
    OvSimulationData* _sim;
};

int argc = 1;
char arg0[] = "femRun_solver_tests";
char* argv[] = {arg0, nullptr};

class FemSolverTest : public ::testing::Test
{
protected:
    FemSolverTest() : _app(argc, argv), _sim(nullptr, nullptr, _constants, _options)
    {
        _options.insert(QStringLiteral("maxThreads"), 8);
        _sim.init();
    }
    ~FemSolverTest() override
    {
        _physics.reset();
        delete _sim.threadManager();
    }

    void makeMesh(int dim)
    {
        _mesh = new SimMesh(dim, &_sim);
        ASSERT_TRUE(_sim.modelData()->addMesh(_mesh));
    }
    void addStateVar(const QString& id)
    {
        ASSERT_TRUE(_sim.modelData()->addStateVar(
            new OvStateVar(new OvValueInfo(id, id, Unit(), OV_VK_NODE_STATE_VARIABLE, OV_DIM_SCALAR, 1, 1))));
        ASSERT_TRUE(_mesh->addNodeValueSet(
            new OvValueInfo(id, id, Unit(), OV_VK_NODE_STATE_VARIABLE, OV_DIM_SCALAR, 1, 1), -1, -1));
    }
    // n bar2 elements over [0, L].
    void makeBar(int n, double L)
    {
        makeMesh(1);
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
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                _mesh->addNode(double(i) / nx + 0.01 * (i * j % 3), double(j) / ny);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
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
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                _mesh->addNode(i + (i == 1 && j == 1 ? 0.23 : 0.0), j + (i == 1 && j == 1 ? -0.17 : 0.0));
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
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
        const int base = _sim.modelData()->stateVars().value("T")->baseDof();
        _physics.reset(new OvpDiffusionTestPhysics(&_sim, "heat", _mesh, base, k, s));
        _list = {_physics.get()};
        return _physics.get();
    }
    std::unique_ptr<OvpFemSolver> newSolver(int dofMode, int numThreads = 0,
                                            OvpFemSolverOptions o = OvpFemSolverOptions())
    {
        o.assemblerDofMode = dofMode;
        o.numThreads = numThreads;
        return std::unique_ptr<OvpFemSolver>(new OvpFemSolver(_mesh, &_sim, _list, &_numSolver, o, solverLogger()));
    }
    double nodeT(int node)
    {
        std::unique_ptr<OvValueAccessor> acc(_mesh->nodeValueAccessor("T", Unit(), solverLogger()));
        return *acc->value(node);
    }

    QCoreApplication _app;
    QVariantMap _constants;
    QVariantMap _options;
    OvSimulationData _sim;
    OvTestMesh* _mesh = nullptr;
    DenseTestSolver _numSolver{&_sim};
    std::unique_ptr<OvpDiffusionTestPhysics> _physics;
    QList<OvpFemPhysics*> _list;
};

TEST_F(FemSolverTest, BarWithSourceMatchesClosedFormInBothDofModes)
{
    const int n = 8;
    const double L = 2.0, k = 1.5, s = 3.0;
    makeBar(n, L);
    OvpDiffusionTestPhysics* p = newPhysics(k, s);
    p->fixed = {{0, 0.0}, {n, 0.0}};
    for (int mode : {OvpFemSolverOptions::AddFixedDofsMode, OvpFemSolverOptions::RemoveFixedDofsMode}) {
        auto solver = newSolver(mode);
        ASSERT_TRUE(solver->init());
        ASSERT_TRUE(solver->run());
        for (int i = 0; i <= n; ++i) {
            const double x = L * i / n, exact = s * x * (L - x) / (2 * k);
            EXPECT_NEAR(nodeT(i), exact, 1e-12 * std::max(1.0, std::abs(exact))) << "mode " << mode << " node " << i;
        }
    }
}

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

TEST_F(FemSolverTest, LinearFieldIsExactOnDistortedPatches)
{
    for (bool triangles : {true, false}) {
        makePatch(triangles);
        OvpDiffusionTestPhysics* p = newPhysics(1.0, 0.0);
        auto exact = [](double x, double y) { return 1.0 + 2.0 * x + 3.0 * y; };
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
        _physics.reset();
        _sim.modelData()->clear();
    }
}

TEST_F(FemSolverTest, ResidualCountsAndSolveWithoutAssembly)
{
    makeBar(4, 1.0);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 1.0);
    p->fixed = {{0, 0.0}, {4, 0.0}};
    auto solver = newSolver(OvpFemSolverOptions::AutomaticDofMode);
    ASSERT_TRUE(solver->init());
    // The linear solver takes fixed dofs out of the system.
    EXPECT_EQ(solver->options().assemblerDofMode, OvpFemSolverOptions::RemoveFixedDofsMode);
    EXPECT_EQ(solver->assembler()->numDof(), 3);
    ASSERT_TRUE(solver->run());
    EXPECT_EQ(solver->assemblyCount(), 1u);
    EXPECT_EQ(solver->runCount(), 1u);
    double norm = -1, largest = -1, mean = -1;
    ASSERT_TRUE(solver->calcLinearResidual(&norm, &largest, &mean));
    EXPECT_NEAR(norm, 0.0, 1e-12);
    EXPECT_EQ(solver->assemblyCount(), 2u);
    ASSERT_TRUE(solver->run());
    EXPECT_EQ(solver->assemblyCount(), 2u);
    EXPECT_EQ(solver->runCount(), 2u);
}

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
    EXPECT_NEAR(nodeT(3), 0.5 * 0.5 * 0.5, 1e-12);
}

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
    double norm = 7.0;
    EXPECT_TRUE(solver->calcLinearResidual(&norm, nullptr, nullptr));
    EXPECT_EQ(norm, 7.0);
    QString error;
    EXPECT_TRUE(solver->update(OvpFemAssembler::FullUpdate, error));
}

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
    EXPECT_EQ(a->dofFixedValue(-1), 2.5);
    // Nodes with the same dofs share one template.
    EXPECT_EQ(a->nodeTemplateIndex(0), a->nodeTemplateIndex(3));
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
    EXPECT_FALSE(solver->update(OvpFemAssembler::ElementsAdded, error));
    EXPECT_FALSE(solver->run());
    EXPECT_FALSE(solver->update(OvpFemAssembler::FixedBcsUpdate, error));
    EXPECT_EQ(error, QStringLiteral("Assembler is invalid after a failed update; a full update is needed."));
    _mesh->testCell(0)->setActive(true);
    ASSERT_TRUE(solver->update(OvpFemAssembler::FullUpdate, error)) << error.toStdString();
    EXPECT_TRUE(solver->run());
}

TEST_F(FemSolverTest, ThreadedAssemblyEqualsSequentialInEveryMatrixMode)
{
    makeGrid(9, 7);
    OvpDiffusionTestPhysics* p = newPhysics(2.0, 1.0);
    for (int i = 0; i <= 9; ++i)
        p->fixed.append({i, 0.5 * i});
    p->forces = {{75, 1.0}};
    p->parallel = true;
    for (OvSparseMatrixLayoutMode mode : {armadilloMatrix, tripletList, hashLayout, vectorLayout}) {
        _numSolver.mode = mode;
        {
            // One solver at a time: each registers the fem result attributes.
            auto sequential = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode, 0);
            ASSERT_TRUE(sequential->init());
            ASSERT_TRUE(sequential->run());
        }
        const arma::mat K = _numSolver.lastMatrix;
        const arma::vec F = _numSolver.lastRhs;
        for (int threads : {1, 2, 8}) {
            auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode, threads);
            ASSERT_TRUE(solver->init());
            ASSERT_TRUE(solver->run()) << "mode " << mode << " threads " << threads;
            if (solver->matrixSet().supportsParallelAdd())
                EXPECT_EQ(solver->assembler()->locker()->numPartitions(), threads) << "mode " << mode;
            else
                ADD_FAILURE() << "mode " << mode << " assembled sequentially";
            EXPECT_LE(arma::abs(_numSolver.lastMatrix - K).max(), 1e-12 * arma::abs(K).max())
                << "mode " << mode << " threads " << threads;
            EXPECT_LE(arma::abs(_numSolver.lastRhs - F).max(), 1e-12 * arma::abs(F).max())
                << "mode " << mode << " threads " << threads;
        }
    }
}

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
    solver->setLuaState(env.state());
    p->cancelAt = 20;
    p->cancelManager = _sim.threadManager();
    QString error;
    EXPECT_FALSE(env.protectedCall([&] { solver->run(); }, error));
    EXPECT_EQ(error, QStringLiteral("Fem solver canceled by the user"));
    _sim.threadManager()->setCancelFlag(false);
    p->cancelAt = -1;
    EXPECT_TRUE(solver->run());
}

TEST_F(FemSolverTest, ResultAttributesAndTheSolveWithoutAssembly)
{
    makeBar(2, 1.0);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 1.0);
    p->fixed = {{0, 0.0}};
    _options.insert(QStringLiteral("femAutoResultAttributePrefix"), true);
    auto first = newSolver(OvpFemSolverOptions::AutomaticDofMode);
    auto second = newSolver(OvpFemSolverOptions::AutomaticDofMode);
    ASSERT_TRUE(first->init());
    ASSERT_TRUE(second->init());
    const OvResultsData* results = _sim.resultsData();
    const QString suffix = QString::number(second->instanceNumber());
    EXPECT_EQ(results->resultAttributeId("fem" + suffix + ".iter"), second->iterationAttribute());
    EXPECT_GE(results->resultAttributeId("fem" + suffix + ".iterErr"), 0);
    first.reset();

    ASSERT_TRUE(second->run());
    double norm = 0;
    ASSERT_TRUE(second->calcLinearResidual(&norm, nullptr, nullptr));
    ASSERT_TRUE(second->run());
    EXPECT_EQ(second->assemblyCount(), 2u);
    EXPECT_EQ(results->resultAttributeBuffer(second->iterationAttribute())[0], 2.0);
}

TEST_F(FemSolverTest, ConflictingFixedValuesAndDisabledWarnings)
{
    makeBar(2, 1.0);
    OvpDiffusionTestPhysics* p = newPhysics(1.0, 0.0);
    const int base = _sim.modelData()->stateVars().value("T")->baseDof();
    OvpDiffusionTestPhysics second(&_sim, "cold", _mesh, base, 1.0, 0.0);
    _list.append(&second);
    const QString conflict = QStringLiteral("conflicted with a previously returned value");
    const QString invalid = QStringLiteral("for an invalid dof");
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
        p->fixed = {{0, 1.0}, {1, 0.0}};
        second.fixed = {{0, c.secondValue}};
        // A node index outside the mesh has no such dof.
        second.forces.clear();
        p->fixed.append({7, 0.0});
        OvLogCapture log("plugin.FemRun");
        auto solver = newSolver(OvpFemSolverOptions::AddFixedDofsMode);
        ASSERT_TRUE(solver->init());
        ASSERT_TRUE(solver->run());
        EXPECT_EQ(log.texts().filter(conflict).size(), c.conflictWarned ? 1 : 0) << c.secondValue << c.disabled;
        EXPECT_EQ(log.texts().filter(invalid).size(), c.invalidWarned ? 1 : 0) << c.disabled;
        EXPECT_EQ(nodeT(0), 1.0);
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
    o.saveElementDataFile = dir.filePath("elementDataXXXXXX.txt");
    o.saveElementDataOptions = OvpFemSolverOptions::SavePhysicsHeader | OvpFemSolverOptions::SaveDofValues;
    auto solver = newSolver(OvpFemSolverOptions::RemoveFixedDofsMode, 0, o);
    ASSERT_TRUE(solver->init());
    ASSERT_EQ(solver->saveElementData(3), 0);
    QFile file(dir.filePath("elementData000003.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    // The linear solver's sets hold no internal-force vector.
    EXPECT_EQ(lines[0], QStringLiteral("ElemId, ElemType, NumDof, NodeDofValues"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1, %1, 4, ").arg(int(OV_QUAD4)))) << lines[1].toStdString();

    o.saveElementDataOptions |= OvpFemSolverOptions::SaveDofMap;
    o.saveElementDataFile = dir.filePath("elementData.txt");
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
    EXPECT_TRUE(mapLines[1].endsWith(QStringLiteral("   2.00,    0.00"))) << mapLines[1].toStdString();
}

TEST(FemLockerTest, PartitionsAndWords)
{
    OvpFemLocker locker;
    locker.setNumPartitions(10, 3);
    const int expected[] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3};
    for (int e = 0; e < 10; ++e)
        EXPECT_EQ(locker.dofToLockIndex(e), expected[e]) << e;
    EXPECT_EQ(locker.dofToLockIndex(-1), 0);
    EXPECT_EQ(locker.numPartitions(), 3);
    locker.setNumPartitions(10, 5);
    locker.lockDof(9);
    locker.setNumPartitions(10, 3);
    EXPECT_EQ(locker.numLockWords(), 6);
    EXPECT_EQ(locker.numPartitions(), 3);
    // A word left held is released by the next partitioning.
    EXPECT_FALSE(locker.isLocked(5));
    {
        OvpFemLocker::Guard g(&locker, 4);
        EXPECT_TRUE(locker.isLocked(2));
    }
    EXPECT_FALSE(locker.isLocked(2));
}

}  // namespace
