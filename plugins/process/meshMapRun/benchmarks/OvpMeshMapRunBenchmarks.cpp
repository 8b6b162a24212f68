// A node index over 10^6 random 3D nodes: its construction, and 10^6
// nearest-node queries on 1 and 8 worker threads. The transfer of 5 node
// values from 46^3 (97 336) hex8 elements onto 10^6 nodes on 8 threads,
// reported per point and value. Run by hand.

#include "OvpMmCellBucketIndex.h"
#include "OvpMmElementMeshMapping.h"
#include "OvpMmNodeBucketIndex.h"

#include "../../../../core/mesh/tests/OvTestMesh.h"

#include "OvSimulation.h"

#include "log/OvLog.h"
#include "mesh/OvElementMesh.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "thread/OvThreadManager.h"
#include "thread/OvThreadTask.h"

#include <qtaux/QtHardwareInfo.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include "OrvaTestPaths.h"

namespace {

// Size of the node cloud and of the query set alike. NearestNodeQueries splits it over 64 tasks,
// 1000000 / 64 = 15625 points each with no remainder; a size that 64 does not divide would leave
// the last points unqueried but still counted.
const int numNodes = 1000000;

const OvLogCategory& logger()
{
    static const OvLogCategory category(QStringLiteral("benchmark.meshMapRun"));
    return category;
}

// Built on first use and kept until the process ends, so both node benchmarks index the same
// points and call this ahead of their timed loops. The fixed seed repeats the cloud from run to
// run.
OvTestMesh& cloud()
{
    static OvTestMesh* mesh = [] {
        auto* m = new OvTestMesh(3);
        std::mt19937 gen(5);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int i = 0; i < numNodes; ++i)
            m->addNode(u(gen), u(gen), u(gen));
        return m;
    }();
    return *mesh;
}

// Eight workers; the indices made while it lives keep a scratch slot for each.
std::unique_ptr<OvThreadManager> threads()
{
    // Claims eight logical processors whatever the machine has, to match the eight threads passed
    // next.
    QtHardwareInfo hw;
    hw.numLogicalProcessors = 8;
    return std::make_unique<OvThreadManager>(&hw, QVariant(8));
}

// Times the constructor that builds at once. The index also dies inside the loop, so releasing it
// is part of the figure.
void BuildNodeIndex(benchmark::State& state)
{
    OvTestMesh& mesh = cloud();
    const auto manager = threads();
    for (auto _ : state) {
        OvpMmNodeBucketIndex index(nullptr, &mesh, logger(), {});
        benchmark::DoNotOptimize(index.numReferences());
    }
    state.counters["nodes"] = numNodes;
}
BENCHMARK(BuildNodeIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// Queries the points [first, last) and leaves the sum of the node numbers in its own slot. It
// holds bare pointers, so index, points and slot must outlive the run.
class NearestTask : public OvThreadTask
{
public:
    NearestTask(const OvSpatialIndex* index, const std::vector<double>* points, int first, int last, long* sum)
        : _index(index), _points(points), _first(first), _last(last), _sum(sum)
    {
    }
    OvThreadTaskResult run(const OvThread*) override
    {
        arma::vec p(3);
        // Summed locally and stored once: the slots of all tasks lie side by side, and writing
        // them at every step would make threads contend for cache lines.
        long sum = 0;
        double d2 = 0;
        for (int i = _first; i < _last; ++i) {
            p[0] = (*_points)[3 * i];
            p[1] = (*_points)[3 * i + 1];
            p[2] = (*_points)[3 * i + 2];
            sum += _index->getClosestNode(p, d2);
        }
        *_sum = sum;
        return OvTaskSuccess;
    }

private:
    const OvSpatialIndex* _index;
    const std::vector<double>* _points;
    int _first, _last;
    long* _sum;
};

void NearestNodeQueries(benchmark::State& state)
{
    const int numThreads = int(state.range(0));
    const auto manager = threads();
    const OvpMmNodeBucketIndex index(nullptr, &cloud(), logger(), {});
    // Static, so the runs with 1 and 8 threads query the same points. The seed differs from the
    // cloud's, so the queries are not the indexed nodes themselves.
    static std::vector<double> points = [] {
        std::mt19937 gen(9);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::vector<double> p(3 * size_t(numNodes));
        for (double& x : p)
            x = u(gen);
        return p;
    }();
    // The same 64 tasks whatever the thread count, so the two runs differ only in how many threads
    // share them.
    const int numTasks = 64;
    std::vector<long> sums(numTasks);
    for (auto _ : state) {
        for (int t = 0; t < numTasks; ++t)
            manager->addTask(
                new NearestTask(&index, &points, t * (numNodes / numTasks), (t + 1) * (numNodes / numTasks), &sums[t]),
                0);
        manager->runTasks(numThreads);
        benchmark::DoNotOptimize(sums.data());
    }
    state.SetItemsProcessed(state.iterations() * numNodes);
}
// Real time, because the CPU time of the calling thread would miss what the workers do.
BENCHMARK(NearestNodeQueries)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// -------------------------------------------------------------------- mapping

int argc = 1;
// QCoreApplication keeps using argc and argv for as long as it lives, so they stand at namespace
// scope.
char arg0[] = "meshMapRun_benchmarks";
char* argv[] = {arg0, nullptr};

// Ids start at 1: with n = 46 a step in j adds 47 and a step in k adds 47 * 47 = 2209. Each hex8
// lists its lower face, then the upper one in the same order.
const QByteArray mappingModel = R"(
Simulation{ name = 'bench', options = { maxThreads = 8 } }
local values = {}
for i = 1, 5 do
  StateVar{ id = 'f' .. i }
  values[i] = 'f' .. i
end
local n = 46
local nodes, cells = {}, {}
local function id(i, j, k) return 1 + i + (n + 1) * (j + (n + 1) * k) end
for k = 0, n do for j = 0, n do for i = 0, n do nodes[#nodes + 1] = { i / n, j / n, k / n } end end end
for k = 0, n - 1 do for j = 0, n - 1 do for i = 0, n - 1 do
  cells[#cells + 1] = { id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                        id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1) }
end end end
Mesh{ id = 'src', typeName = 'OrvaMesh.elem', coordinateDim = 3, stateVars = values, nodeData = nodes,
      cellData = {{ cellType = 'hex8', cellList = cells }} }
local points = {}
math.randomseed(3)
for i = 1, 1000000 do points[i] = { math.random(), math.random(), math.random() } end
Mesh{ id = 'dst', typeName = 'OrvaMesh.nodes', coordinateDim = 3, stateVars = values, nodeData = points }
function ProcessScript() end
)";

void MeshMappingNodeValues(benchmark::State& state)
{
    // Static because Qt allows one application object, while the benchmark library may call this
    // function repeatedly.
    static QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QFile config(dir.filePath("config.lua")), model(dir.filePath("model.lua"));
    if (!config.open(QIODevice::WriteOnly) || !model.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no temporary files");
        return;
    }
    // Both files are closed before the simulation reads them, which flushes their buffered text to
    // disk.
    config.write("logToConsole = false\npluginDir = '" ORVA_PLUGIN_DIR "'\nunitsDir = '" ORVA_UNITS_DIR "'\n");
    config.close();
    model.write(mappingModel);
    model.close();
    OvSimulation sim;
    if (!sim.initLibrary(config.fileName(), QString(), 0, QString(), QString(), QString(), OvSimulation::NoServer, 0,
                         QString(), false) ||
        !sim.initSimulation(model.fileName(), {}, -1, nullptr)) {
        state.SkipWithError("the model did not load");
        return;
    }
    OvSimulationData* data = sim.data();
    auto* src = dynamic_cast<OvElementMesh*>(data->modelData()->meshes().value("src"));
    OvMesh* dst = data->modelData()->meshes().value("dst");
    OvpMmCellBucketIndex index(data, src, logger(), {});
    const QStringList values{"f1", "f2", "f3", "f4", "f5"};
    QVariantMap options{{"nworkers", 8}, {"ntasks", 64}};
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        OvpMmElementMeshMapping mapping(data, dst, &index, values, {}, {false, false, false, false, false}, {},
                                        logger(), options);
        if (!mapping.generate())
            state.SkipWithError("the mapping failed");
        // Taken before the mapping is destroyed, so the counter covers construction and generate()
        // only.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // With 10^6 points and 5 values, one second per iteration reads 1e9 / 5e6 = 200.
    state.counters["ns/point/value"] = 1e9 * seconds / (double(state.iterations()) * dst->numNodes() * values.size());
    sim.clear();
}
BENCHMARK(MeshMappingNodeValues)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
