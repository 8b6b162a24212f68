// Assembly throughput of the FEM solver with the diffusion test physics on
// hex8 blocks: the element loop with its additions, sequential and on 2, 4
// and 8 threads, for each sparse matrix mode; the sparse layout build; an
// incremental update against a full rebuild; the finite check of a vector
// that every solve makes. ORVA_BENCH_FEM_SIZE sets the block edge (46: about
// 10^5 nodes, 99: about 10^6).

#include "OvpFemTestSupport.h"

#include "assembly/OvpFemAssembler.h"
#include "solver/OvpFemSolver.h"
#include "thread/OvThreadManager.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

class BenchSolver : public OvpFemSolver
{
public:
    using OvpFemSolver::OvpFemSolver;
    using OvpFemSolver::initSolver;
    using OvpFemSolver::isFinite;
    static constexpr CheckedVector solutionVector = SolutionVector;
    using OvpFemSolver::prepareMatrices;
    OvpFemAssembler* mutableAssembler() { return _assembler; }
};

int blockEdge()
{
    const char* v = std::getenv("ORVA_BENCH_FEM_SIZE");
    return v ? std::max(2, std::atoi(v)) : 46;
}

// One simulation with a block, its physics and a solver; kept across runs
// of the same configuration.
struct Model
{
    Model(OvSparseMatrixLayoutMode mode, int threads, bool fastUpdate)
        : sim(nullptr, nullptr, constants, options), numSolver(&sim)
    {
        options.insert(QStringLiteral("maxThreads"), 8);
        sim.init();
        mesh = new SimMesh(3, &sim);
        sim.modelData()->addMesh(mesh);
        const int n = blockEdge();
        addHexBlock(mesh, n, n, n);
        sim.modelData()->addStateVar(
            new OvStateVar(new OvValueInfo("T", "T", Unit(), OV_VK_NODE_STATE_VARIABLE, OV_DIM_SCALAR, 1, 1)));
        mesh->addNodeValueSet(new OvValueInfo("T", "T", Unit(), OV_VK_NODE_STATE_VARIABLE, OV_DIM_SCALAR, 1, 1), -1,
                              -1);
        physics.reset(new OvpDiffusionTestPhysics(&sim, "heat", mesh, 0, 1.0, 1.0));
        physics->parallel = true;
        for (int i = 0; i < n; ++i)
            physics->fixed.append({i, 0.0});
        list = {physics.get()};
        numSolver.mode = mode;
        OvpFemSolverOptions o;
        o.numThreads = threads;
        o.assemblerDofMode = OvpFemSolverOptions::RemoveFixedDofsMode;
        solver.reset(new BenchSolver(mesh, &sim, list, &numSolver, o, solverLogger()));
        ok = solver->initSolver(OvpFemAssembler::RemoveFixedDofs, false, fastUpdate);
    }
    ~Model()
    {
        solver.reset();
        physics.reset();
        delete sim.threadManager();
    }

    QVariantMap constants, options;
    OvSimulationData sim;
    DenseTestSolver numSolver;
    SimMesh* mesh = nullptr;
    std::unique_ptr<OvpDiffusionTestPhysics> physics;
    QList<OvpFemPhysics*> list;
    std::unique_ptr<BenchSolver> solver;
    bool ok = false;
};

QCoreApplication& app()
{
    static int argc = 1;
    static char arg0[] = "femRun_solver_benchmarks";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// range(0): matrix mode; range(1): threads. 0 runs on the main thread,
// which adds without locks; 1 runs one worker, which takes them: the two
// give the cost of the locks.
void BM_ElementLoop(benchmark::State& state)
{
    app();
    Model m(OvSparseMatrixLayoutMode(state.range(0)), int(state.range(1)), false);
    if (!m.ok || m.solver->prepareMatrices(false) != 0) {
        state.SkipWithError("initialization failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(m.solver->prepareMatrices(false));
    state.SetItemsProcessed(state.iterations() * m.mesh->numCells());
}
BENCHMARK(BM_ElementLoop)
    ->ArgsProduct({{armadilloMatrix, tripletList, hashLayout, vectorLayout}, {0, 1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LayoutBuild(benchmark::State& state)
{
    app();
    Model m(OvSparseMatrixLayoutMode(state.range(0)), 0, false);
    if (!m.ok) {
        state.SkipWithError("initialization failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        m.solver->matrixSet().clearGlobalMatrices(false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(m.solver->mutableAssembler()->beginAssembly());
    }
}
BENCHMARK(BM_LayoutBuild)->Arg(hashLayout)->Arg(vectorLayout)->Unit(benchmark::kMillisecond);

// range(0): 1 for update(8) over 1% of the cells, 0 for a full rebuild.
void BM_Update(benchmark::State& state)
{
    app();
    Model m(vectorLayout, 0, true);
    if (!m.ok) {
        state.SkipWithError("initialization failed");
        return;
    }
    const int cells = m.mesh->numCells();
    for (int c = cells - cells / 100; c < cells; ++c)
        m.mesh->added.append(c);
    const int flags = state.range(0) ? OvpFemAssembler::ElementsAdded : OvpFemAssembler::FullUpdate;
    QString error;
    for (auto _ : state)
        benchmark::DoNotOptimize(m.solver->update(flags, error));
}
BENCHMARK(BM_Update)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The check of one vector of range(0) entries, all finite (the path of
// every solve); 27783 is the cube of benchmarks/cubePressure.lua at n = 20.
void BM_FiniteCheck(benchmark::State& state)
{
    app();
    Model m(vectorLayout, 0, false);
    if (!m.ok) {
        state.SkipWithError("initialization failed");
        return;
    }
    const arma::Col<double> v = arma::linspace<arma::Col<double>>(-1.0, 1.0, arma::uword(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(m.solver->isFinite(v, BenchSolver::solutionVector));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FiniteCheck)->Arg(27783)->Arg(206763)->Unit(benchmark::kMicrosecond);

}  // namespace
