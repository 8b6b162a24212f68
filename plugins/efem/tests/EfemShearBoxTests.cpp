// The shear box through the process functions: a row of elastic cells cut
// at mid height by one natural fracture (its pieces from the model file's
// sub-element data, the rest of the enrichment set by hand, as the
// pre-processing that derives it is not in this build), pressed by a
// normal force and sheared by moving its top with efem.init / efem.step.
// Once every fracture point slides, the top carries
//   (Cf - sigma_n tan(phi)) A = 67.735 A   (Cf 10 kPa, phi 30 deg, sigma_n -100 kPa)
// whatever the normal traction's spread: the yield line is linear in it
// and the normal tractions sum to the applied force.

#include "tests/EfemElementSets.h"
#include "tests/EfemModelFixture.h"

#include "mesh/EfemEnrichedElementData.h"
#include "physics/EfemMechanic.h"

#include "OvSimulation.h"
#include "materials/OvpMechanicPoint.h"
#include "mechanics/OvpMechanicalPhysics.h"
#include "model/OvElementDof.h"
#include "model/OvGaussAccessor.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"

#include <luakit/LuaEnv.h>

#include <lua.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kCells = 4;                   // along x, unit widths
constexpr double kHeight = 0.5;             // fracture at kHeight / 2
constexpr double kWidth = 0.5;              // plane width h (2D)
constexpr double kNormalStress = -100.0;    // kPa
constexpr double kCohesion = 10.0;          // kPa
const double kPhi = std::atan(1.0) * 4.0 / 6.0;
constexpr double kSlip = 4e-3;              // final top displacement (m)
constexpr int kSteps = 16;

QByteArray number(double v) { return QByteArray::number(v, 'g', 17); }

// Nodes (i, layer) in 2D and (i, j, layer) in 3D (j = 0, 1), ghost nodes at
// mid height below each column of nodes, cells side by side along x.
struct Box {
    int dim;
    int columns() const { return dim == 2 ? kCells + 1 : 2 * (kCells + 1); }
    int node(int i, int j, int layer) const { return layer * columns() + j * (kCells + 1) + i + 1; }
    int ghost(int i, int j) const { return j * (kCells + 1) + i + 1; }
    double area() const { return kCells * (dim == 2 ? kWidth : 1.0); }

    QByteArray model(int threads) const
    {
        const QByteArray d = QByteArray::number(dim);
        QByteArray nodes, ghosts, cells, pieces, top, bottom, forces;
        for (int layer = 0; layer < 2; ++layer)
            for (int j = 0; j < dim - 1; ++j)
                for (int i = 0; i <= kCells; ++i) {
                    nodes += "{" + number(i) + (dim == 3 ? "," + number(j) : "") + "," + number(layer * kHeight) + "},";
                    (layer ? top : bottom) += QByteArray::number(node(i, j, layer)) + ",";
                    if (layer == 0)
                        ghosts += "{" + number(i) + (dim == 3 ? "," + number(j) : "") + "," +
                                  number(kHeight / 2.0) + "},";
                    // The normal force spread over the top by tributary areas.
                    const double share = (i == 0 || i == kCells ? 0.5 : 1.0) * (dim == 2 ? kWidth : 0.5);
                    if (layer)
                        forces += "{" + QByteArray::number(node(i, j, layer)) + ", {0," + (dim == 3 ? "0," : "") +
                                  number(kNormalStress * share) + "}},";
                }
        auto list = [](std::initializer_list<int> v) {
            QByteArray s;
            for (int k : v)
                s += QByteArray::number(k) + ",";
            return s;
        };
        for (int i = 0; i < kCells; ++i) {
            const QByteArray e = QByteArray::number(i + 1);
            QByteArray lower, upper, crack, cell, ghostList;
            if (dim == 2) {
                cell = list({node(i, 0, 0), node(i + 1, 0, 0), node(i + 1, 0, 1), node(i, 0, 1)});
                ghostList = list({ghost(i, 0), ghost(i + 1, 0)});
                lower = "cellType = 'quad4', " + list({node(i, 0, 0), node(i + 1, 0, 0), -ghost(i + 1, 0), -ghost(i, 0)});
                upper = "cellType = 'quad4', " + list({-ghost(i, 0), -ghost(i + 1, 0), node(i + 1, 0, 1), node(i, 0, 1)});
                crack = "cellType = 'bar2', fracture = true, " + list({-ghost(i, 0), -ghost(i + 1, 0)});
            } else {
                const QByteArray face = list({-ghost(i, 0), -ghost(i + 1, 0), -ghost(i + 1, 1), -ghost(i, 1)});
                auto layerOf = [&](int layer) {
                    return list({node(i, 0, layer), node(i + 1, 0, layer), node(i + 1, 1, layer), node(i, 1, layer)});
                };
                cell = layerOf(0) + layerOf(1);
                ghostList = list({ghost(i, 0), ghost(i + 1, 0), ghost(i + 1, 1), ghost(i, 1)});
                lower = "cellType = 'hex8', " + layerOf(0) + face;
                upper = "cellType = 'hex8', " + face + layerOf(1);
                crack = "cellType = 'quad4', fracture = true, " + face;
            }
            cells += "{" + cell + " ghostNodes = {" + ghostList + "}},";
            for (const QByteArray& piece : {lower, upper, crack})
                pieces += "{ element = " + e + ", " + piece + "},";
        }
        const QByteArray free = dim == 2 ? "" : ", 0";
        const QByteArray mid = number(kHeight / 2);
        QByteArray fracture = dim == 2 ? "naturalFractures = {{{0," + mid + "}, {" + number(kCells) + "," + mid +
                                             "}, 'NaturalFrac', 'Closed'}}, "
                                       : "naturalFractures = {{{0,0," + mid + "}, {" + number(kCells) + ",1," + mid +
                                             "}, 'NaturalFrac', 'Closed'}}, ";
        if (dim == 2) {
            // In by the left side (code 4), out by the right one (code 2) of every cell.
            fracture += "fractureData = {{" + ghosts + "}, {";
            for (int i = 0; i < kCells; ++i)
                fracture += "{" + list({i + 1, 1, 0, 4, ghost(i, 0), 2, ghost(i + 1, 0)}) + "},";
            fracture += "}}, ";
        }
        return "Simulation{ name = 'shear-box', options = { maxThreads = " + QByteArray::number(threads) + " } }\n"
               "StateVar{ id = 'u', unit = 'm', dim = " + d + " }\nStateVar{ id = 'a1', unit = 'm', dim = " + d + " }\n"
               "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
               "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'SPMax', unit = 'kPa' }, "
               "{ id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Kt', unit = 'kPa/m' }, "
               "{ id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' }, { id = 'Cf', unit = 'kPa' }, "
               "{ id = 'Phif', unit = 'rad' }, { id = 'Psif', unit = 'rad' }, { id = 'Tcut', unit = 'kPa' }}, "
               "values = {{ id = 'rock', E = 1e5, nu = 0.25, h = " + number(kWidth) +
               ", SPMax = 100, Kn = 1e6, Ks = 1e5, Kt = 1e5, Gf = 0.1, Gap = 1e-3, Cf = " + number(kCohesion) +
               ", Phif = " + number(kPhi) + ", Psif = 0, Tcut = 20 }} }\n"
               "Mesh{ id = 'e', typeName = 'Efem.mesh', coordinateDim = " + d +
               ", coordinateUnit = 'm', useGhostNodes = true, stateVars = { 'u', 'a1' }, cellProperties = { 'mat' }, "
               "nodeData = {" + nodes + "}, ghostData = {" + ghosts + "}, cellData = {{ cellType = '" +
               (dim == 2 ? "quad4" : "hex8") + "', cellGroup = 'all', mat = 1, cellList = {" + cells + "} }}, "
               "subElementData = {" + pieces + "}, " + fracture +
               "nodeSetData = {{ id = 'bottom', nodeList = {" + bottom + "} }, { id = 'top', nodeList = {" + top +
               "} }} }\n"
               // The top's slip (the second line) is moved by the script; in 3D it is held across.
               "BoundaryCondition{ id = 'supports', type = 'node displacements', mesh = 'e', properties = {"
               "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }" + (dim == 3 ? ", { id = 'uz', defVal = 1e20 }" : "") +
               "}, nodeValues = {{ 'bottom', 0, 0" + free + " }, { 'top', 0" + free + " }} }\n"
               "BoundaryCondition{ id = 'load', type = 'node concentrated forces', mesh = 'e', properties = {"
               "{ id = 'f', unit = 'kN', dim = " + d + " }}, nodeValues = {" + forces + "} }\n"
               "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
               "PhysicalMethod{ id = 'p', typeName = 'Efem." + (dim == 2 ? "PlaneStrain" : "3D") +
               "', type = 'fem', mesh = 'e', materials = 'elastic', boundaryConditions = { 'supports', 'load' } }\n";
    }
};

// The whole normal force in the first step, then the top moved step by step.
const QByteArray kScript = R"(
local s = efem.init('p', 'ns', { type = 'static nonlinear', incrementsStrategy = 'load control',
  iterationsStrategy = 'load control', newtonRaphsonMode = 'full', loadPredictorIncrement = 1.0,
  loadMaxIncrement = 0.0, tolerance = 1e-11, iterationsMax = 200, numThreads = threads },
  { noPreProcessing = true, noPostProcessing = true })
local supports = modelData:boundaryCondition('supports')
local ux = supports:propertyAccessor('ux')
for step = 0, steps do
  ux:setValue(2, slip * step / steps)
  supports:reloadNodeBoundaryData(2)
  local _, _, converged = efem.step(s, step + 1, true)
  if converged ~= 1 then error(string.format('Step %d did not converge', step)) end
  recordShearForce()
end
print('script done')
)";

class EfemShearBox : public ::testing::TestWithParam<int>
{
protected:
    EfemMechanic* physics() const
    {
        return dynamic_cast<EfemMechanic*>(model->data()->solutionData()->physics().value("p"));
    }
    EfemOrvaMesh* mesh() const { return dynamic_cast<EfemOrvaMesh*>(model->mesh("e")); }

    // Loads the box into the harness, enriches it and runs the script; the
    // top's reaction after each step goes to forces.
    void run(OvModelHarness& harness, int threads)
    {
        model = &harness;
        forces.clear();
        const QByteArray globals = "local steps, slip, threads = " + QByteArray::number(kSteps) + ", " +
                                   number(kSlip) + ", " + QByteArray::number(threads) + "\n";
        ASSERT_TRUE(harness.loadModel(OvModelHarness::withScript(box.model(threads), globals + kScript)))
            << harness.log();
        ASSERT_NE(physics(), nullptr) << harness.log();
        enrich();
        lua_State* L = harness.simulation().env()->state();
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, &EfemShearBox::recordShearForce, 1);
        lua_setglobal(L, "recordShearForce");
        ASSERT_TRUE(harness.run()) << harness.log();
        ASSERT_TRUE(harness.logged("script done")) << harness.log();
        ASSERT_EQ(forces.size(), size_t(kSteps + 1));
    }
    bool isTop(int node) const { return node >= box.columns(); }

    // Node sides -1 below the fracture, +1 above; the lower piece is the
    // first sub-element; the normal of every crack points up, to the top side.
    void enrich()
    {
        EfemOrvaMesh* m = mesh();
        for (int c = 0; c < m->numCells(); ++c) {
            EfemElement* e = m->element(c);
            EfemEnrichedElementData* data = m->enrichedData(e);
            ASSERT_NE(data, nullptr) << c;
            ASSERT_EQ(data->numRegularSubElements, 2);
            ASSERT_EQ(data->numFractureSubElements(), 1);
            data->appendElementMatrix(arma::mat(arma::rowvec{0.0, 1.0}));
            data->setCutPointCount(1, 0);
            QList<QList<int>> sides;
            for (int i = 0; i < e->numNodes(); ++i)
                sides << QList<int>{isTop(e->nodeIndex(i)) ? 1 : -1};
            data->setNodeLists(sides);
            for (int p = 0; p < data->rule->numPoints(); ++p)
                data->appendFractureNodeList({{data->rule->subElementIndex(p) == 0 ? -1 : 1}});
            data->appendTopNodeList({{1}});
            data->appendBottomNodeList({{-1}});
            data->addSidePair(0, 0, true);
            data->addFlag(false, true);
        }
    }

    // The top's reaction along x: the internal forces of its displacement dofs.
    double topReaction()
    {
        EfemMechanic* p = physics();
        EfemOrvaMesh* m = mesh();
        double sum = 0.0;
        for (int c = 0; c < m->numCells(); ++c) {
            const EfemElement* e = m->element(c);
            const OvElementDof* map = p->dofMapping(e);
            EfemElementSets sets(map->numDof());
            if (!p->beforeElementStiffnessLoop(sets.matrices, sets.vectors) ||
                p->fillElementData(e, sets.matrices, sets.vectors) != OvpFemPhysics::FemOk)
                return std::nan("");
            const arma::vec F = sets.F();
            int offset = 0;
            for (int i = 0; i < e->numNodes(); ++i) {
                if (isTop(e->nodeIndex(i)))
                    sum += F(arma::uword(offset));
                offset += map->nodeDofList(i).size();
            }
        }
        return sum;
    }

    static int recordShearForce(lua_State* L)
    {
        auto* self = static_cast<EfemShearBox*>(lua_touserdata(L, lua_upvalueindex(1)));
        self->forces.push_back(self->topReaction());
        return 0;
    }

    OvModelHarness* model = nullptr;
    Box box{GetParam()};
    std::vector<double> forces;
};

TEST_P(EfemShearBox, SlidingBlockCarriesTheMohrCoulombStrength)
{
    OvModelHarness sequential(ORVA_PLUGIN_DIR);
    ASSERT_NO_FATAL_FAILURE(run(sequential, 0));

    const double strength = (kCohesion - kNormalStress * std::tan(kPhi)) * box.area();
    EXPECT_NEAR(strength / box.area(), 67.735, 5e-4);
    // No shear in the first step; a first slip inside the elastic range;
    // then the peak, held while the block slides.
    EXPECT_NEAR(forces.front(), 0.0, 1e-9 * strength);
    EXPECT_LT(std::fabs(forces[1]), 0.9 * strength);
    double peak = 0.0;
    for (double f : forces)
        peak = std::max(peak, std::fabs(f));
    EXPECT_NEAR(peak, strength, 1e-6 * strength);
    EXPECT_NEAR(std::fabs(forces.back()), strength, 1e-6 * strength);

    // Every crack point slides on the yield line in compression, and its
    // segment is marked.
    EfemOrvaMesh* m = mesh();
    OvpMechanicPoint* mp = physics()->auxiliaryPhysics()->mechanicPoint();
    const int s = 2 * box.dim;
    const arma::uword normal = box.dim == 2 ? 1 : 2;
    for (int c = 0; c < m->numCells(); ++c) {
        const EfemElement* e = m->element(c);
        const EfemEnrichedElementData* data = m->enrichedData(e);
        const EfemSubElement* crack = data->subElements[data->numRegularSubElements];
        EXPECT_TRUE(data->flags.value(0)) << c;
        for (int i = 0; i < crack->numGaussPoints; ++i) {
            const int g = crack->firstGaussPoint + i;
            const arma::vec t(mp->savedAc(OvpMechanicPoint::newStress)->valueAt(e, g, nullptr), arma::uword(s));
            const double tau = box.dim == 2 ? t(3) : std::hypot(t(4), t(5));
            EXPECT_LT(t(normal), 0.0) << c << " " << i;
            EXPECT_NEAR(std::fabs(tau), kCohesion - t(normal) * std::tan(kPhi), 1e-8 * strength) << c << " " << i;
        }
    }

    // Eight threads: the elements share one material point, so the assembly
    // stays sequential and gives the same reactions.
    const std::vector<double> once = forces;
    OvModelHarness threaded(ORVA_PLUGIN_DIR);
    ASSERT_NO_FATAL_FAILURE(run(threaded, 8));
    EXPECT_EQ(forces, once);
}

INSTANTIATE_TEST_SUITE_P(PlaneStrainAnd3D, EfemShearBox, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 2 ? std::string("PlaneStrain") : std::string("Solid3D");
                         });

}  // namespace
