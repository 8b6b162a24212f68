// A script's result file against the plain HDF5 dataset writers: the cube of
// 40 x 40 x 40 hex8 cells (68,921 nodes) with a displacement (3 values) and
// a stress (6 values) at every node, saved by FileIO:save and written as the
// same four datasets (coordinates, topology, both values) by OvXdmfHdf5File;
// and a series of 100 steps, which reports the resident memory it gained
// from step 10 to 55 and from 55 to 100, with one data file for the series
// and with one per step ("splitDataFile"). Run by hand.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <unistd.h>

#include <lauxlib.h>

#include "OvLuaElementMesh.h"
#include "OvLuaEnvironment.h"
#include "io/OvMeshSaveData.h"
#include "io/OvXdmfFileFormat.h"
#include "io/OvXdmfHdf5File.h"
#include "log/OvLogCategory.h"
#include "mesh/tests/OvTestMesh.h"
#include "luakit/LuaEnv.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

namespace
{
const OvLogCategory& logger()
{
    static OvLogCategory l("bench.fileIO");
    return l;
}

// A cube of n x n x n unit cells with two node fields. The nodes must exist before the cells that
// name them and before addValues, which loops over numNodes().
class CubeMesh : public OvTestMesh
{
public:
    explicit CubeMesh(int n) : OvTestMesh(3)
    {
        for (int k = 0; k <= n; ++k)
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i)
                    addNode(i, j, k);
        // Gives the 0-based number of a grid point and must follow the order of the loops above, i
        // fastest and k slowest. With n = 40 there are 41 nodes per edge, so node(1, 2, 3) is (3 *
        // 41 + 2) * 41 + 1 = 5126.
        auto node = [n](int i, int j, int k) { return (k * (n + 1) + j) * (n + 1) + i; };
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                    addCell(OV_HEX8, {node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k), node(i, j + 1, k),
                                      node(i, j, k + 1), node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1),
                                      node(i, j + 1, k + 1)});
        addValues("u", 3);
        addValues("S", 6);
    }
    void pushProxy(lua_State* L, const OvLogCategory& log) override
    {
        OvLuaObject::pushNew(L, new OvLuaElementMesh(this, log));
    }

private:
    // Writes a different value to every component, so the files do not hold constant data: node 7
    // gets 7.0, 7.1 and 7.2 for "u".
    void addValues(const char* id, int n)
    {
        auto* info = new OvValueInfo(id, id, Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, n, 1);
        info->setAllocMode(OV_ALLOC_FULL);
        addNodeValueSet(info, -1, -1);
        // The accessor belongs to the caller, hence the unique_ptr; it is needed only while the
        // values are written.
        std::unique_ptr<OvValueAccessor> a(nodeValueAccessor(id, Unit(), logger()));
        std::vector<double> v(static_cast<size_t>(n));
        for (int node = 0; node < numNodes(); ++node) {
            for (int c = 0; c < n; ++c)
                v[size_t(c)] = node + 0.1 * c;
            a->setValue(node, v.data());
        }
    }
};

// Members are built in the order declared: data takes constants and options, so they come first.
// Destruction runs backwards, so the Lua state goes before the simulation data its objects refer
// to.
struct Simulation
{
    Simulation() : data(nullptr, nullptr, constants, options)
    {
        mesh = new CubeMesh(40);
        // The mesh is added before the script below looks it up by name; the plain pointer is kept
        // for the benchmark that bypasses Lua.
        data.modelData()->addMesh(mesh);
        OvLuaPrepareEnvironment(&env, &data, logger(), true);
        const std::string code = "folder = '" + dir.path().toStdString() + "' m = modelData:mesh('testMesh')";
        run(code.c_str());
    }
    // There is no benchmark state to report to here, so a Lua error prints its message and ends
    // the program instead of timing a broken script.
    void run(const char* code)
    {
        lua_State* L = env.state();
        if (luaL_dostring(L, code) != LUA_OK) {
            fprintf(stderr, "%s\n", lua_tostring(L, -1));
            std::abort();
        }
    }
    QVariantMap constants, options;
    OvSimulationData data;
    CubeMesh* mesh;
    AutoLuaEnv env;
    QTemporaryDir dir;
};

// Built on the first call and then shared. Each benchmark calls it ahead of its timing loop, so
// building the mesh is not measured.
Simulation& simulation()
{
    static Simulation s;
    return s;
}

// The second number in statm counts resident pages: 25,600 pages of 4096 bytes give 100. Both
// counts start at 0, so an unreadable file gives 0.
double residentMegabytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Creating f is outside the timing, but setNodeData is repeated with each save, and every pass
// writes to the same path.
void BM_FileIOSaveCube(benchmark::State& state)
{
    Simulation& s = simulation();
    s.run("f = FileIO('xdmf')");
    for (auto _ : state)
        s.run("f:setNodeData({'u', 'S'}, m) f:save(folder .. '/save.xdmf', m)");
}

class XdmfFormat : public OvXdmfFileFormat
{
};

void BM_PlainHdf5Cube(benchmark::State& state)
{
    Simulation& s = simulation();
    XdmfFormat format;
    // Preparing the save data and the accessors once leaves file creation, the four writes and the
    // closing of the file object to be timed.
    OvMeshSaveData save(s.mesh, &format);
    save.prepare("plain.xdmf", logger());
    std::unique_ptr<OvValueAccessor> coords(s.mesh->coordAccessor());
    std::unique_ptr<OvValueAccessor> u(s.mesh->nodeValueAccessor("u", Unit(), logger()));
    std::unique_ptr<OvValueAccessor> stress(s.mesh->nodeValueAccessor("S", Unit(), logger()));
    for (auto _ : state) {
        OvXdmfHdf5File file(logger());
        file.createFile(s.dir.filePath("plain.h5"), &format, nullptr, false, 0);
        // The && chain stops at the first write that returns false; DoNotOptimize keeps the
        // combined result in use.
        benchmark::DoNotOptimize(file.saveNodeCoordinates("/c", s.mesh, save, coords.get(), nullptr, nullptr) &&
                                 file.saveCellTopology("/t", s.mesh, save) &&
                                 file.saveNodeData("/u", s.mesh, save, u.get(), -1, {}) &&
                                 file.saveNodeData("/S", s.mesh, save, stress.get(), -1, {}));
    }
}

void BM_FileIOSeries100Steps(benchmark::State& state)
{
    Simulation& s = simulation();
    double at[3] = {0, 0, 0};
    for (auto _ : state) {
        const std::string open = "f = FileIO('xdmf') f:setNodeData({'u', 'S'}, m) "
                                 "f:open(folder .. '/series.xdmf', m, {splitDataFile = " +
                                 std::to_string(state.range(0)) + "}) for t = 1, 10 do f:step(t) end";
        s.run(open.c_str());
        // Taken after ten steps, so memory claimed by opening the file and by the first steps
        // stays out of both gains.
        at[0] = residentMegabytes();
        s.run("for t = 11, 55 do f:step(t) end");
        at[1] = residentMegabytes();
        s.run("for t = 56, 100 do f:step(t) end");
        at[2] = residentMegabytes();
        s.run("f:close()");
    }
    // Both spans cover 45 steps and can be compared directly: a steady 0.2 MB per step would show
    // as 9 in each, while growth that levels off makes the second smaller.
    state.counters["MB_gained_10_to_55"] = at[1] - at[0];
    state.counters["MB_gained_55_to_100"] = at[2] - at[1];
}
}  // namespace

BENCHMARK(BM_FileIOSaveCube)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainHdf5Cube)->Unit(benchmark::kMillisecond);
// One data file for the whole series (0), or one per step (1).
BENCHMARK(BM_FileIOSeries100Steps)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(1);
