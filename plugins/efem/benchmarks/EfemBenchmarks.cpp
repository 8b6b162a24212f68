// Adding sub-elements one by one (amortised constant time per point: the
// time per sub-element must not grow with their number), without and with
// three Gauss attributes; loading a 316 x 316 quad4 mesh (about 10^5 cells)
// as an enriched mesh against the same mesh as "OrvaMesh.elem", with the
// topology of each; and copying it into an element mesh, plain, with 10^3
// elements in two halves, and those split; one fracture-law call per point
// (closure, cohesive, natural with return), against the solid plugin's
// BM_ElasticConstitutiveCall of the same run. The geometry tools: 10^3
// segments located, and 10^3 fractures given their path points, on 10^5 and
// 4 10^5 quads (the cell index built before the timing; the larger within
// 1.5 times the smaller), and the ghost nodes of 10^4 and 10^5 path points
// (the larger within 15 times the smaller). A cut hex8 meshed by TetGen (in
// microseconds), and the Gauss values of a cut quad carried to its new
// points, per point against one interpolation of the same attributes at a
// point. Run by hand.

#include "benchmarks/EfemBenchmarkLua.h"
#include "copier/EfemMeshCopier.h"
#include "mesh/EfemOrvaMesh.h"
#include "physics/EfemFractureLaw.h"
#include "tools/EfemTools.h"

#include "geometry/OvIntegrationRule.h"
#include "interpolator/OvGaussToElementPointInterpolator.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCellMeshTopology.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "unit/Unit.h"
#include "shape/OvShape.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

const int n = 316;

const OvLogCategory& logger()
{
    static const OvLogCategory category(QStringLiteral("benchmark.efem"));
    return category;
}

// The Lua state with makeDef(), a fresh definition of the n x n grid, and
// makeGrid(m).
LuaEnv& lua()
{
    static LuaEnv* env = efemBenchmarkLua(QStringLiteral(R"(
local n = %1
local function id(i, j) return j * (n + 1) + i + 1 end
nodes, cells = {}, {}
for j = 0, n do for i = 0, n do nodes[#nodes + 1] = {i, j} end end
for j = 0, n - 1 do for i = 0, n - 1 do
  cells[#cells + 1] = {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)}
end end
function makeDef()
  return { coordinateDim = 2, nodeData = nodes, cellData = {{ cellType = 'quad4', cellList = cells }} }
end
function makeEmpty()
  return { coordinateDim = 2, nodeData = {}, cellData = {} }
end
-- Unit cells with the ghost nodes of one cut: x = 0.5 across the square,
-- z = 0.3 + 0.2x + 0.1y through the cube's vertical edges.
function makeCutSquare()
  return { coordinateDim = 2, useGhostNodes = true, nodeData = {{0,0},{1,0},{1,1},{0,1}},
           ghostData = {{0.5,0},{0.5,1}}, cellData = {{ cellType = 'quad4', cellList = {{1,2,3,4}} }} }
end
function makeCutCube()
  return { coordinateDim = 3, useGhostNodes = true,
           nodeData = {{0,0,0},{1,0,0},{1,1,0},{0,1,0},{0,0,1},{1,0,1},{1,1,1},{0,1,1}},
           ghostData = {{0,0,0.3},{1,0,0.5},{1,1,0.6},{0,1,0.4}},
           cellData = {{ cellType = 'hex8', cellList = {{1,2,3,4,5,6,7,8}} }} }
end
)")
                                              .arg(n) +
                                          efemMakeGridScript);
    return *env;
}

template <class Mesh>
std::unique_ptr<Mesh> load(const char* maker = "makeDef")
{
    return efemLoadDefinition<Mesh>(lua(), maker, {}, logger());
}

// The side x side grid of unit quads as an enriched mesh.
std::unique_ptr<EfemOrvaMesh> loadGrid(int side)
{
    return efemLoadDefinition<EfemOrvaMesh>(lua(), "makeGrid", {side}, logger());
}

template <class Mesh>
void loadBenchmark(benchmark::State& state, bool topology)
{
    lua();
    for (auto _ : state) {
        std::unique_ptr<Mesh> mesh = load<Mesh>();
        if (!mesh || mesh->numCells() != n * n) {
            state.SkipWithError("load failed");
            return;
        }
        if (topology && !mesh->topology(true)) {
            state.SkipWithError("no topology");
            return;
        }
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
}

void BM_LoadPlainMesh(benchmark::State& s) { loadBenchmark<OvpOrvaElementMeshBase<OvSingleVector>>(s, false); }
void BM_LoadEnrichedMesh(benchmark::State& s) { loadBenchmark<EfemOrvaMesh>(s, false); }
void BM_LoadAndTopologyPlainMesh(benchmark::State& s)
{
    loadBenchmark<OvpOrvaElementMeshBase<OvSingleVector>>(s, true);
}
void BM_LoadAndTopologyEnrichedMesh(benchmark::State& s) { loadBenchmark<EfemOrvaMesh>(s, true); }

// state.range(0) sub-elements, two triangles per element in turn;
// state.range(1) Gauss attributes.
void BM_AddSubElements(benchmark::State& state)
{
    std::unique_ptr<EfemOrvaMesh> mesh = load<EfemOrvaMesh>();
    for (int g = 0; g < state.range(1); ++g) {
        auto* info = new OvValueInfo(QStringLiteral("g%1").arg(g), QString(), Unit(), OV_VK_GAUSS_ATTRIBUTE,
                                     OV_DIM_SCALAR, 1, 1);
        if (!mesh->addGaussAttributeSet(info)) {
            delete info;
            state.SkipWithError("no Gauss attribute");
            return;
        }
    }
    const arma::mat lower = {{-1, 1, 1}, {-1, -1, 1}};
    const int count = int(state.range(0));
    for (auto _ : state) {
        for (int k = 0; k < count; ++k)
            mesh->addSubElement(mesh->element(k / 2 % mesh->numCells()), new EfemSubElement(OV_TRI3, false, lower), 0);
        state.PauseTiming();
        mesh->clearEnrichedData();
        state.ResumeTiming();
    }
    state.counters["per sub-element"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// state.range(0): 0 plain, 1 with 10^3 elements in two halves, 2 those
// split along a fracture (none given: the split finds no crack).
void BM_Copy(benchmark::State& state)
{
    std::unique_ptr<EfemOrvaMesh> source = load<EfemOrvaMesh>();
    if (!source) {
        state.SkipWithError("load failed");
        return;
    }
    if (state.range(0) > 0)
        for (int e = 0; e < 1000; ++e) {
            EfemElement* element = source->element(e * 97 % source->numCells());
            source->addSubElement(element, new EfemSubElement(OV_QUAD4, false, {{-1, 0, 0, -1}, {-1, -1, 1, 1}}), 0);
            source->addSubElement(element, new EfemSubElement(OV_QUAD4, false, {{0, 1, 1, 0}, {-1, -1, 1, 1}}), 0);
        }
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<OvpOrvaElementMeshBase<OvSingleVector>> target =
            load<OvpOrvaElementMeshBase<OvSingleVector>>("makeEmpty");
        state.ResumeTiming();
        if (!target || !EfemMeshCopier(source.get(), target.get(), nullptr, logger()).copyAll(state.range(0) == 2)) {
            state.SkipWithError("copy failed");
            return;
        }
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
}

// state.range(0): the grid side (316 or 632); 10^3 segments from a cell's
// inside to its right edge, spread over the mesh, located; then 10^3
// two-cell fractures given their path points.
void BM_LocateSegments(benchmark::State& state)
{
    const int side = int(state.range(0));
    std::unique_ptr<EfemOrvaMesh> mesh = loadGrid(side);
    if (!mesh) {
        state.SkipWithError("load failed");
        return;
    }
    EfemTools tools(mesh.get(), EfemSolverOptions(), nullptr, {}, logger());
    arma::vec out;
    // Builds the cell index.
    tools.locateSegment(mesh.get(), {{0.5, 0.5}, {1, 0.5}}, out, 1e-6);
    QList<arma::mat> segments;
    for (int k = 0; k < 1000; ++k) {
        const double i = (k * 7919) % (side - 1), j = (k * 104729) % side;
        segments.append(arma::mat{{i + 0.25, j + 0.5}, {i + 1, j + 0.5}});
    }
    for (auto _ : state) {
        for (const arma::mat& s : segments)
            if (!tools.locateSegment(mesh.get(), s, out, 1e-6)) {
                state.SkipWithError("not located");
                return;
            }
        for (const arma::mat& s : segments) {
            EfemFracture f(2, 2, {s(0, 0), s(0, 1), s(1, 0) + 0.5, s(1, 1)});
            tools.computeFracturePathPoints(mesh.get(), &f, 1e-6);
            benchmark::DoNotOptimize(f.numPathPoints);
        }
    }
}

// state.range(0) path points in fractures of ten points along the rows of
// a 316 x 316 grid, each segment in its own cell; fresh mesh per run.
void BM_PathGhostNodes(benchmark::State& state)
{
    const int points = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<EfemOrvaMesh> mesh = loadGrid(316);
        for (int f = 0; f < points / 10; ++f) {
            auto* fracture = new EfemFracture(2, 2, {0, 0, 1, 1});
            QList<arma::vec> path;
            const int row = f % 316, first = (f / 316) * 10 % 300;
            for (int p = 0; p < 10; ++p)
                path.append(arma::vec{first + p + 0.5, row + 0.5 + 1e-3 * (f / 316)});
            fracture->addPathPoints(path, true);
            for (int p = 0; p < 9; ++p)
                fracture->appendElemCutPos(arma::vec{double(row * 316 + first + p), 100, 100}, true);
            mesh->addNaturalFracture(fracture);
        }
        EfemTools tools(mesh.get(), EfemSolverOptions(), nullptr, {}, logger());
        state.ResumeTiming();
        if (!tools.createPathGhostNodes(mesh.get())) {
            state.SkipWithError("ghost nodes refused");
            return;
        }
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_LocateSegments)->Arg(316)->Arg(632)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathGhostNodes)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A cut unit cell made enriched, with its cut-point record and fracture
// segment (fracture 0, a closed natural one) over all its ghost nodes.
std::unique_ptr<EfemOrvaMesh> cutCell(const char* maker, int ghosts)
{
    std::unique_ptr<EfemOrvaMesh> mesh = load<EfemOrvaMesh>(maker);
    if (!mesh)
        return nullptr;
    const int dim = mesh->nodeCoordInfo()->size();
    mesh->addNaturalFracture(
        new EfemFracture(2, dim, std::vector<double>(size_t(2 * dim), 0.0), QStringLiteral("NaturalFrac"),
                         QStringLiteral("Closed")));
    EfemElement* e = mesh->element(0);
    mesh->createEnrichedData(e);
    arma::vec record(arma::uword(ghosts + 1), arma::fill::zeros);
    for (int g = 0; g < ghosts; ++g) {
        record[arma::uword(g + 1)] = g;
        e->addGhostNode(OvMesh::setGhostFlag(g));
    }
    mesh->enrichedData(e)->appendCutPoint(record, true);
    mesh->enrichedData(e)->appendFractureSegment(record, true);
    return mesh;
}

// TetGen reports every run on the standard output: kept out of the timing.
struct QuietStdout {
    QuietStdout() : saved(dup(1))
    {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    int saved;
};

// One cut hex8 meshed by TetGen, in microseconds per element.
void BM_TetrahedralizeCutHex(benchmark::State& state)
{
    std::unique_ptr<EfemOrvaMesh> mesh = cutCell("makeCutCube", 4);
    EfemTools tools(mesh.get(), EfemSolverOptions(), nullptr, {}, logger());
    QList<arma::mat> tets;
    const QuietStdout quiet;
    for (auto _ : state) {
        tets.clear();
        if (!tools.tetrahedralizeElement(mesh.get(), mesh->element(0), tets)) {
            state.SkipWithError("not meshed");
            return;
        }
    }
    state.counters["tetrahedra"] = double(tets.size());
}
BENCHMARK(BM_TetrahedralizeCutHex)->Unit(benchmark::kMicrosecond);

// The square cut along x = 0.5 into two quads and a closed fracture piece,
// "S" and "Em" given at its ordinary points: the transfer to the new points
// (the counter gives the time per point), and one interpolation of both
// attributes at a point, its reference.
struct TransferFixture {
    TransferFixture() : mesh(cutCell("makeCutSquare", 2)), tools(mesh.get(), EfemSolverOptions(), nullptr, {}, logger())
    {
        e = mesh->element(0);
        for (const char* id : {"S", "Em"}) {
            mesh->addGaussAttributeSet(
                new OvValueInfo(id, QString(), Unit(), OV_VK_GAUSS_ATTRIBUTE, OV_DIM_VECTOR, 4, 1));
            sources.emplace_back(mesh->OvElementMesh::gaussAttributeAccessor(id, 0, true, Unit(), logger()));
            const OvIntegrationRule* rule = mesh->elementIntegrationRule(OV_QUAD4, 0);
            for (int i = 0; i < rule->numPoints(); ++i) {
                const arma::vec v = {1.0 + i, 2.0, 3.0, 4.0 - i};
                sources.back()->setValue(e, i, v.memptr());
            }
        }
        QList<arma::mat> pieces;
        tools.splitElement2D(mesh.get(), e, pieces, 1e-6);
        ok = tools.createSubElements(mesh.get(), e, pieces);
        coordinates.reset(mesh->nodeCoordAccessor(Unit(), logger()));
    }
    std::unique_ptr<EfemOrvaMesh> mesh;
    EfemTools tools;
    EfemElement* e = nullptr;
    std::vector<std::unique_ptr<OvGaussAccessor>> sources;
    std::unique_ptr<OvValueAccessor> coordinates;
    bool ok = false;
};

void BM_TransferGaussValues(benchmark::State& state)
{
    TransferFixture f;
    if (!f.ok) {
        state.SkipWithError("no sub-elements");
        return;
    }
    const int points = f.mesh->enrichedElementIntegrationRule(f.e, 0)->numPoints() +
                       f.mesh->fractureSubElement(f.e, 0)->numGaussPoints;
    for (auto _ : state)
        if (!f.tools.transferGaussValues(f.mesh.get(), f.e)) {
            state.SkipWithError("transfer failed");
            return;
        }
    state.counters["per point"] =
        benchmark::Counter(double(points), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TransferGaussValues)->Unit(benchmark::kMicrosecond);

void BM_GaussPointInterpolation(benchmark::State& state)
{
    TransferFixture f;
    const OvGaussToElementPointMInterpolator interpolator(OV_INTERP_SHAPE, QVariant(),
                                                          {f.sources[0].get(), f.sources[1].get()},
                                                          f.coordinates.get(), f.mesh.get());
    const arma::vec xi = {0.25, -0.5};
    QList<arma::vec> out;
    for (auto _ : state)
        benchmark::DoNotOptimize(interpolator.interpolate(f.e, xi, false, out, -1));
}
BENCHMARK(BM_GaussPointInterpolation)->Unit(benchmark::kMicrosecond);


// Tangent and update at one 2D point of each law.
void BM_FractureLawCall(benchmark::State& state)
{
    EfemFractureProperties p;
    p.gap = 1e-3;
    p.kn = 1e6;
    p.ks = 1e5;
    p.cohesion = 10.0;
    p.friction = 0.46;
    p.cutOff = 20.0;
    p.energy = 0.1;
    const int law = int(state.range(0));
    const arma::mat R = arma::eye(2, 2);
    arma::mat Dl(2, 2), Dg(2, 2);
    arma::vec t(2), tg(2);
    const arma::vec w0 = {0, 0}, t0 = law == 1 ? arma::vec{0, 50} : arma::vec{0, -100};
    const arma::vec w = law == 0 ? arma::vec{1e-5, -1e-5} : law == 1 ? arma::vec{1e-5, 5e-4} : arma::vec{1e-3, 0};
    bool yielded = false;
    for (auto _ : state) {
        if (law == 2) {
            EfemFractureLaw::naturalTangent(p, false, w, t0, R, Dl, Dg);
            EfemFractureLaw::naturalReturn(p, false, t0, Dl, w, w0, R, t, tg, yielded);
        } else {
            EfemFractureLaw::cohesiveTangent(p, 100.0, false, 0.0, w, t0, R, Dl, Dg);
            EfemFractureLaw::cohesiveReturn(p, 100.0, false, 0.0, t0, Dl, w, w0, R, t, tg);
        }
        benchmark::DoNotOptimize(tg.memptr());
    }
}

BENCHMARK(BM_FractureLawCall)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Copy)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPlainMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadEnrichedMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndTopologyPlainMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndTopologyEnrichedMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddSubElements)->Args({1000, 0})->Args({10000, 0})->Args({10000, 3})->Unit(benchmark::kMillisecond);
