// The element loop's reads of a common physics (the dof map of each element
// and a 3-component state variable's element values), and a derived result
// computed at the Gauss points and extrapolated to the nodes, over hex8
// elements. Reported: time per element and allocations (expected 0 in the
// element loop, a fixed few per derived-result call).

#include "physics/OvpFemPhysicsCommon.h"

#include "OvTestMesh.h"

#include "log/OvLogCategory.h"
#include "model/OvElementDof.h"
#include "model/OvGaussAccessor.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvStateVar.h"
#include "model/OvValueInfo.h"
#include "testsupport/OvAllocationCounter.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"

#include <armadillo>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using Common = OvpFemPhysicsCommon;

// One logger shared by the physics and both benchmarks. It is made on the first call, so its
// QString name is not built during static initialization.
const OvLogCategory& benchLogger()
{
    static OvLogCategory logger(QStringLiteral("plugin.FemBench"));
    return logger;
}

// The smallest physics the element loop accepts: one state variable u with 3 components on hex8
// cells. fillElementData leaves the matrix and vector sets untouched, so assembly adds no cost of
// its own to the measurements.
class BenchPhysics : public OvpFemPhysicsCommon
{
public:
    // The description is filled here, after the base constructor has run, and is first needed when
    // Setup calls loadPrivateData. The id 0 of u is also the index that svAc(0) uses later.
    explicit BenchPhysics(OvSimulationData* sim) : OvpFemPhysicsCommon(sim, "b", "", nullptr, benchLogger())
    {
        Common::Value u;
        u.id = 0;
        u.name = QStringLiteral("u");
        Common::ValueType vector;
        vector.dimType = 1;
        vector.dim1 = 3;
        u.types = {vector};
        u.required = Common::RequiredIf(Common::RequiredIf::Always);
        _description.insert("dimension", 3);
        _description.insert("cellTypes", int(OV_HEX8));
        _description.insert("stateVars", QVariant::fromValue(Common::ValueList{u}));
    }
    const char* pluginName() const override { return "FemBench"; }
    const char* pluginType() const override { return "bench"; }
    const QMap<QString, QVariant>* physicsMetaDataMap() const override { return &_description; }
    FemResultType fillElementData(const OvElement*, OvpFemMatrixSet&, OvpFemVectorSet&) override { return FemOk; }
    void calcElementDerivedResultAtPoints(const OvElement*, int, const arma::Mat<double>& points, bool,
                                          arma::Mat<double>& values) override
    {
        // Each column of points is one point and yields one scalar in row 0, so values must
        // already have that many columns. The point (0.5, 0.5, 0.5) gives 1 + 0.5 + 0.25 = 1.75.
        for (arma::uword k = 0; k < points.n_cols; ++k)
            values(0, k) = 1.0 + points(0, k) + points(1, k) * points(2, k);
    }

private:
    QMap<QString, QVariant> _description;
};

// n x n x n hex8 elements with the state variable u loaded into a physics.
struct Setup {
    // The members are initialized in declaration order, so constants and options exist before sim
    // receives them. The physics is declared after sim and is therefore destroyed before it.
    explicit Setup(int n) : sim(nullptr, nullptr, constants, options)
    {
        mesh = new OvTestMesh(3);
        // Node numbers run fastest in i, then j, then k, and the loops below must add nodes in
        // that order. With n = 2, node(1, 2, 1) is 1 + 3 * (2 + 3 * 1) = 16.
        auto node = [n](int i, int j, int k) { return i + (n + 1) * (j + (n + 1) * k); };
        for (int k = 0; k <= n; ++k)
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i)
                    mesh->addNode(i, j, k);
        // The corners go around the lower face and then around the upper one. For n = 1 the single
        // cell is 0, 1, 3, 2, 4, 5, 7, 6.
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                    mesh->addCell(OV_HEX8, {node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k), node(i, j + 1, k),
                                            node(i, j, k + 1), node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1),
                                            node(i, j + 1, k + 1)});
        sim.modelData()->addMesh(mesh);
        // Each call makes a new record, so the state variable and the node value set of u do not
        // share one object.
        auto info = [] { return new OvValueInfo("u", "u", Unit(), OV_VK_NODE_STATE_VARIABLE, OV_DIM_VECTOR, 3, 1); };
        sim.modelData()->addStateVar(new OvStateVar(info()));
        mesh->addNodeValueSet(info(), -1, -1);
        mesh->addNodeValueSet(new OvValueInfo("T", "T", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1), -1, -1);
        mesh->addGaussAttributeSet(new OvValueInfo("g", "g", Unit(), OV_VK_GAUSS_ATTRIBUTE, OV_DIM_SCALAR, 1, 1));
        physics.reset(new BenchPhysics(&sim));
        QString error;
        // The environment is new, so the table the script returns is read from stack index 1.
        env.runScriptStr(QStringLiteral("return { mesh = 'testMesh' }"), QString(), "table", error);
        LuaTable table(&env, 1);
        loaded = physics->loadPrivateData(table);
    }

    QVariantMap constants;
    QVariantMap options;
    OvSimulationData sim;
    OvTestMesh* mesh = nullptr;
    AutoLuaEnv env;
    std::unique_ptr<BenchPhysics> physics;
    bool loaded = false;
};

void BM_DofMapAndElementValues(benchmark::State& state)
{
    // The benchmark library may call this function several times while it settles the iteration
    // count. The static keeps the mesh from being rebuilt, and its size is that of the first call.
    static Setup setup(int(state.range(0)));
    if (!setup.loaded) {
        state.SkipWithError("the physics did not load");
        return;
    }
    const OvValueAccessor* u = setup.physics->svAc(0);
    const int cells = setup.mesh->numCells();
    // Sized by the caller, as the element code does.
    arma::Col<double> v(8 * 3);
    // Counted only after v has its 24 entries, so the caller's own allocation stays out of the
    // result.
    const long before = OvAllocationCount();
    for (auto _ : state) {
        for (int c = 0; c < cells; ++c) {
            const OvElement* e = setup.mesh->testCell(c);
            const OvElementDof* dofs = setup.physics->dofMapping(e);
            benchmark::DoNotOptimize(dofs->numDof());
            setup.physics->fillElementNodeValues(u, e, v);
            benchmark::DoNotOptimize(v.memptr());
        }
    }
    // A total over the whole run, not per iteration: a single allocation anywhere in the loop
    // shows up.
    state.counters["allocs"] = double(OvAllocationCount() - before);
    // The rate is elements per second, and kInvert turns it into seconds per element: 10^6
    // elements in 0.05 s give 5e-8.
    state.counters["time/element"] =
        benchmark::Counter(double(cells) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DerivedResultToNodes(benchmark::State& state)
{
    static Setup setup(int(state.range(0)));
    if (!setup.loaded) {
        state.SkipWithError("the physics did not load");
        return;
    }
    // Both accessors are made before the count starts and reused by each iteration, so creating
    // them is neither timed nor counted.
    std::unique_ptr<OvValueAccessor> T(setup.mesh->nodeValueAccessor("T", Unit(), benchLogger()));
    std::unique_ptr<OvGaussAccessor> g(setup.mesh->gaussAttributeAccessor("g", Unit(), benchLogger()));
    const int cells = setup.mesh->numCells();
    const long before = OvAllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(setup.physics->calcDerivedResult(1 | 2, T.get(), g.get(), 0));
    // Divided by elements and iterations, a fixed number of allocations per call nearly vanishes:
    // 10 per call over 97336 elements give about 0.0001. A value near 1 would mean an allocation
    // in each element.
    state.counters["allocs/element"] = double(OvAllocationCount() - before) / double(cells) / double(state.iterations());
    state.counters["time/element"] =
        benchmark::Counter(double(cells) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// 100^3 = 10^6 elements on 101^3 = 1030301 nodes.
BENCHMARK(BM_DofMapAndElementValues)->Arg(100)->Unit(benchmark::kMillisecond);
// 46^3 = 97336 elements.
BENCHMARK(BM_DerivedResultToNodes)->Arg(46)->Unit(benchmark::kMillisecond);
