// HDF5 dataset writers on large meshes: the whole-mesh path against the
// renumbered path (node map, cells of a group). Run by hand.

#include "io/OvMeshSaveData.h"
#include "io/OvXdmfFileFormat.h"
#include "io/OvXdmfHdf5File.h"
#include "model/OvAttributeCellAccessor.h"
#include "OvTestMesh.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

namespace {

class XdmfFormat : public OvXdmfFileFormat
{
};

// n nodes on a line joined by n / 2 bar2 cells (nodes 2i, 2i + 1), and a
// group of every cell but the last, which makes the layout renumber nodes.
struct LineMesh
{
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
    save.setCellFilter(false, renumbered ? m.mesh.cellGroupSet({m.groupId}, false) : nullptr);
    save.prepare("bench.xdmf", ovTestMeshLogger());
    OvValueInfo info("u", "", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 3, 1);
    std::vector<double> values(size_t(m.mesh.numNodes()) * 3, 1.5);
    OvTestArrayAccessor ac(&info, &values);
    QTemporaryDir dir;
    int k = 0;
    for (auto _ : state) {
        OvXdmfHdf5File file(ovTestMeshLogger());
        file.createFile(dir.filePath(QString("n%1.h5").arg(k++)), &format, nullptr, false, 0);
        benchmark::DoNotOptimize(file.saveNodeData("/u", &m.mesh, save, &ac, -1));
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
    std::unique_ptr<OvValueInfo> owned(info);
    std::vector<double> values(size_t(m.mesh.numCells()), 2.5);
    OvAttributeCellAccessor ac(new OvTestArrayAccessor(info, &values));
    QTemporaryDir dir;
    int k = 0;
    for (auto _ : state) {
        OvXdmfHdf5File file(ovTestMeshLogger());
        file.createFile(dir.filePath(QString("c%1.h5").arg(k++)), &format, nullptr, false, 0);
        benchmark::DoNotOptimize(file.saveCellData("/s", &m.mesh, save, &ac, -1));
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

BENCHMARK(BM_NodeFieldWholeMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeFieldRenumbered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellScalarWholeMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellScalarGroup)->Unit(benchmark::kMillisecond);

}  // namespace
