// Polyline trace over structured quad meshes (with a structured topology,
// without topology, with a spatial index), the hierarchy build and the full
// surface search of a hex8 mesh.

#include "../../mesh/tests/OvTestMesh.h"

#include "discontinuity/OvDiscontinuitySet.h"
#include "discontinuity/OvTriangleBvh.h"
#include "discontinuity/OvTriSurfaceDiscontinuity.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvSpatialIndex.h"
#include "testsupport/OvAllocationCounter.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

// Adjacency of an nx x ny x nz grid of cells (nz = 0 for quads) by index
// arithmetic; only what the searches ask.
class GridTopology : public OvCellMeshTopology
{
public:
    // nx, ny and nz count cells, so a row holds nx + 1 nodes. The methods below rely on x running
    // fastest, then y, then z, in both the cell and the node numbering; a mesh filled in another
    // order would get wrong neighbours without any error.
    GridTopology(const OvCellMesh* mesh, int nx, int ny, int nz) : _mesh(mesh), _nx(nx), _ny(ny), _nz(nz) {}

    // Steps one cell across a quad edge. i and j are tested separately because a flat index would
    // wrap into the next row: with nx = 200, cell 199 across edge 1 gives i = 200 and returns
    // null, where 199 + 1 would name the first cell of row 1. adjBorder is left untouched on null.
    OvCell* adjacentCell(const OvCell* cell, int border, int* adjBorder) const override
    {
        // quads: edges 0 bottom, 1 right, 2 top, 3 left
        static const int di[4] = {0, 1, 0, -1}, dj[4] = {-1, 0, 1, 0};
        const int i = cell->id() % _nx + di[border], j = cell->id() / _nx + dj[border];
        if (i < 0 || j < 0 || i >= _nx || j >= _ny)
            return nullptr;
        // Opposite edges are two apart: what is edge 1 (right) here is edge 3 (left) of the
        // neighbour.
        if (adjBorder)
            *adjBorder = (border + 2) % 4;
        return const_cast<OvCellMesh*>(_mesh)->cell(j * _nx + i);
    }
    void nodeAdjacentNodes(int, QueryOptions, QVector<int>&) const override {}
    // Up to four cells meet at a quad node, those in column i - 1 or i and row j - 1 or j. On a 2
    // x 2 grid node 4 is i = 1, j = 1 and yields cells 0 to 3, while corner node 0 yields only
    // cell 0.
    void nodeAdjacentCells(int node, QVector<const OvCell*>& cells) const override
    {
        cells.clear();
        const int i = node % (_nx + 1), j = node / (_nx + 1);
        for (int b = j - 1; b <= j; ++b)
            for (int a = i - 1; a <= i; ++a)
                if (a >= 0 && b >= 0 && a < _nx && b < _ny)
                    cells.append(_mesh->cell(b * _nx + a));
    }
    void nodeAdjacentCells(int, QVector<OvCell*>&) const override {}
    // Turns both end nodes into lattice coordinates and builds a small box of cell indices from
    // them. The filter in the loops drops cells outside the grid, so an edge on the boundary gives
    // fewer than four. With nz = 0 no k passes k < nz and the list stays empty.
    void edgeAdjacentCells(const OvCell* cell, int localEdge, QVector<const OvCell*>& cells) const override
    {
        cells.clear();
        const OvCellGeometry g = cell->geometry();
        int p[2][3];
        for (int e = 0; e < 2; ++e) {
            const int node = cell->nodeIndex(e == 0 ? g.firstEdgeNode(localEdge) : g.lastEdgeNode(localEdge));
            p[e][0] = node % (_nx + 1);
            p[e][1] = (node / (_nx + 1)) % (_ny + 1);
            p[e][2] = node / ((_nx + 1) * (_ny + 1));
        }
        int lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            const int a = std::min(p[0][k], p[1][k]);
            // Along the edge's own axis one cell layer fits, starting at the smaller coordinate;
            // across it the edge touches the layers on both sides. From (1, 1, 1) to (2, 1, 1) the
            // box is i = 1, j = 0 to 1, k = 0 to 1, hence four cells.
            lo[k] = p[0][k] != p[1][k] ? a : a - 1;
            hi[k] = a;
        }
        for (int k = lo[2]; k <= hi[2]; ++k)
            for (int j = lo[1]; j <= hi[1]; ++j)
                for (int i = lo[0]; i <= hi[0]; ++i)
                    if (i >= 0 && j >= 0 && k >= 0 && i < _nx && j < _ny && k < _nz)
                        cells.append(_mesh->cell((k * _ny + j) * _nx + i));
    }
    void edgeAdjacentCells(const OvCell*, int, QVector<OvCell*>&) const override {}
    bool isBorderNode(int) const override { return false; }
    void printParameters(const OvLogCategory&, OvLogLevel) const override {}
    void print(const OvLogCategory&, OvLogLevel) const override {}
    size_t printMemoryStatistics(const OvLogCategory&, OvLogLevel) const override { return 0; }
    size_t usedMemory() const override { return 0; }

private:
    const OvCellMesh* _mesh;
    int _nx, _ny, _nz;
};

class GridMesh : public OvTestMesh
{
public:
    // The topology receives this while the mesh is still being constructed, so the GridTopology
    // constructor may only store the pointer and not call into the mesh.
    GridMesh(int dim, bool withTopology, int nx, int ny, int nz)
        : OvTestMesh(dim, withTopology), _topology(this, nx, ny, nz), _withTopology(withTopology)
    {
    }
    const OvCellMeshTopology* topology(bool) const override { return _withTopology ? &_topology : nullptr; }

private:
    GridTopology _topology;
    bool _withTopology;
};

// Answers only the containing-cell lookup, by arithmetic on a square n x n grid with its corner at
// the origin and cells of size h. The closest-node and Gauss-point lookups are stubs that return
// -1 or leave their lists alone, in line with hasCapability.
class GridIndex : public OvSpatialIndex
{
public:
    GridIndex(const OvCellMesh* mesh, int n, double h)
        : OvSpatialIndex(nullptr, "grid", "", ovTestMeshLogger()), _mesh(mesh), _n(n), _h(h)
    {
    }
    const char* pluginName() const override { return "bench"; }
    const char* pluginType() const override { return "grid"; }
    bool loadPrivateData(LuaTable&) override { return true; }
    bool hasCapability(const QString& c) const override { return c == "containingCell"; }
    const OvMesh* mesh() const override { return _mesh; }
    const OvValueAccessor* coordAccessor() const override { return nullptr; }
    bool activeOnly() const override { return false; }
    int ruleSet() const override { return 0; }
    bool isOutsideOfDomain(const arma::Col<double>&) const override { return false; }
    int numReferences() const override { return 0; }
    int getClosestNode(const arma::Col<double>&, double&) const override { return -1; }
    void getClosestNodes(const arma::Col<double>&, double, QList<int>&, QList<double>&) const override {}
    void getClosestNodes(const arma::Col<double>&, int, QList<int>&, QList<double>&) const override {}
    const OvCell* getContainingCell(const arma::Col<double>& p) const override
    {
        // A plain cast would turn -0.5 into 0 and place a point left of the grid in column 0;
        // floor gives -1. A point on the far side, such as x = 200 with h = 1 and n = 200, gives i
        // = 200 and no cell.
        const int i = int(std::floor(p[0] / _h)), j = int(std::floor(p[1] / _h));
        return i < 0 || j < 0 || i >= _n || j >= _n ? nullptr : const_cast<OvCellMesh*>(_mesh)->cell(j * _n + i);
    }
    QPair<int, int> getClosestGaussPoint(const arma::Col<double>&, double&) const override { return {-1, -1}; }
    void getClosestGaussPoints(const arma::Col<double>&, double, QList<QPair<int, int>>&, QList<double>&) const override {}
    void getClosestGaussPoints(const arma::Col<double>&, int, QList<QPair<int, int>>&, QList<double>&) const override {}

private:
    const OvCellMesh* _mesh;
    int _n;
    double _h;
};

const OvLogCategory& benchLogger()
{
    static OvLogCategory logger("orva.bench.disc");
    logger.setEnabled(WarningLevel, false);
    return logger;
}

// Members are initialised in order of declaration, and sim takes config and options, so these two
// must stay ahead of it.
struct Model {
    QVariantMap config, options;
    OvSimulationData sim{nullptr, nullptr, config, options};
    LuaEnv lua;
    Model() { lua.newState(); }
    ~Model() { lua.closeState(); }

    // Assigns the constructor text to a global Lua variable, reads that back as a table and builds
    // the set from it. The callers take ownership of the result.
    OvDiscontinuitySet* load(const QString& constructor)
    {
        QString error;
        lua.runScriptStr("section = " + constructor, QString(), error);
        LuaTable table = lua.getGlobal("section").value<LuaTable>();
        return OvDiscontinuitySet::loadFromTable(table, &sim, benchLogger());
    }
};

// n x n quads over [0, 200]^2.
GridMesh* quadMesh(int n, bool withTopology)
{
    auto* mesh = new GridMesh(2, withTopology, n, n, 0);
    const double h = 200.0 / n;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            mesh->addNode(i * h, j * h);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Lower left node of the cell. The corners go counter-clockwise, for n = 200 the first
            // cell is 0, 1, 202, 201, which matches the edge numbers adjacentCell uses.
            const int a = j * (n + 1) + i;
            mesh->addCell(OV_QUAD4, {a, a + 1, a + n + 2, a + n + 1});
        }
    return mesh;
}

// 1000 segments of a wave across the mesh.
QString wave()
{
    QString points;
    for (int i = 0; i <= 1000; ++i) {
        // x runs from 0.5 to 199.5 and y stays within 40 to 160, so the whole line lies inside the
        // mesh. Seventeen significant digits carry a double through text without loss.
        const double x = 0.5 + 0.199 * i;
        points += QString("{%1, %2},").arg(x, 0, 'g', 17).arg(100.0 + 60.0 * std::sin(x / 15.0), 0, 'g', 17);
    }
    return "{" + points + "}";
}

// mode 0: topology, 1: no topology, 2: topology and spatial index
void BM_TracePolyline(benchmark::State& state)
{
    const int n = int(state.range(0)), mode = int(state.range(1));
    Model model;
    GridMesh* mesh = quadMesh(n, mode != 1);
    model.sim.modelData()->addMesh(mesh);
    QString index;
    if (mode == 2) {
        model.sim.modelData()->addSpatialIndex(new GridIndex(mesh, n, 200.0 / n));
        index = "index = 'grid',";
    }
    // Loading and parsing stay outside the timed loop; each iteration rebuilds the maps of the
    // same set.
    std::unique_ptr<OvDiscontinuitySet> set(model.load(
        QString("{ id = 's', mesh = 'testMesh', %1 discontinuityData = { { id = 'w', polyline = %2 } } }").arg(index, wave())));
    int records = 0;
    for (auto _ : state) {
        set->buildIntersectionMaps(benchLogger());
        records = set->discontinuity(0)->numIntersections();
    }
    state.counters["records"] = records;
    set.reset();
}
BENCHMARK(BM_TracePolyline)
    ->Args({200, 0})
    ->Args({400, 0})
    ->Args({200, 2})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond);

// A wavy surface of about 2 m^2 triangles over [0, 100]^2 at z near 50.
void surface(int m, std::vector<double>& points, std::vector<int>& tris)
{
    points.clear();
    tris.clear();
    const double h = 100.0 / m;
    for (int j = 0; j <= m; ++j)
        for (int i = 0; i <= m; ++i) {
            const double x = i * h, y = j * h;
            points.insert(points.end(), {x, y, 50.3 + 5.0 * std::sin(x / 7.0) * std::cos(y / 11.0)});
        }
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i) {
            const int a = j * (m + 1) + i;
            // The square is split along the diagonal from a to a + m + 2, and both triangles turn
            // the same way seen from above.
            tris.insert(tris.end(), {a, a + 1, a + m + 2, a, a + m + 2, a + m + 1});
        }
}

void BM_BvhBuild(benchmark::State& state)
{
    std::vector<double> points;
    std::vector<int> tris;
    surface(224, points, tris);  // 100352 triangles
    OvTriangleBvh bvh;
    for (auto _ : state)
        bvh.build(points.data(), tris.data(), int(tris.size() / 3));
    state.counters["triangles"] = double(tris.size() / 3);
    state.counters["depth"] = bvh.depth();
}
BENCHMARK(BM_BvhBuild)->Unit(benchmark::kMillisecond);

void BM_BvhQuery(benchmark::State& state)
{
    std::vector<double> points;
    std::vector<int> tris;
    surface(224, points, tris);
    OvTriangleBvh bvh;
    bvh.build(points.data(), tris.data(), int(tris.size() / 3));
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    std::vector<double> ends(6 * 4096);
    // Six doubles per segment: vertical, one unit long, starting at z from 40 to 50. The surface
    // lies between 45.3 and 55.3, so starts below 44.3 miss it and higher ones may cross it.
    for (size_t i = 0; i < ends.size(); i += 6) {
        ends[i] = ends[i + 3] = u(rng);
        ends[i + 1] = ends[i + 4] = u(rng);
        ends[i + 2] = 40.0 + 0.1 * u(rng);
        ends[i + 5] = ends[i + 2] + 1.0;
    }
    OvTriangleBvh::Hit hit;
    // Read after all set-up, so the difference covers the query loop alone.
    const long before = OvAllocationCount();
    // Counts segments that hit something, since the bool result is added and not hit.count. It
    // sums over all iterations and so grows with their number.
    long hits = 0;
    for (auto _ : state)
        for (size_t i = 0; i < ends.size(); i += 6)
            hits += bvh.querySegment(&ends[i], &ends[i + 3], hit);
    state.counters["allocs"] = double(OvAllocationCount() - before);
    state.counters["hits"] = double(hits);
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_BvhQuery)->Unit(benchmark::kMicrosecond);

void BM_SurfaceSearch(benchmark::State& state)
{
    const int n = 100;
    Model model;
    auto* mesh = new GridMesh(3, true, n, n, n);
    // The node numbering that GridTopology decodes: a step in x adds 1, in y 101 and in z 10201.
    const auto id = [n](int i, int j, int k) { return (k * (n + 1) + j) * (n + 1) + i; };
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                mesh->addNode(i, j, k);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                mesh->addCell(OV_HEX8, {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                                        id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1),
                                        id(i, j + 1, k + 1)});
    model.sim.modelData()->addMesh(mesh);
    std::vector<double> points;
    std::vector<int> tris;
    surface(224, points, tris);
    QString p, t;
    for (size_t i = 0; i < points.size(); i += 3)
        p += QString("{%1,%2,%3},").arg(points[i], 0, 'g', 17).arg(points[i + 1], 0, 'g', 17).arg(points[i + 2], 0, 'g', 17);
    // surface() gives 0-based indices, while the section counts points from 1.
    for (size_t i = 0; i < tris.size(); i += 3)
        t += QString("{%1,%2,%3},").arg(tris[i] + 1).arg(tris[i + 1] + 1).arg(tris[i + 2] + 1);
    std::unique_ptr<OvDiscontinuitySet> set(model.load(
        QString("{ id = 's', mesh = 'testMesh', discontinuityData = { { id = 'f', surfaceData = { {%1}, {%2} } } } }")
            .arg(p, t)));
    bool ok = false;
    for (auto _ : state)
        ok = set->buildIntersectionMaps(benchLogger());
    const auto* s = dynamic_cast<const OvTriSurfaceDiscontinuity*>(set->discontinuity(0));
    state.counters["cutEdges"] = s->numIntersections();
    state.counters["cutCells"] = s->cutEdges().size();
    state.counters["ok"] = ok;
    set.reset();
}
// Without a fixed count the library would call the function repeatedly to find one, and each call
// builds a mesh of a million cells and formats 100352 triangles as text.
BENCHMARK(BM_SurfaceSearch)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
