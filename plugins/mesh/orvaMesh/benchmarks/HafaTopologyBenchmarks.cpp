// The half-face structure over 100^3 hex8 cubes (10^6 cells, 1 030 301
// nodes) and over 70 x 70 x 68 cubes of six tet4 each (1 999 200 cells),
// with and without the edge map: the build against one std::sort of the
// mesh's (16-byte key, half-side) records, the peak memory the build adds,
// the structure's bytes, the update after 1% more cells, and the node and
// side queries over the whole mesh with the allocations they make. A
// 1000 x 1000 quad4 surface shows the surface queries. Run by hand.

#include "../tests/HafaTestMeshes.h"

#include "testsupport/OvAllocationCounter.h"
#include "topology/HafaTopology.h"

#include "geometry/OvCellGeometry.h"
#include "geometry/OvCellGeometryInfo.h"
#include "log/OvLog.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMeshTopology.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

using Mesh = HafaTestMesh<OvSingleVector>;

// Cells per axis, not nodes, so a solid block has (nx+1)(ny+1)(nz+1) nodes. With nz 0 the block is
// a single sheet of nodes, and addLayers() still makes one layer of cells from it.
struct Block {
    int nx, ny, nz;
    OvCellType type;  // hex8, tet4 or quad4 (nz 0)
};
const Block hexBlock{100, 100, 100, OV_HEX8};
const Block tetBlock{70, 70, 68, OV_TET4};
const Block quadPlane{1000, 1000, 0, OV_QUAD4};

// Peak resident bytes since the last reset.
qint64 peakBytes()
{
    // Stays 0 when the status file can't be opened or has no VmHWM line, so the memory counters
    // then come out as 0 rather than failing the run.
    qint64 kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        // The kernel gives VmHWM in kB, hence the factor 1024 on return. atoll skips the blanks
        // between the label and the number.
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmHWM:", 6) == 0)
                kb = std::atoll(line + 6);
        std::fclose(f);
    }
    return kb * 1024;
}

// Writing 5 to clear_refs makes the kernel set the peak back to the current resident size. A
// peakBytes() call right after it therefore reads what is resident now, and a later one shows how
// far the process rose above that.
void resetPeak()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// The six tet4 of a unit cube around its diagonal 0-6, oriented as the core's
// faces want them.
std::vector<std::array<int, 4>> kuhnTets()
{
    // Corners in the hex8 numbering that addLayers() uses for its cubes, so a tet's entries can
    // index the cube array directly.
    const int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // From a bit set of the axes already walked (x 1, y 2, z 4) to the hex8 corner reached: bits 3
    // is x and y, which is corner 2, and bits 7 is corner 6.
    const int index[8] = {0, 1, 3, 2, 4, 5, 7, 6};
    std::vector<std::array<int, 4>> tets;
    int perm[3] = {0, 1, 2};
    // Each order of the three axes is a walk along cube edges from corner 0 to corner 6, and its
    // four corners form one tet. The order x, y, z gives bits 1, 3, 7 and the tet 0, 1, 2, 6.
    // Starting from the sorted order makes next_permutation visit all six.
    do {
        std::array<int, 4> t{0, 0, 0, 0};
        int bits = 0;
        for (int i = 0; i < 3; ++i) {
            bits |= 1 << perm[i];
            t[size_t(i + 1)] = index[bits];
        }
        const auto* p = corner;
        double e[3][3];
        for (int i = 0; i < 3; ++i)
            for (int d = 0; d < 3; ++d)
                e[i][d] = p[t[size_t(i + 1)]][d] - p[t[0]][d];
        // Six times the signed volume. The tet 0, 1, 2, 6 gives +1 and stays; the order x, z, y
        // gives 0, 1, 5, 6 with -1 and becomes 0, 5, 1, 6. Exchanging two nodes flips the sign
        // without changing the shape.
        const double det = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                           e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                           e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
        if (det < 0)
            std::swap(t[1], t[2]);
        tets.push_back(t);
    } while (std::next_permutation(perm, perm + 3));
    return tets;
}

// Appends the cells of layers z0 .. z1-1 of the block.
void addLayers(Mesh& m, const Block& b, int z0, int z1)
{
    // x runs fastest, then y, then z. In the hex block id(0, 0, 1) is 101 * 101 = 10201. The
    // numbers don't depend on nz, so a layer added later meets the existing nodes of the layer
    // below it.
    const auto id = [&](int i, int j, int k) { return i + (b.nx + 1) * (j + (b.ny + 1) * k); };
    // Asks for the node total up to the top of layer z1-1; ensureNodes() adds just the ones that
    // are missing. For the surface z1 is 0 and one sheet of nodes results.
    m.ensureNodes((b.nx + 1) * (b.ny + 1) * (std::max(z1, 0) + 1));
    static const std::vector<std::array<int, 4>> tets = kuhnTets();
    const int perCube = b.type == OV_TET4 ? 6 : 1;
    int counts[OvpNumCellTypes] = {};
    // The count must equal the number of setNodes() calls below. For the surface z1 - z0 is 0, and
    // the max turns that into one layer; the k loop has the matching bound.
    counts[b.type] = b.nx * b.ny * std::max(z1 - z0, 1) * perCube;
    // Only one type is added per call, so the new cells can be filled in sequence from the first
    // index.
    int c = m.mesh()->addCells(counts);
    for (int k = z0; k < std::max(z1, z0 + 1); ++k)
        for (int j = 0; j < b.ny; ++j)
            for (int i = 0; i < b.nx; ++i) {
                if (b.type == OV_QUAD4) {
                    const int q[4] = {id(i, j, 0), id(i + 1, j, 0), id(i + 1, j + 1, 0), id(i, j + 1, 0)};
                    m.mesh()->cell(c++)->setNodes(q);
                    continue;
                }
                const int cube[8] = {id(i, j, k),     id(i + 1, j, k),     id(i + 1, j + 1, k),
                                     id(i, j + 1, k), id(i, j, k + 1),     id(i + 1, j, k + 1),
                                     id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)};
                if (b.type == OV_HEX8) {
                    m.mesh()->cell(c++)->setNodes(cube);
                    continue;
                }
                // Every cube is cut in the same way, so the diagonals on its opposite faces run
                // parallel and the triangles of neighbouring cubes match.
                for (const auto& t : tets) {
                    const int nodes[4] = {cube[t[0]], cube[t[1]], cube[t[2]], cube[t[3]]};
                    m.mesh()->cell(c++)->setNodes(nodes);
                }
            }
}

std::unique_ptr<Mesh> makeMesh(const Block& b, bool edgeMap)
{
    // Done here so that every mesh of these benchmarks finds the templates filled before its
    // topology is first asked for.
    HafaOrvaTemplate::initTemplates();
    auto m = std::make_unique<Mesh>(false, edgeMap);
    addLayers(*m, b, 0, b.nz);
    return m;
}

// 0 is the hex block, 1 the tet block, and other values give the surface. The benchmark arguments
// named tet and kind are both this number.
const Block& blockOf(int kind) { return kind == 0 ? hexBlock : kind == 1 ? tetBlock : quadPlane; }

// One built mesh per (kind, edge map), kept for the query benchmarks.
Mesh& builtMesh(int kind, bool edgeMap)
{
    // The key 2 * kind + edgeMap is distinct for each pair, for example 5 for the surface with the
    // edge map. The meshes live until the process ends, so their memory stays resident during
    // later benchmarks.
    static std::map<int, std::unique_ptr<Mesh>> meshes;
    std::unique_ptr<Mesh>& m = meshes[kind * 2 + edgeMap];
    if (!m) {
        m = makeMesh(blockOf(kind), edgeMap);
        // Builds the structure now, so that the query benchmarks don't time the build.
        m->topology();
    }
    return *m;
}

// Times topology() alone: clearing the old structure and reading the memory figures happen while
// the timer is paused.
void BM_Build(benchmark::State& state)
{
    const Block& b = blockOf(int(state.range(0)));
    const bool edgeMap = state.range(1) != 0;
    std::unique_ptr<Mesh> m = makeMesh(b, edgeMap);
    qint64 extra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this a second iteration would find the structure already there and time no
        // build.
        m->storage().clearTopologyStructure();
        resetPeak();
        // Read after the reset, so this is the current resident size and not an earlier, higher
        // peak left by another benchmark.
        const qint64 before = peakBytes();
        state.ResumeTiming();
        benchmark::DoNotOptimize(m->topology());
        state.PauseTiming();
        extra = peakBytes() - before;
        state.ResumeTiming();
    }
    // The two settings of the edge map are different template instantiations, so both types are
    // tried to reach numHalfSides. At most one cast succeeds.
    const auto* t = dynamic_cast<const HafaTopology<HafaOrvaCellMeshDataGeometry<0, OvSingleVector>>*>(
        m->storage()._topology);
    const auto* tm = dynamic_cast<const HafaTopology<HafaOrvaCellMeshDataGeometry<1, OvSingleVector>>*>(
        m->storage()._topology);
    const double halfSides = t ? t->numHalfSides : tm ? tm->numHalfSides : 0;
    const double used = double(m->topology()->usedMemory());
    state.counters["halfSides"] = halfSides;
    state.counters["usedMemoryMiB"] = used / (1 << 20);
    state.counters["usedBytesPerHalfSide"] = used / halfSides;
    state.counters["buildExtraPeakMiB"] = double(extra) / (1 << 20);
    state.counters["buildExtraPeakBytesPerHalfSide"] = double(extra) / halfSides;
}
BENCHMARK(BM_Build)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"tet", "edgeMap"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One std::sort of the (sorted vertex ids, half-side) records of every face.
void BM_SortOfFaceRecords(benchmark::State& state)
{
    // The key comes first and has 16 bytes. memcmp orders it by bytes, which on a little-endian
    // machine isn't numerical order, but equal keys still end up next to each other, which is what
    // pairing faces needs.
    struct Record {
        qint32 key[4];
        quint32 hs;
        bool operator<(const Record& o) const { return std::memcmp(key, o.key, sizeof key) < 0; }
    };
    Mesh& m = builtMesh(int(state.range(0)), false);
    std::vector<Record> records;
    // The blocks hold one cell type, so the geometry of cell 0 serves for all of them.
    const OvCellGeometryInfo& info = *OvCellGeometry::geometryInfo(m.mesh()->cell(0)->type());
    for (int c = 0; c < m.mesh()->numCells(); ++c) {
        const OvCell* cell = m.mesh()->cell(c);
        for (int f = 0; f < info.numFaces; ++f) {
            // The face goes in the top 4 bits and the cell in the lower 28: face 5 of cell 7 is
            // 0x50000007. That leaves room for 268 435 456 cells. A triangle keeps -1 in its
            // fourth key slot, the same for each triangle, so shared triangles still compare
            // equal.
            Record r{{-1, -1, -1, -1}, quint32(f) << 28 | quint32(c)};
            const int nv = info.faces[f].nodes.size();
            for (int i = 0; i < nv; ++i)
                r.key[i] = cell->nodeIndex(info.faces[f].nodes[i]);
            // Two cells list their common face from different starting nodes and in opposite
            // directions; sorting the ids gives both the same key.
            std::sort(r.key, r.key + nv);
            records.push_back(r);
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh unsorted copy per iteration, made outside the timing, since sorting already
        // sorted records would measure something else.
        std::vector<Record> work = records;
        state.ResumeTiming();
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["records"] = double(records.size());
}
BENCHMARK(BM_SortOfFaceRecords)->Arg(0)->Arg(1)->ArgName("tet")->Iterations(1)->Unit(benchmark::kMillisecond);

// emitMeshChanged after one more layer of cubes (1% of the hex cells, 1.5% of the tets).
void BM_AddOnePercent(benchmark::State& state)
{
    const Block& b = blockOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // The update changes the mesh, so each iteration needs a new one.
        std::unique_ptr<Mesh> m = makeMesh(b, state.range(1) != 0);
        // The structure has to exist before the cells are added, so that the timed call meets a
        // built one and has just the new layer to take in.
        m->topology();
        const int before = m->mesh()->numCells();
        // One layer is 100 * 100 = 10 000 hex cells, or 70 * 70 * 6 = 29 400 tets.
        addLayers(*m, b, b.nz, b.nz + 1);
        state.counters["newCells"] = m->mesh()->numCells() - before;
        state.ResumeTiming();
        m->mesh()->emitMeshChanged();
        state.PauseTiming();
        // Destroyed while the timer is paused; otherwise the end of the loop body would free the
        // mesh within the measured time.
        m.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddOnePercent)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"tet", "edgeMap"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Every node (or side) once per iteration; allocations counted after a warm-up pass.
template <class Query>
void overAll(benchmark::State& state, int count, Query query)
{
    // The first pass lets the result vectors captured by the query grow to their largest size, so
    // the counter shows the steady state and not that growth.
    for (int i = 0; i < count; ++i)
        query(i);
    const long before = OvAllocationCount();
    for (auto _ : state)
        for (int i = 0; i < count; ++i)
            query(i);
    // Averaged over all calls of all iterations, so a value well below 1 means that just some of
    // the calls allocate.
    state.counters["allocationsPerCall"] =
        double(OvAllocationCount() - before) / double(count) / double(state.iterations());
    state.counters["callsPerSecond"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_NodeStar(benchmark::State& state)
{
    Mesh& m = builtMesh(int(state.range(0)), false);
    const OvCellMeshTopology* q = m.topology();
    // Declared outside the query so that its buffer can be reused from call to call.
    QVector<int> nodes;
    overAll(state, m.mesh()->numNodes(),
            [&](int n) { q->nodeAdjacentNodes(n, OvCellMeshTopology::STAR, nodes); });
}
BENCHMARK(BM_NodeStar)->DenseRange(0, 2)->ArgName("kind")->Unit(benchmark::kMillisecond);

void BM_NodeCells(benchmark::State& state)
{
    Mesh& m = builtMesh(int(state.range(0)), false);
    const OvCellMeshTopology* q = m.topology();
    QVector<const OvCell*> cells;
    overAll(state, m.mesh()->numNodes(), [&](int n) { q->nodeAdjacentCells(n, cells); });
}
BENCHMARK(BM_NodeCells)->DenseRange(0, 2)->ArgName("kind")->Unit(benchmark::kMillisecond);

void BM_IsBorderNode(benchmark::State& state)
{
    Mesh& m = builtMesh(int(state.range(0)), false);
    const OvCellMeshTopology* q = m.topology();
    // The sum uses each answer, and DoNotOptimize below keeps the sum, so the compiler can't drop
    // the calls.
    int border = 0;
    overAll(state, m.mesh()->numNodes(), [&](int n) { border += q->isBorderNode(n); });
    benchmark::DoNotOptimize(border);
}
BENCHMARK(BM_IsBorderNode)->DenseRange(0, 2)->ArgName("kind")->Unit(benchmark::kMillisecond);

void BM_AdjacentCellOfEverySide(benchmark::State& state)
{
    Mesh& m = builtMesh(int(state.range(0)), false);
    const OvCellMeshTopology* q = m.topology();
    // Faces for the solids (6 for hex8, 4 for tet4) and edges for quad4 (4).
    const int sides = state.range(0) == 0 ? 6 : state.range(0) == 1 ? 4 : 4;
    int found = 0;
    overAll(state, m.mesh()->numCells() * sides, [&](int i) {
        // i counts through the sides cell by cell: with 6 sides, i = 13 is side 1 of cell 2.
        found += q->adjacentCell(m.mesh()->cell(i / sides), i % sides, nullptr) != nullptr;
    });
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_AdjacentCellOfEverySide)->DenseRange(0, 2)->ArgName("kind")->Unit(benchmark::kMillisecond);

void BM_EdgeCellsOfEveryEdge(benchmark::State& state)
{
    Mesh& m = builtMesh(int(state.range(0)), state.range(1) != 0);
    const OvCellMeshTopology* q = m.topology();
    // Edges are counted per cell, so a shared edge is queried once from each cell around it; an
    // inner edge of the hex block comes up four times.
    const int edges = OvCellGeometry::geometryInfo(m.mesh()->cell(0)->type())->numEdges;
    QVector<const OvCell*> cells;
    overAll(state, m.mesh()->numCells() * edges,
            [&](int i) { q->edgeAdjacentCells(m.mesh()->cell(i / edges), i % edges, cells); });
}
// One timed iteration, which together with the warm-up in overAll() runs every query twice.
BENCHMARK(BM_EdgeCellsOfEveryEdge)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"kind", "edgeMap"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
