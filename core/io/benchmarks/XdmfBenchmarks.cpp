// HDF5 dataset writers on large meshes: the whole-mesh path against the
// renumbered path (node map, cells of a group) for node, cell and Gauss
// values. Run by hand.

#include "io/OvMeshSaveData.h"
#include "io/OvXdmfFileFormat.h"
#include "io/OvXdmfHdf5File.h"
#include "model/OvAttributeCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "OvTestMesh.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

namespace {

// Each measured case has a pair of benchmarks that differ in one flag, handed to a shared function
// for node, cell or Gauss values. That function sets the node options or cell filter on the save
// data, prepares it once outside the timing, and then writes one dataset into a new HDF5 file per
// iteration. The node and cell cases share a static line mesh, the Gauss cases a static quad mesh;
// both are built on first use and kept until the program ends.
class XdmfFormat : public OvXdmfFileFormat
{
};

// n nodes on a line joined by n / 2 bar2 cells (nodes 2i, 2i + 1), and a
// group of every cell but the last, which makes the layout renumber nodes.
struct LineMesh
{
    // For n = 1000000 this makes 500000 cells with no node in common. The group holds cells 0 to
    // 499998, so nodes 999998 and 999999 belong to no cell of it.
    explicit LineMesh(int n) : mesh(2)
    {
        for (int i = 0; i < n; ++i)
            mesh.addNode(i, 0);
        QVector<int> group;
        for (int c = 0; c < n / 2; ++c) {
            mesh.addCell(OV_BAR2, {2 * c, 2 * c + 1});
            if (c + 1 < n / 2)
                group << c;
        }
        groupId = mesh.addGroup("most", group);
    }
    OvTestMesh mesh;
    int groupId;
};

LineMesh& lineMesh()
{
    static LineMesh m(1000000);
    return m;
}

void saveNodeField(benchmark::State& state, bool renumbered)
{
    LineMesh& m = lineMesh();
    XdmfFormat format;
    OvMeshSaveData save(&m.mesh, &format);
    save.setNodeOptions(0, renumbered);
    // Without a filter every cell is saved. The node options and the filter are set before
    // prepare, which is called once they are complete.
    save.setCellFilter(false, renumbered ? m.mesh.cellGroupSet({m.groupId}, false) : nullptr);
    save.prepare("bench.xdmf", ovTestMeshLogger());
    OvValueInfo info("u", "", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 3, 1);
    // Three values per node of the whole mesh, in the renumbered run too: the accessor is
    // addressed by the mesh's own numbering, not by that of the file.
    std::vector<double> values(size_t(m.mesh.numNodes()) * 3, 1.5);
    OvTestArrayAccessor ac(&info, &values);
    QTemporaryDir dir;
    int k = 0;
    for (auto _ : state) {
        // The destructor closes the file at the end of each iteration, so creating and closing
        // count towards the time as well as the dataset.
        OvXdmfHdf5File file(ovTestMeshLogger());
        // k gives each iteration its own file, n0.h5, n1.h5 and so on, so that no run has to
        // replace an earlier file. They stay on disk until dir is destroyed.
        file.createFile(dir.filePath(QString("n%1.h5").arg(k++)), &format, nullptr, false, 0);
        benchmark::DoNotOptimize(file.saveNodeData("/u", &m.mesh, save, &ac, -1, {}));
    }
}

void saveCellScalar(benchmark::State& state, bool group)
{
    LineMesh& m = lineMesh();
    XdmfFormat format;
    OvMeshSaveData save(&m.mesh, &format);
    save.setCellFilter(false, group ? m.mesh.cellGroupSet({m.groupId}, false) : nullptr);
    save.prepare("bench.xdmf", ovTestMeshLogger());
    auto* info = new OvValueInfo("s", "", Unit(), OV_VK_CELL_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
    // Holds the info for the whole function; being declared before the accessor, it is released
    // after it.
    std::unique_ptr<OvValueInfo> owned(info);
    std::vector<double> values(size_t(m.mesh.numCells()), 2.5);
    OvAttributeCellAccessor ac(new OvTestArrayAccessor(info, &values));
    QTemporaryDir dir;
    int k = 0;
    for (auto _ : state) {
        OvXdmfHdf5File file(ovTestMeshLogger());
        file.createFile(dir.filePath(QString("c%1.h5").arg(k++)), &format, nullptr, false, 0);
        benchmark::DoNotOptimize(file.saveCellData("/s", &m.mesh, save, &ac, -1, {}));
    }
}

// 1000 x 1000 quad4 cells (2 x 2 Gauss points: 4 * 10^6 values) and a
// group of every cell but the last.
struct QuadMesh
{
    QuadMesh() : mesh(2)
    {
        const int n = 1000;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                mesh.addNode(i, j);
        QVector<int> group;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // A row has n + 1 = 1001 nodes, one more than it has cells. Cell 0 thus joins
                // nodes 0, 1, 1002 and 1001.
                const int a = j * (n + 1) + i;
                const int c = mesh.addCell(OV_QUAD4, {a, a + 1, a + n + 2, a + n + 1});
                // Leaves out the last cell, 999999, so the group run writes 999999 * 4 = 3999996
                // values.
                if (c + 1 < n * n)
                    group << c;
            }
        groupId = mesh.addGroup("most", group);
        auto* info = new OvValueInfo("g", "", Unit(), OV_VK_GAUSS_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
        // The info is completed before the mesh receives it; the accessor below then finds the
        // attribute by its name "g".
        info->setAllocMode(OV_ALLOC_FULL);
        info->setRuleSet(0);
        mesh.addGaussAttributeSet(info);
        std::unique_ptr<OvGaussAccessor> ac(mesh.gaussAttributeAccessor("g", Unit(), ovTestMeshLogger()));
        for (int c = 0; c < mesh.numCells(); ++c)
            for (int ip = 0; ip < 4; ++ip)
                ac->setScalarValue(mesh.cell(c), ip, c + 0.25 * ip);
    }
    OvTestMesh mesh;
    int groupId;
};

void saveGaussScalar(benchmark::State& state, bool group)
{
    // Local to this function, so the million cells are built only when a Gauss benchmark runs, and
    // just once for both.
    static QuadMesh m;
    XdmfFormat format;
    OvMeshSaveData save(&m.mesh, &format);
    save.setNodeOptions(0, group);
    save.setCellFilter(false, group ? m.mesh.cellGroupSet({m.groupId}, false) : nullptr);
    save.prepare("bench.xdmf", ovTestMeshLogger());
    // The 0 here is the rule set that the attribute "g" was given. The 0 passed to saveGaussData
    // is a position in this list, and the two agree only because the list has this one entry.
    save.setRuleSets({0});
    std::unique_ptr<OvGaussAccessor> ac(m.mesh.gaussAttributeAccessor("g", Unit(), ovTestMeshLogger()));
    QTemporaryDir dir;
    int k = 0;
    for (auto _ : state) {
        OvXdmfHdf5File file(ovTestMeshLogger());
        file.createFile(dir.filePath(QString("g%1.h5").arg(k++)), &format, nullptr, false, 0);
        benchmark::DoNotOptimize(file.saveGaussData("/g", &m.mesh, save, 0, ac.get(), -1, {}));
    }
}

void BM_NodeFieldWholeMesh(benchmark::State& state)
{
    saveNodeField(state, false);
}
void BM_NodeFieldRenumbered(benchmark::State& state)
{
    saveNodeField(state, true);
}
void BM_CellScalarWholeMesh(benchmark::State& state)
{
    saveCellScalar(state, false);
}
void BM_CellScalarGroup(benchmark::State& state)
{
    saveCellScalar(state, true);
}

void BM_GaussScalarWholeMesh(benchmark::State& state)
{
    saveGaussScalar(state, false);
}
void BM_GaussScalarGroup(benchmark::State& state)
{
    saveGaussScalar(state, true);
}

BENCHMARK(BM_NodeFieldWholeMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeFieldRenumbered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellScalarWholeMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellScalarGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussScalarWholeMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussScalarGroup)->Unit(benchmark::kMillisecond);

}  // namespace
