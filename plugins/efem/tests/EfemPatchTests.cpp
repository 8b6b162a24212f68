// The patch test of a planar crack through a 3 x 3 x 3 block of unit hex8
// cells, enriched by the pre-processing of efem.init from the cut polygons
// of the plane (fracture data). The exact field, a uniform stress sigma in
// series with the crack's springs plus a constant jump w across the plane,
//   u(x) = eps x + w [m . x >= c],   a = w / 2 at every enriched node
// (a node's own side is taken off the enrichment), lies in the enriched
// space, so with the boundary nodes held at it (and the enriched values of
// the boundary nodes of cut cells) the discrete solution is the field
// itself. m points to the side the corners' order makes +1. The crack is a
// closed natural fracture: shear Ks w_s = t_s, and the normal closure from
// zero traction in one step, t_n = Gap Kn w_n / (Gap + w_n); or an open one
// under no stress, which opens rigidly.

#include "tests/EfemCutBlock.h"
#include "tests/EfemModelFixture.h"

#include "mesh/EfemEnrichedElementData.h"

#include "log/OvLogCategory.h"
#include "model/OvValueAccessor.h"
#include "unit/Unit.h"

#include <algorithm>
#include <memory>
#include <tuple>

// Named: the unity build shares one anonymous namespace among the tests.
namespace efem_patch {

using namespace efem_cut_block;

constexpr double kE = 1e5, kNu = 0.25, kKn = 1e6, kKs = 1e5, kGap = 10.0;

enum class Load { Compression, Shear, Opening };

// The field's strain, crack traction and jump for a load case.
struct Field {
    arma::mat33 eps;
    arma::vec3 w;
    arma::vec3 m;
    double c;

    Field(const Plane& plane, Load load)
    {
        m = arma::normalise(plane.normal);
        c = plane.c / arma::norm(plane.normal);
        arma::mat33 sigma(arma::fill::zeros);
        if (load != Load::Opening)
            sigma.diag().fill(-100.0);
        if (load == Load::Shear)
            sigma(0, 2) = sigma(2, 0) = 30.0;
        eps = ((1.0 + kNu) * sigma - kNu * arma::trace(sigma) * arma::eye(3, 3)) / kE;
        if (load == Load::Opening) {
            w = {1e-3, -2e-3, 1.5e-3};
            return;
        }
        const arma::vec3 t = sigma * m;
        const double tn = arma::dot(t, m);
        w = (t - tn * m) / kKs + (tn * kGap / (kGap * kKn - tn)) * m;
    }
    // A node on the plane counts on the side of m.
    bool above(const arma::vec3& x) const { return arma::dot(m, x) >= c - 1e-12; }
    arma::vec3 u(const arma::vec3& x) const { return eps * x + (above(x) ? w : arma::vec3(arma::fill::zeros)); }
};

QByteArray blockModel(const Plane& plane, Load load, bool hydro, const Cuts& cuts)
{
    const Field field(plane, load);
    const int m = kCells + 1;
    QByteArray fixed, enriched, drained, drainedJumps;
    for (int n = 0; n < m * m * m; ++n) {
        const arma::vec3 x = nodeAt(n);
        const bool boundary = arma::any(x == 0.0) || arma::any(x == double(kCells));
        const QByteArray id = QByteArray::number(n + 1);
        drained += "{" + id + ", 0},";
        if (cuts.cutNode[size_t(n)])
            drainedJumps += "{" + id + ", 0},";
        if (!boundary)
            continue;
        const arma::vec3 u = field.u(x);
        fixed += "{" + id + ", " + number(u[0]) + ", " + number(u[1]) + ", " + number(u[2]) + "},";
        if (cuts.cutNode[size_t(n)])
            enriched += "{" + id + ", " + number(field.w[0] / 2) + ", " + number(field.w[1] / 2) + ", " +
                        number(field.w[2] / 2) + "},";
    }
    const QByteArray state = load == Load::Opening ? "Open" : "Closed";
    const QByteArray free = "defVal = 1e20";
    QByteArray text =
        "Simulation{ name = 'patch', options = { maxThreads = 1 } }\n"
        "StateVar{ id = 'u', unit = 'm', dim = 3 }\nStateVar{ id = 'a1', unit = 'm', dim = 3 }\n"
        "StateVar{ id = 'P', unit = 'kPa' }\nStateVar{ id = 'Pa1', unit = 'kPa' }\n"
        "StateVar{ id = 'Pf', unit = 'kPa', affectedNodes = 'both' }\n"
        "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
        "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'K', unit = 'm/s' }, "
        "{ id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, { id = 'SPMax', unit = 'kPa' }, "
        "{ id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Kt', unit = 'kPa/m' }, "
        "{ id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' }, { id = 'Ufw', unit = 'kPa*s' }, "
        "{ id = 'Lkt', unit = 'm/(kPa*s)' }, { id = 'Lkb', unit = 'm/(kPa*s)' }, { id = 'Cf', unit = 'kPa' }, "
        "{ id = 'Phif', unit = 'rad' }, { id = 'Psif', unit = 'rad' }, { id = 'Tcut', unit = 'kPa' }}, "
        "values = {{ id = 'rock', E = " + number(kE) + ", nu = " + number(kNu) +
        ", h = 1, K = 1e-7, gw = 10, Pht = 0.1, SPMax = 1e9, Kn = " + number(kKn) + ", Ks = " + number(kKs) +
        ", Kt = " + number(kKs) + ", Gf = 1e9, Gap = " + number(kGap) +
        ", Ufw = 1e-6, Lkt = 0, Lkb = 0, Cf = 1e9, Phif = 0.5, Psif = 0, Tcut = 1e9 }} }\n"
        "Mesh{ id = 'e', typeName = 'Efem.mesh', coordinateDim = 3, coordinateUnit = 'm', useGhostNodes = true, "
        "stateVars = { 'u', 'a1'" + QByteArray(hydro ? ", 'P', 'Pa1', 'Pf'" : "") +
        " }, cellProperties = { 'mat' }, nodeData = {" + blockNodes() +
        "}, cellData = {{ cellType = 'hex8', cellGroup = 'all', mat = 1, cellList = {" + blockCells() + "} }}, "
        "naturalFractures = {{{0,0,0},{1,1,1}, 'NaturalFrac', '" + state + "'}}, "
        "fractureData = {{" + cuts.points + "}, {" + cuts.records + "}} }\n"
        "BoundaryCondition{ id = 'u', type = 'node displacements', mesh = 'e', properties = {"
        "{ id = 'ux', " + free + " }, { id = 'uy', " + free + " }, { id = 'uz', " + free + " }}, nodeValues = {" +
        fixed + "} }\n"
        "BoundaryCondition{ id = 'a', type = 'node enriched displacements', mesh = 'e', properties = {"
        "{ id = 'ax', " + free + " }, { id = 'ay', " + free + " }, { id = 'az', " + free + " }}, nodeValues = {" +
        enriched + "} }\n"
        "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n";
    if (!hydro)
        return text + "PhysicalMethod{ id = 'p', typeName = 'Efem.3D', type = 'fem', mesh = 'e', "
                      "materials = 'elastic', boundaryConditions = { 'u', 'a' } }\n";
    return text +
           "BoundaryCondition{ id = 'P', type = 'node pore pressure', mesh = 'e', properties = {{ id = 'P' }}, "
           "nodeValues = {" + drained + "} }\n"
           "BoundaryCondition{ id = 'Pa', type = 'node enriched pore pressure', mesh = 'e', properties = "
           "{{ id = 'Pa1' }}, nodeValues = {" + drainedJumps + "} }\n"
           "BoundaryCondition{ id = 'Pf', type = 'node fracture pressure', mesh = 'e', properties = {{ id = 'Pf' }}, "
           "nodeValues = {} }\n"
           "PhysicalMethod{ id = 'p', typeName = 'Efem.HydroMechanic3D', type = 'fem', mesh = 'e', "
           "materials = 'poroElastic', boundaryConditions = { 'u', 'a', 'P', 'Pa', 'Pf' } }\n";
}

// One static step; the drained fracture pressure on the ghost nodes that
// the pre-processing made.
const QByteArray kScript = R"(
local s = efem.init('p', 'ns', { type = 'static nonlinear', incrementsStrategy = 'load control',
  iterationsStrategy = 'load control', newtonRaphsonMode = 'full', loadPredictorIncrement = 1.0,
  loadMaxIncrement = 0.0, tolerance = 1e-13, iterationsMax = 30 }, { noPostProcessing = true })
local Pf = modelData:boundaryCondition('Pf')
if Pf then
  local mesh, seen = modelData:mesh('e'), {}
  local value = Pf:propertyAccessor('Pf')
  for c = 1, mesh:numCells() do
    local cell = mesh:cell(c)
    for k = cell:numNodes() + 1, cell:totalNumNodes() do
      local g = cell:nodeIndex(k)
      if not seen[g] then
        seen[g] = true
        value:setValue(Pf:addNodeLine(g), 0)
      end
    end
  end
end
local _, _, converged = efem.step(s, 1, true)
if converged ~= 1 then error('the step did not converge') end
print('script done')
)";

using PatchCase = std::tuple<Plane, Load, bool>;

class EfemPatch : public ::testing::TestWithParam<PatchCase>
{
protected:
    EfemPatch() : model(ORVA_PLUGIN_DIR) {}
    OvModelHarness model;
    OvLogCategory logger{QStringLiteral("test.efem")};
};

TEST_P(EfemPatch, CutBlockReproducesTheExactField)
{
    const auto& [plane, load, hydro] = GetParam();
    const Cuts cuts(plane);
    ASSERT_GT(cuts.numCut, 0);
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(blockModel(plane, load, hydro, cuts), kScript)))
        << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    ASSERT_TRUE(model.logged("script done")) << model.log();

    auto* m = dynamic_cast<EfemOrvaMesh*>(model.mesh("e"));
    ASSERT_NE(m, nullptr);
    const Field field(plane, load);
    // The corners' order makes the side of m +1.
    int enriched = 0;
    for (int c = 0; c < m->numCells(); ++c) {
        const EfemEnrichedElementData* d = m->element(c)->isEnriched() ? m->enrichedData(m->element(c)) : nullptr;
        if (!d)
            continue;
        ++enriched;
        ASSERT_EQ(d->nodeLists.size(), 8);
        for (int a = 0; a < 8; ++a)
            ASSERT_EQ(d->nodeLists[a], QList<int>{field.above(nodeAt(m->cell(c)->nodeIndex(a))) ? 1 : -1}) << c;
    }
    EXPECT_EQ(enriched, cuts.numCut);
    std::unique_ptr<OvValueAccessor> u(m->nodeValueAccessor("u", Unit(), logger)),
        a(m->nodeValueAccessor("a1", Unit(), logger));
    ASSERT_TRUE(u && a);
    const int numNodes = (kCells + 1) * (kCells + 1) * (kCells + 1);
    double scale = arma::norm(field.w);
    for (int n = 0; n < numNodes; ++n)
        scale = std::max(scale, arma::norm(field.u(nodeAt(n))));
    double uErr = 0.0, aErr = 0.0;
    for (int n = 0; n < numNodes; ++n) {
        const double* un = u->valueAt(n, nullptr);
        uErr = std::max(uErr, arma::norm(arma::vec3{un[0], un[1], un[2]} - field.u(nodeAt(n))));
        if (cuts.cutNode[size_t(n)]) {
            const double* an = a->valueAt(n, nullptr);
            aErr = std::max(aErr, arma::norm(arma::vec3{an[0], an[1], an[2]} - field.w / 2));
        }
    }
    EXPECT_LT(uErr, 1e-10 * scale);
    EXPECT_LT(aErr, 1e-10 * scale);
}

// The crack x = 1.5 in the cells with y < 2 only: its front runs along the
// edges at y = 2, whose nodes carry no jump and so no enriched dofs (with
// them the system had no stiffness there); the solve goes through and the
// crack's inner nodes slide.
TEST(EfemPatchFront, FrontNodesCarryNoEnrichedDofs)
{
    OvModelHarness model(ORVA_PLUGIN_DIR);
    const OvLogCategory logger(QStringLiteral("test.efem"));
    const Plane plane{"front", {1, 0, 0}, 1.5};
    const Cuts cuts(plane, [](int, int j, int) { return j < 2; });
    ASSERT_EQ(cuts.numCut, 6);
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(blockModel(plane, Load::Shear, false, cuts), kScript)))
        << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    ASSERT_TRUE(model.logged("script done")) << model.log();
    std::unique_ptr<OvValueAccessor> a(model.mesh("e")->nodeValueAccessor("a1", Unit(), logger));
    ASSERT_NE(a, nullptr);
    for (int n = 0; n < (kCells + 1) * (kCells + 1) * (kCells + 1); ++n) {
        const arma::vec3 x = nodeAt(n);
        if (!cuts.cutNode[size_t(n)] || x[0] == 0.0 || x[0] == kCells || x[1] == 0.0 || x[2] == 0.0 ||
            x[2] == kCells)
            continue;
        const double* an = a->valueAt(n, nullptr);
        const double slip = arma::norm(arma::vec3{an[0], an[1], an[2]});
        // A front node carries no enriched dofs: its value is never written, so exactly 0.
        if (x[1] == 2.0)
            EXPECT_EQ(slip, 0.0) << "front node " << n;
        else
            EXPECT_GT(slip, 1e-6) << "inner node " << n;
    }
}

// Pieces: x = 1.5 and x + y = 3.3 rectangles; x + y + z = 4.5 triangles and
// regular hexagons; 2x + 3y + 4z = 13.3 triangles, quadrilaterals (some
// trapezoids), pentagons and a hexagon.
const Plane kPlanes[] = {{"x", {1, 0, 0}, 1.5},
                         {"xy", {1, 1, 0}, 3.3},
                         {"xyz", {1, 1, 1}, 4.5},
                         {"oblique", {2, 3, 4}, 13.3}};

std::string caseName(const ::testing::TestParamInfo<PatchCase>& info)
{
    const Load load = std::get<1>(info.param);
    const char* what = load == Load::Compression ? "Compression" : load == Load::Shear ? "Shear" : "Opening";
    return std::string(std::get<0>(info.param).name) + what + (std::get<2>(info.param) ? "Hydro" : "Mechanic");
}

INSTANTIATE_TEST_SUITE_P(Planes, EfemPatch,
                         ::testing::Combine(::testing::ValuesIn(kPlanes),
                                            ::testing::Values(Load::Compression, Load::Shear, Load::Opening),
                                            ::testing::Bool()),
                         caseName);

}  // namespace efem_patch
