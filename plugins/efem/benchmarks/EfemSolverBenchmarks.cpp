// A load step of the enriched solver with its processing switched off
// (stepAndPos, what efem.step runs) against the base solver's step
// (runStep, what fem.step runs) on the same uncut enriched bar: 400 bar2
// elements of the nonlinear-conductivity test physics, twenty load steps
// of 0.05 each, one model per benchmark. The enriched step must stay
// within 1.05 times the base one. Run by hand.

#include "solver/EfemSolver.h"

#include "OvpFemTestSupport.h"
#include "OvpNonlinearTestPhysics.h"

#include "testsupport/OvModelHarness.h"

#include "model/OvModelData.h"
#include "model/OvStateVar.h"

#include <benchmark/benchmark.h>

#include <memory>
#include "OrvaTestPaths.h"

namespace {

constexpr int elements = 400;
constexpr int steps = 20;

QByteArray barModel()
{
    QByteArray nodes, cells;
    for (int i = 0; i <= elements; ++i)
        nodes += "{" + QByteArray::number(2.0 * i / elements, 'g', 17) + "},";
    for (int i = 1; i <= elements; ++i)
        cells += "{" + QByteArray::number(i) + "," + QByteArray::number(i + 1) + "},";
    return OvModelHarness::withScript("Simulation{ name = 'bar', options = { maxThreads = 0 } }\n"
                                      "StateVar{ id = 'T' }\n"
                                      "Mesh{ id = 'm', typeName = 'Efem.mesh', coordinateDim = 1, stateVars = {'T'},"
                                      " nodeData = {" + nodes + "}, cellData = {{ cellType = 'bar2', cellList = {" +
                                          cells + "} }} }\n",
                                      "");
}

// enriched: the enriched solver's step and post-processing, else the base step.
void step(benchmark::State& state, bool enriched)
{
    OvModelHarness model(ORVA_PLUGIN_DIR);
    if (!model.loadModel(barModel())) {
        state.SkipWithError("model not loaded");
        return;
    }
    auto* mesh = static_cast<OvElementMesh*>(model.mesh("m"));
    const int base = model.data()->modelData()->stateVars().value("T")->baseDof();
    OvpNonlinearTestPhysics physics(model.data(), "heat", mesh, base, OvpNonlinearTestPhysics::Conductivity, 1.5,
                                    0.5, 3.0);
    physics.fixed = {{0, 0.0}, {elements, 0.0}};
    DenseTestSolver numSolver(model.data());
    OvpFemSolverOptions o;
    o.numThreads = 0;
    o.tolerance = {1e-10};
    o.iterationsMax = 30;
    o.incrementsStrategy = o.iterationsStrategy = 0;
    o.loadPredictorIncrement = o.loadMaxIncrement = 1.0 / steps;
    EfemSolverOptions off;
    off.noPreProcessing = off.noPostProcessing = true;
    std::unique_ptr<OvpFemNLSolver> solver =
        enriched ? std::make_unique<EfemSolver>(mesh, model.data(), QList<OvpFemPhysics*>{&physics}, &numSolver, o, off,
                                                solverLogger())
                 : std::make_unique<OvpFemNLSolver>(mesh, model.data(), QList<OvpFemPhysics*>{&physics}, &numSolver, o,
                                                    solverLogger());
    if (!solver->init()) {
        state.SkipWithError("init failed");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        double value = 0.0, error = 0.0;
        bool converged = false, posted = true;
        int iterations = 1;
        const bool ok = enriched ? static_cast<EfemSolver*>(solver.get())
                                       ->stepAndPos(++n, &value, &converged, &error, &iterations, false, &posted)
                                 : solver->runStep(++n, &value, &converged, &error, &iterations, false);
        if (!ok || !converged || !posted) {
            state.SkipWithError("step failed");
            return;
        }
    }
}

void BM_FemStep(benchmark::State& state) { step(state, false); }
void BM_EfemStep(benchmark::State& state) { step(state, true); }

}  // namespace

BENCHMARK(BM_FemStep)->Iterations(steps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EfemStep)->Iterations(steps)->Unit(benchmark::kMillisecond);
