// The heat element routine on one distorted hex8 of a model loaded through
// the driver, against femRun's diffusion test physics on the same element
// (the baseline of the same run): time and heap blocks per element. And the
// routine alone over a block of 10^5 hex8 cells on 1 and 8 threads, each
// thread filling its own sets for a contiguous range of cells, as parallel
// method 1 runs it.

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "heat/OvpHeatFemPhysics.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvSolutionData.h"
#include "testsupport/OvAllocationCounter.h"
#include "testsupport/OvModelHarness.h"

#include "OvpDiffusionTestPhysics.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>
#include "OrvaTestPaths.h"

namespace {

// Nodes 7 and 8 are moved off the unit cube, to (1.1, 1.1, 1.1) and (0, 1.2, 1), so the Jacobian
// differs from point to point and has to be formed at each of them.
const char* const kModel =
    "Simulation{ name = 'heat', options = { maxThreads = 1 } }\n"
    "StateVar{ id = 'T', unit = 'K' }\n"
    "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { { id = 'k' } }, "
    "values = {{ id = 'one', k = 2 }} }\n"
    "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', stateVars = { 'T' }, "
    "cellProperties = { 'mat' }, nodeData = { {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, "
    "{1.1, 1.1, 1.1}, {0, 1.2, 1} }, cellData = {{ cellType = 'hex8', cellGroup = 'all', mat = 1, "
    "cellList = { {1, 2, 3, 4, 5, 6, 7, 8} } }} }\n"
    "PhysicalMethod{ id = 'p', typeName = 'HeatFemPhysics.heat', type = 'fem', mesh = 'm' }\n";

// 50 x 50 x 40 unit hex8 cells, built by the model file itself.
const char* const kBlockModel =
    "Simulation{ name = 'heat', options = { maxThreads = 8 } }\n"
    "StateVar{ id = 'T', unit = 'K' }\n"
    "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { { id = 'k' } }, "
    "values = {{ id = 'one', k = 2 }} }\n"
    "local nx, ny, nz = 50, 50, 40\n"
    "local nodes, cells = {}, {}\n"
    "for k = 0, nz do for j = 0, ny do for i = 0, nx do nodes[#nodes + 1] = { i, j, k } end end end\n"
    "local function id(i, j, k) return 1 + i + (nx + 1) * (j + (ny + 1) * k) end\n"
    "for k = 0, nz - 1 do for j = 0, ny - 1 do for i = 0, nx - 1 do\n"
    "  cells[#cells + 1] = { id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),\n"
    "    id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1) }\n"
    "end end end\n"
    "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', stateVars = { 'T' }, "
    "cellProperties = { 'mat' }, nodeData = nodes, cellData = {{ cellType = 'hex8', cellGroup = 'all', mat = 1, "
    "cellList = cells }} }\n"
    "PhysicalMethod{ id = 'p', typeName = 'HeatFemPhysics.heat', type = 'fem', mesh = 'm' }\n";

// The assembly outputs one thread fills. The 8 given to prepareSet is the block size of a hex8:
// eight nodes with one temperature each.
struct Sets {
    Sets()
    {
        // What a linear solve asks: K and the external vector.
        vectors.initTypes(OvpFemVectorSet::MatchingVectors, 1, int(OVP_FEM_FORCE_VECTOR));
        vectors.adjustSizes(0, 0, 64);
        vectors.prepareSet(8);
        matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 1, int(OVP_FEM_K_MATRIX));
        matrices.adjustSizes(0, 64, false);
        matrices.prepareSet(8);
    }
    OvpFemVectorSet vectors;
    OvpFemMatrixSet matrices;
};

// Times one element of kModel. The model's own physics "p" is loaded in both cases; with heat
// false the pointer is redirected to the test physics, so both runs share mesh, element and sets.
void run(benchmark::State& state, bool heat)
{
    OvModelHarness model(ORVA_PLUGIN_DIR);
    if (!model.loadModel(OvModelHarness::withScript(kModel, ""))) {
        state.SkipWithError("model not loaded");
        return;
    }
    auto* mesh = dynamic_cast<OvElementMesh*>(model.mesh("m"));
    OvpFemPhysics* physics = dynamic_cast<OvpHeatFemPhysics*>(model.data()->solutionData()->physics().value("p"));
    // Declared after the model, so it is destroyed first, while the data and mesh it was built
    // from still exist.
    std::unique_ptr<OvpDiffusionTestPhysics> diffusion;
    if (!heat) {
        diffusion.reset(new OvpDiffusionTestPhysics(model.data(), "d", mesh, 0, 2.0, 0.0));
        physics = diffusion.get();
    }
    if (!physics || !mesh) {
        state.SkipWithError("no physics");
        return;
    }
    const OvElement* e = static_cast<const OvElement*>(mesh->cell(0));
    Sets sets;
    physics->beforeElementStiffnessLoop(sets.matrices, sets.vectors);
    // This untimed call lets the thread_local scratch and the sets reach their sizes, so that
    // first-use allocations stay out of the count taken next.
    physics->fillElementData(e, sets.matrices, sets.vectors);
    const long before = OvAllocationCount();
    long calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(physics->fillElementData(e, sets.matrices, sets.vectors));
        ++calls;
    }
    // The max keeps the division defined when the loop never ran.
    state.counters["allocs/element"] = double(OvAllocationCount() - before) / double(std::max(calls, 1L));
}

// range(0): threads.
void BM_HeatHex8Block(benchmark::State& state)
{
    OvModelHarness model(ORVA_PLUGIN_DIR);
    if (!model.loadModel(OvModelHarness::withScript(kBlockModel, ""))) {
        state.SkipWithError("model not loaded");
        return;
    }
    auto* mesh = dynamic_cast<OvElementMesh*>(model.mesh("m"));
    auto* physics = dynamic_cast<OvpHeatFemPhysics*>(model.data()->solutionData()->physics().value("p"));
    // 50 * 50 * 40 = 100000; the test ties the block model to the size the benchmark reports.
    if (!physics || !mesh || mesh->numCells() != 100000) {
        state.SkipWithError("no physics or not 10^5 cells");
        return;
    }
    const int threads = int(state.range(0)), cells = mesh->numCells();
    Sets first;
    // One call on the main thread before any worker exists: it stores the generation flag that
    // fillElementData then reads on all threads.
    physics->beforeElementStiffnessLoop(first.matrices, first.vectors);
    // Each thread's sets on its own stack: no cache line shared with another's.
    auto fill = [&](int t) {
        Sets own;
        // The end of range t is the start of range t + 1, so no cell is skipped or done twice,
        // even if the count does not divide evenly. With 8 threads, t = 3 takes cells 37500 to
        // 49999. The largest product, 100000 * 8, fits an int.
        for (int i = cells * t / threads; i < cells * (t + 1) / threads; ++i)
            benchmark::DoNotOptimize(
                physics->fillElementData(static_cast<const OvElement*>(mesh->cell(i)), own.matrices, own.vectors));
    };
    for (auto _ : state) {
        // New threads in each iteration also mean new thread_local scratch in the workers, whereas
        // the main thread keeps its own from one iteration to the next.
        std::vector<std::thread> workers;
        for (int t = 1; t < threads; ++t)
            workers.emplace_back(fill, t);
        // The calling thread does range 0 itself, so the run with one thread starts no worker at
        // all.
        fill(0);
        // Joining inside the iteration makes its time that of the slowest range, and a joinable
        // std::thread must not be destroyed.
        for (std::thread& w : workers)
            w.join();
    }
    // Gives a rate in cells per second, comparable between the two thread counts.
    state.SetItemsProcessed(state.iterations() * cells);
}

void BM_HeatHex8(benchmark::State& state) { run(state, true); }
void BM_DiffusionHex8(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(BM_DiffusionHex8);
BENCHMARK(BM_HeatHex8);
// Wall-clock time is needed here: the default CPU time covers the main thread only and would miss
// the work of the others.
BENCHMARK(BM_HeatHex8Block)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
