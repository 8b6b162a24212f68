// The enriched mechanics on one or two quad4 cells: an uncut element is the
// solid plugin's plane-strain element, and a cell cut by a straight
// fracture (hand-made enrichment data, enrichment "a1") has the jump, the
// tractions and the forces of its fracture law.

#include "tests/EfemElementSets.h"
#include "tests/EfemModelFixture.h"

#include "materials/EfemMaterial.h"
#include "mesh/EfemFracture.h"
#include "physics/EfemMechanic.h"
#include "tools/EfemPre.h"

#include "log/OvLogCategory.h"
#include "materials/OvpMechanicPoint.h"
#include "mechanics/OvpMechanicalPhysics.h"
#include "model/OvElementDof.h"
#include "model/OvGaussAccessor.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "model/OvValueAccessor.h"
#include "unit/Unit.h"

#include <luakit/LuaEnv.h>
#include <QTemporaryDir>

#include <lua.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A solid and an enriched mesh of the same cells, each with its physics.
QByteArray twoPhysicsModel(const QByteArray& nodes, const QByteArray& cells, const QByteArray& constants,
                           const QByteArray& efemType = "PlaneStrain", const QByteArray& materials = "'elastic'",
                           int dim = 2, const QByteArray& cellType = "quad4")
{
    const QByteArray d = QByteArray::number(dim);
    const QByteArray solidType = dim == 3 ? "3D" : "PlaneStrain";
    const QByteArray props = "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, "
                             "{ id = 'SPMax', unit = 'kPa' }, { id = 'Kn', unit = 'kPa/m' }, "
                             "{ id = 'Ks', unit = 'kPa/m' }, { id = 'Kt', unit = 'kPa/m' }, { id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' }, "
                             "{ id = 'Cf', unit = 'kPa' }, { id = 'Phif', unit = 'rad' }, { id = 'Psif', unit = 'rad' }, "
                             "{ id = 'Tcut', unit = 'kPa' }";
    const QByteArray geometry = "coordinateDim = " + d + ", coordinateUnit = 'm', stateVars = { 'u' }, "
                                "cellProperties = { 'mat' }, nodeData = {" + nodes + "}, cellData = {{ cellType = '" +
                                cellType + "', cellGroup = 'all', mat = 1, cellList = {" + cells + "} }}";
    QByteArray efemGeometry = geometry;
    efemGeometry.replace("stateVars = { 'u' }", "stateVars = { 'u', 'a1' }");
    return "Simulation{ name = 'efem', options = { maxThreads = 0 } }\n"
           "StateVar{ id = 'u', unit = 'm', dim = " + d + " }\nStateVar{ id = 'a1', unit = 'm', dim = " + d + " }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {" + props +
           "}, values = {{ id = 'one', " + constants + " }} }\n"
           "Mesh{ id = 's', typeName = 'OrvaMesh.elem', " + geometry + " }\n"
           "Mesh{ id = 'e', typeName = 'Efem.mesh', " + efemGeometry + " }\n"
           "PhysicalMethod{ id = 'solid', typeName = 'SolidFemPhysics." + solidType + "', type = 'fem', mesh = 's', "
           "materials = 'elastic' }\n"
           "PhysicalMethod{ id = 'p', typeName = 'Efem." + efemType + "', type = 'fem', mesh = 'e', materials = " +
           materials + " }\n";
}

const QByteArray kConstants = "E = 1000, nu = 0.25, h = 0.5, SPMax = 100, Kn = 1e6, Ks = 1e5, Kt = 1e5, Gf = 0.1, "
                              "Gap = 1e-3, "
                              "Cf = 10, Phif = 0.5235987755982988, Psif = 0, Tcut = 50";

class EfemMechanicModel : public EfemMeshModel
{
protected:
    bool loadModel(const QByteArray& text)
    {
        return model.loadModel(OvModelHarness::withScript(text, ""));
    }
    OvpFemPhysics* physics(const char* id) const
    {
        return dynamic_cast<OvpFemPhysics*>(model.data()->solutionData()->physics().value(id));
    }
    EfemMechanic* efemPhysics() const { return dynamic_cast<EfemMechanic*>(physics("p")); }
    void setNodeValues(const char* mesh, const char* id, int node, double x, double y)
    {
        std::unique_ptr<OvValueAccessor> acc(model.mesh(mesh)->nodeValueAccessor(id, Unit(), logger));
        ASSERT_NE(acc, nullptr);
        const double v[2] = {x, y};
        acc->setValue(node, v);
    }
    const OvElement* cell(const char* mesh, int i) const
    {
        return static_cast<const OvElement*>(static_cast<OvCellMesh*>(model.mesh(mesh))->cell(i));
    }
    OvLogCategory logger{QStringLiteral("test.efem")};
};

// Distorted cells: the enriched physics' uncut element equals the solid
// plugin's element ("PlaneStrain" with the thickness 0.5, "3D").
TEST_F(EfemMechanicModel, UncutElementIsTheSolidElement)
{
    struct Case {
        int dim;
        const char* type;
        QByteArray cellType, nodes, cells;
    } const cases[] = {
        {2, "PlaneStrain", "quad4", "{0,0},{2,0.2},{2.3,1.7},{-0.2,1.2}", "{1,2,3,4}"},
        {2, "PlaneStrain", "tri3", "{0,0},{2,0.2},{0.3,1.7}", "{1,2,3}"},
        {3, "3D", "hex8",
         "{0,0,0},{1.1,0,0.1},{1,1,0},{0,1.2,0},{0,0.1,1},{1,0,1.2},{1.2,1.1,1},{0,1,0.9}", "{1,2,3,4,5,6,7,8}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cellType.constData());
        OvModelHarness one(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(one.loadModel(OvModelHarness::withScript(
            twoPhysicsModel(c.nodes, c.cells, kConstants, c.type, "'elastic'", c.dim, c.cellType), "")))
            << one.log();
        auto* solid = dynamic_cast<OvpFemPhysics*>(one.data()->solutionData()->physics().value("solid"));
        auto* efem = dynamic_cast<EfemMechanic*>(one.data()->solutionData()->physics().value("p"));
        ASSERT_NE(solid, nullptr);
        ASSERT_NE(efem, nullptr) << one.log();
        const auto* se = static_cast<const OvElement*>(static_cast<OvCellMesh*>(one.mesh("s"))->cell(0));
        const auto* ee = static_cast<const OvElement*>(static_cast<OvCellMesh*>(one.mesh("e"))->cell(0));
        const int n = se->numNodes() * c.dim;
        arma::vec U(n);
        for (int i = 0; i < n; ++i)
            U(i) = 1e-3 * std::sin(1.0 + 2.3 * i);
        for (const char* mesh : {"s", "e"}) {
            std::unique_ptr<OvValueAccessor> acc(one.mesh(mesh)->nodeValueAccessor("u", Unit(), logger));
            for (int i = 0; i < se->numNodes(); ++i)
                acc->setValue(i, U.memptr() + i * c.dim);
        }
        EfemElementSets a(n), b(n);
        ASSERT_TRUE(solid->beforeElementStiffnessLoop(a.matrices, a.vectors));
        ASSERT_TRUE(efem->beforeElementStiffnessLoop(b.matrices, b.vectors));
        ASSERT_EQ(solid->fillElementData(se, a.matrices, a.vectors), OvpFemPhysics::FemOk) << one.log();
        ASSERT_EQ(efem->fillElementData(ee, b.matrices, b.vectors), OvpFemPhysics::FemOk) << one.log();
        const arma::mat Ks = a.K(), Ke = b.K();
        ASSERT_EQ(Ke.n_rows, arma::uword(n));
        EXPECT_LE(arma::abs(Ks - Ke).max(), 1e-12 * arma::abs(Ks).max());
        EXPECT_LE(arma::abs(a.F() - b.F()).max(), 1e-12 * arma::abs(a.F()).max());
        // Linear elastic: F = K u.
        EXPECT_LE(arma::abs(Ke * U - b.F()).max(), 1e-12 * arma::abs(b.F()).max());
        EXPECT_EQ(efem->dofMapping(ee), efem->dofMapping(ee));
        EXPECT_EQ(efem->dofMapping(ee)->numDof(), n);
    }
}

// The unit square element e cut at x = 1/2 (sides -1 left, +1 right;
// top face the left one: tangent +y, normal -x), enrichment number 1.
bool cutAtHalf(EfemOrvaMesh* m, EfemElement* e, bool cohesive)
{
    if (m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, arma::mat{{-1, 0, 0, -1}, {-1, -1, 1, 1}}), 0) != 0 ||
        m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, arma::mat{{0, 1, 1, 0}, {-1, -1, 1, 1}}), 0) != 1 ||
        m->addSubElement(e, new EfemSubElement(OV_BAR2, true, arma::mat{{0, 0}, {-1, 1}}), 0) != 2)
        return false;
    EfemEnrichedElementData* data = m->enrichedData(e);
    data->numRegularSubElements = 2;
    data->appendElementMatrix(arma::mat{{0, 1}});
    data->setCutPointCount(1, 0);
    data->setNodeLists({{-1}, {1}, {1}, {-1}});
    for (int p = 0; p < data->rule->numPoints(); ++p)
        data->appendFractureNodeList({{data->rule->subElementIndex(p) == 0 ? -1 : 1}});
    data->appendTopNodeList({{-1}});
    data->appendBottomNodeList({{1}});
    data->addSidePair(cohesive ? 1 : 0, 0, true);
    data->addFlag(false, true);
    return true;
}

// The unit square cut at x = 1/2 (sides -1 left, +1 right; top face +1),
// with the enrichment numbered 1.
class EfemCutElementModel : public EfemMechanicModel
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loadModel(twoPhysicsModel("{0,0},{1,0},{1,1},{0,1}", "{1,2,3,4}", kConstants + ", Ks = 1e5")))
            << model.log();
        m = efem();
        ASSERT_NE(efemPhysics(), nullptr) << model.log();
        e = m->element(0);
        ASSERT_TRUE(cutAtHalf(m, e, cohesive));
    }
    // u_i = c + s_i d and a_i = d: rigid pieces, a jump of 2 d.
    void setRigidPieces(double cx, double cy, double dx, double dy)
    {
        const int sides[4] = {-1, 1, 1, -1};
        for (int i = 0; i < 4; ++i) {
            setNodeValues("e", "u", i, cx + sides[i] * dx, cy + sides[i] * dy);
            setNodeValues("e", "a1", i, dx, dy);
        }
    }
    arma::vec gaussValue(const char* name, int ip) const
    {
        OvpMechanicPoint* mp = efemPhysics()->auxiliaryPhysics()->mechanicPoint();
        const int code = QByteArray(name) == "strain" ? OvpMechanicPoint::newStrain : OvpMechanicPoint::newStress;
        const double* v = mp->savedAc(code)->valueAt(e, ip, nullptr);
        return arma::vec(v, 4);
    }
    EfemOrvaMesh* m = nullptr;
    EfemElement* e = nullptr;
    bool cohesive = false;
};

TEST_F(EfemCutElementModel, LayoutAndContinuumBlock)
{
    EfemMechanic* p = efemPhysics();
    const OvElementDof* map = p->dofMapping(e);
    ASSERT_NE(map, nullptr) << model.log();
    EXPECT_EQ(map->numDof(), 16);
    EXPECT_EQ(map->nodeDofList(0), QList<int>({0, 1, 2, 3}));
    // Held by the data until the fracture names the element again.
    EXPECT_EQ(p->dofMapping(e), map);

    EfemElementSets enriched(16), plain(8);
    ASSERT_TRUE(p->beforeElementStiffnessLoop(enriched.matrices, enriched.vectors));
    ASSERT_EQ(p->fillElementData(e, enriched.matrices, enriched.vectors), OvpFemPhysics::FemOk) << model.log();
    OvpFemPhysics* solid = physics("solid");
    ASSERT_EQ(solid->fillElementData(cell("s", 0), plain.matrices, plain.vectors), OvpFemPhysics::FemOk);
    const arma::mat K = enriched.K(), K0 = plain.K();
    const arma::uvec regular = {0, 1, 4, 5, 8, 9, 12, 13};
    EXPECT_LE(arma::abs(K(regular, regular) - K0).max(), 1e-10 * arma::abs(K0).max());
    EXPECT_LE(arma::abs(K - K.t()).max(), 1e-9 * arma::abs(K).max());

    // A translation with no enriched values gives no force.
    setRigidPieces(0.3, -0.2, 0, 0);
    EfemElementSets moved(16);
    ASSERT_EQ(p->fillElementData(e, moved.matrices, moved.vectors), OvpFemPhysics::FemOk);
    EXPECT_LE(arma::abs(moved.F()).max(), 1e-9);
}

// Two rigid pieces sliding along the fracture: no bulk strain, a jump of
// 2 d at every fracture point; the natural law carries Ks times the slip
// until the friction limit Cf - sigma tan(phi) (sigma = 0 here: Cf).
TEST_F(EfemCutElementModel, SlidingPiecesCarryTheNaturalLawTraction)
{
    EfemMechanic* p = efemPhysics();
    const EfemEnrichedElementData* data = m->enrichedData(e);
    const EfemSubElement* crack = data->subElements[2];
    const double h = 0.5, L = 1.0, Ks = 1e5;
    for (const double slip : {2e-5, 1e-3}) {
        SCOPED_TRACE(slip);
        setRigidPieces(0.1, 0.2, 0, slip / 2.0);
        EfemElementSets sets(16);
        ASSERT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
        ASSERT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
        for (int ip = 0; ip < data->rule->numPoints(); ++ip)
            EXPECT_LE(arma::abs(gaussValue("strain", ip)).max(), 1e-12) << ip;
        const double tau = std::min(Ks * slip, 10.0);
        arma::vec F = sets.F();
        arma::vec sum(2, arma::fill::zeros);
        for (int i = 0; i < 4; ++i) {
            // No force on the regular dofs: the pieces are rigid.
            EXPECT_NEAR(F(4 * i), 0.0, 1e-9);
            EXPECT_NEAR(F(4 * i + 1), 0.0, 1e-9);
            sum += F.subvec(4 * i + 2, 4 * i + 3);
        }
        for (int i = 0; i < crack->numGaussPoints; ++i) {
            const arma::vec jump = gaussValue("strain", crack->firstGaussPoint + i);
            // Shear in xy, normal in yy: the tangent is +y.
            EXPECT_NEAR(std::fabs(jump(3)), slip, 1e-12);
            EXPECT_NEAR(jump(1), 0.0, 1e-12);
            const arma::vec t = gaussValue("stress", crack->firstGaussPoint + i);
            EXPECT_NEAR(std::fabs(t(3)), tau, 1e-9 * tau);
        }
        // The enriched forces sum to (top - bottom) side times the traction
        // over the fracture: 2 tau L h along y.
        EXPECT_NEAR(std::fabs(sum(1)), 2.0 * tau * L * h, 1e-9 * tau);
        EXPECT_NEAR(sum(0), 0.0, 1e-9);
    }
}

// An opening cohesive piece, from a crack that never opened: past the
// elastic limit w_e = ft / Kn = 1e-4 the normal traction is
// ft exp(-(w_n - w_e) / c), c = Gf / ft - w_e / 2 = 9.5e-4.
TEST_F(EfemCutElementModel, OpeningCohesivePieceSoftens)
{
    EfemEnrichedElementData* data = m->enrichedData(e);
    data->setSidePair(1, 0, 0);
    const EfemSubElement* crack = data->subElements[2];
    // The left piece moves left: w_n = 2 d = 0.002.
    setRigidPieces(0, 0, 0.001, 0);
    EfemElementSets sets(16);
    EfemMechanic* p = efemPhysics();
    ASSERT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
    ASSERT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
    const double tn = 100.0 * std::exp(-(0.002 - 1e-4) / 9.5e-4);  // 13.5335 kPa
    for (int i = 0; i < crack->numGaussPoints; ++i) {
        EXPECT_NEAR(gaussValue("strain", crack->firstGaussPoint + i)(1), 0.002, 1e-12);
        // The largest opening, beside the jump (in zz).
        EXPECT_NEAR(gaussValue("strain", crack->firstGaussPoint + i)(2), 0.002, 1e-12);
        EXPECT_NEAR(gaussValue("stress", crack->firstGaussPoint + i)(1), tn, 1e-9);
    }
    EXPECT_NEAR(tn, 13.5335, 1e-4);
    const arma::vec F = sets.F();
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
        sum += F(4 * i + 2);
    EXPECT_NEAR(std::fabs(sum), 2.0 * tn * 1.0 * 0.5, 1e-9);
    // The stiffness reads the current traction: a second pass is softening.
    // Against the open piece (bulk alone), the enriched x block gains
    // (top - bottom)^2 = 4 times the slope -tn / c over L h.
    EfemElementSets again(16), open(16);
    ASSERT_EQ(p->fillElementData(e, again.matrices, again.vectors), OvpFemPhysics::FemOk);
    data->setSidePair(1, 1, 0);
    ASSERT_EQ(p->fillElementData(e, open.matrices, open.vectors), OvpFemPhysics::FemOk);
    const arma::mat dK = again.K() - open.K();
    double knn = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            knn += dK(4 * i + 2, 4 * j + 2);
    EXPECT_NEAR(knn, 4.0 * -(tn / 9.5e-4) * 0.5, 1e-6);
    // An open cohesive piece carries nothing.
    for (int i = 0; i < crack->numGaussPoints; ++i)
        EXPECT_EQ(arma::abs(gaussValue("stress", crack->firstGaussPoint + i)).max(), 0.0);
}

// A bar of three unit quad4 cells (E = 1e7 kPa, nu = 0), the middle one cut
// at x = 1.5 by a cohesive crack present from the start, pulled at its end
// by a displacement d that rises past the peak, falls and rises again. The
// bar and the crack are in series: d = sigma L / E + w, the traction sigma
// the crack law's at the opening w (Kn w, then the softening envelope, the
// secant below the largest opening).
class EfemCohesiveBar : public EfemMechanicModel
{
protected:
    static constexpr double E = 1e7, L = 3.0, ft = 100.0, Kn = 1e8, Gf = 0.1;

    static QByteArray barModel()
    {
        return "Simulation{ name = 'bar', options = { maxThreads = 0 } }\n"
               "StateVar{ id = 'u', unit = 'm', dim = 2 }\nStateVar{ id = 'a1', unit = 'm', dim = 2 }\n"
               "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
               "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'SPMax', unit = 'kPa' }, "
               "{ id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Kt', unit = 'kPa/m' }, "
               "{ id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' }, { id = 'Cf', unit = 'kPa' }, "
               "{ id = 'Phif', unit = 'rad' }, { id = 'Psif', unit = 'rad' }, { id = 'Tcut', unit = 'kPa' }}, "
               "values = {{ id = 'rock', E = 1e7, nu = 0, h = 1, SPMax = 100, Kn = 1e8, Ks = 1e8, Kt = 1e8, "
               "Gf = 0.1, Gap = 1e-3, Cf = 10, Phif = 0.5, Psif = 0, Tcut = 50 }} }\n"
               "Mesh{ id = 'e', typeName = 'Efem.mesh', coordinateDim = 2, coordinateUnit = 'm', "
               "stateVars = { 'u', 'a1' }, cellProperties = { 'mat' }, "
               "nodeData = {{0,0},{1,0},{2,0},{3,0},{0,1},{1,1},{2,1},{3,1}}, cellData = {{ cellType = 'quad4', "
               "cellGroup = 'all', mat = 1, cellList = {{1,2,6,5},{2,3,7,6},{3,4,8,7}} }}, "
               "nodeSetData = {{ id = 'left', nodeList = {1,5} }, { id = 'corner', nodeList = {1} }, "
               "{ id = 'right', nodeList = {4,8} }} }\n"
               "BoundaryCondition{ id = 'supports', type = 'node displacements', mesh = 'e', properties = {"
               "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }}, "
               "nodeValues = {{ 'left', 0, 1e20 }, { 'corner', 1e20, 0 }, { 'right', 0, 1e20 }} }\n"
               "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
               "PhysicalMethod{ id = 'p', typeName = 'Efem.PlaneStrain', type = 'fem', mesh = 'e', "
               "materials = 'elastic', boundaryConditions = { 'supports' } }\n";
    }

    // The end displacement of each step, set by the script.
    static QByteArray script(const std::vector<double>& path)
    {
        QByteArray list;
        for (double d : path)
            list += QByteArray::number(d, 'g', 17) + ",";
        return "local path = {" + list + "}\n" + R"(
local s = efem.init('p', 'ns', { type = 'static nonlinear', incrementsStrategy = 'load control',
  iterationsStrategy = 'load control', newtonRaphsonMode = 'full', loadPredictorIncrement = 1.0,
  loadMaxIncrement = 0.0, tolerance = 1e-9, iterationsMax = 100 },
  { noPreProcessing = true, noPostProcessing = true })
local supports = modelData:boundaryCondition('supports')
local ux = supports:propertyAccessor('ux')
for step, d in ipairs(path) do
  ux:setValue(3, d)
  supports:reloadNodeBoundaryData(3)
  local _, _, converged = efem.step(s, step, true)
  if converged ~= 1 then error(string.format('Step %d did not converge', step)) end
  record()
end
print('script done')
)";
    }

    // The crack's normal traction at opening w below or past kappa.
    static double traction(double w, double kappa)
    {
        const double we = ft / Kn, c = Gf / ft - 0.5 * we;
        auto envelope = [&](double x) { return x <= we ? Kn * x : ft * std::exp(-(x - we) / c); };
        return w >= kappa ? envelope(w) : envelope(kappa) / kappa * w;
    }
    // The opening of the bar at end displacement d: d = t(w) L / E + w,
    // increasing in w (no snap-back), solved by bisection.
    static double opening(double d, double kappa)
    {
        double a = 0.0, b = d;
        for (int i = 0; i < 200; ++i) {
            const double m = 0.5 * (a + b);
            (traction(m, kappa) * L / E + m > d ? b : a) = m;
        }
        return 0.5 * (a + b);
    }

    static int record(lua_State* L)
    {
        auto* self = static_cast<EfemCohesiveBar*>(lua_touserdata(L, lua_upvalueindex(1)));
        OvpMechanicPoint* mp = self->efemPhysics()->auxiliaryPhysics()->mechanicPoint();
        const EfemElement* cut = self->efem()->element(1);
        const EfemSubElement* crack = self->efem()->enrichedData(cut)->subElements[2];
        const double* stress = mp->savedAc(OvpMechanicPoint::newStress)->valueAt(self->efem()->element(0), 0, nullptr);
        for (int i = 0; i < crack->numGaussPoints; ++i) {
            const int g = crack->firstGaussPoint + i;
            self->jumps.push_back(mp->savedAc(OvpMechanicPoint::newStrain)->valueAt(cut, g, nullptr)[1]);
            self->tractions.push_back(mp->savedAc(OvpMechanicPoint::newStress)->valueAt(cut, g, nullptr)[1]);
        }
        self->stresses.push_back(stress[0]);
        return 0;
    }

    std::vector<double> stresses, jumps, tractions;
};

TEST_F(EfemCohesiveBar, CarriesTensionSoftensUnloadsOnTheSecantAndReloads)
{
    const double peak = ft * (L / E + 1.0 / Kn);  // 3.1e-5
    const std::vector<double> path = {0.5 * peak, peak, 2e-4, 5e-4, 1e-3, 4e-4, 1e-4, 8e-4, 1.5e-3, 2e-3};
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(barModel(), script(path)))) << model.log();
    ASSERT_NE(efemPhysics(), nullptr) << model.log();
    ASSERT_TRUE(cutAtHalf(efem(), efem()->element(1), true));
    lua_State* state = model.simulation().env()->state();
    lua_pushlightuserdata(state, this);
    lua_pushcclosure(state, &EfemCohesiveBar::record, 1);
    lua_setglobal(state, "record");
    ASSERT_TRUE(model.run()) << model.log();
    ASSERT_TRUE(model.logged("script done")) << model.log();
    ASSERT_EQ(stresses.size(), path.size());
    const size_t points = jumps.size() / path.size();
    ASSERT_GT(points, 0u);

    // Half the peak: the elastic bar in series with the penalty.
    EXPECT_NEAR(stresses[0], 0.5 * peak / (L / E + 1.0 / Kn), 1e-6 * ft);
    EXPECT_NEAR(stresses[0], 50.0, 1e-6 * ft);
    double kappa = 0.0;
    for (size_t k = 0; k < path.size(); ++k) {
        SCOPED_TRACE(path[k]);
        const double w = opening(path[k], kappa);
        const double t = traction(w, kappa);
        kappa = std::max(kappa, w);
        EXPECT_NEAR(stresses[k], t, 1e-6 * ft);
        for (size_t i = 0; i < points; ++i) {
            EXPECT_NEAR(jumps[k * points + i], w, 1e-6 * std::max(w, 1e-6)) << i;
            EXPECT_NEAR(tractions[k * points + i], t, 1e-6 * ft) << i;
        }
    }
    // Computed apart: at d = 1e-3 the crack has softened to 37.2198408 kPa;
    // unloaded to d = 4e-4 on its secant it carries 14.8879363 kPa.
    EXPECT_NEAR(stresses[4], 37.2198408, 1e-6);
    EXPECT_NEAR(stresses[5], 14.8879363, 1e-6);
    // Reloaded to d = 8e-4 it stays on the secant of the largest opening.
    EXPECT_NEAR(stresses[7] / jumps[7 * points], stresses[4] / jumps[4 * points], 1e-6 * stresses[4] / jumps[4 * points]);
}


// The bar saved to a dump file after it softened (step 5), then restored
// into a model whose middle cell is not cut: the restored state alone
// brings the crack, its jumps and its largest opening, so unloading on the
// secant, reloading and softening on go on as in the whole run, digit for
// digit. Without the largest opening the unloading step would be elastic.
TEST_F(EfemCohesiveBar, RestoredFromTheSoftenedStateGoesOnAsTheWholeRun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray file = (dir.path() + "/bar.dmp").toUtf8();
    const std::vector<double> path = {1.5e-5, 3.1e-5, 2e-4, 5e-4, 1e-3, 4e-4, 1e-4, 8e-4, 1.5e-3, 2e-3};
    QByteArray list;
    for (double d : path)
        list += QByteArray::number(d, 'g', 17) + ",";
    // Each step prints the bulk stress and, per fracture point, the opening,
    // the traction and the largest opening, to the last digit.
    const auto script = [&](int first, bool restore) {
        return "local path = {" + list + "}\nlocal first, restore = " + QByteArray::number(first) + ", " +
               (restore ? "true" : "false") + "\n" + R"(
local s = efem.init('p', 'ns', { type = 'static nonlinear', incrementsStrategy = 'load control',
  iterationsStrategy = 'load control', newtonRaphsonMode = 'full', loadPredictorIncrement = 1.0,
  loadMaxIncrement = 0.0, tolerance = 1e-9, iterationsMax = 100 },
  { noPreProcessing = true, noPostProcessing = true })
)" + restartLua(file, restore) + R"(
local Em, S = mesh:enrichedGaussAttributeAccessor('Em'), mesh:enrichedGaussAttributeAccessor('S')
local supports = modelData:boundaryCondition('supports')
local ux = supports:propertyAccessor('ux')
for step = first, #path do
  ux:setValue(3, path[step])
  supports:reloadNodeBoundaryData(3)
  local _, _, converged = efem.step(s, step, true)
  if converged ~= 1 then error(string.format('Step %d did not converge', step)) end
  local cut = mesh:element(2)
  local piece = mesh:fractureSubElement(cut, 1)
  local line = string.format('step %d: %.17g', step, S:value(mesh:element(1), 1)(1))
  for g = piece:firstGaussPoint() + 1, piece:firstGaussPoint() + piece:numGaussPoints() do
    local e, t = Em:value(cut, g), S:value(cut, g)
    line = line .. string.format(' | %.17g %.17g %.17g', e(2), t(2), e(3))
  end
  print(line)
  if step == 5 and not restore then save() end
end
print('script done')
)";
    };
    // The printed lines of steps 6 to 10.
    const auto lines = [](const OvModelHarness& harness) {
        QStringList out;
        for (int step = 6; step <= 10; ++step) {
            const QString head = QStringLiteral("step %1: ").arg(step);
            QString found;
            for (const QString& line : QString::fromStdString(harness.log()).split('\n'))
                if (line.contains(head))
                    found = line.mid(line.indexOf(head));
            out << found;
        }
        return out;
    };

    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(barModel(), script(1, false)))) << model.log();
    ASSERT_TRUE(cutAtHalf(efem(), efem()->element(1), true));
    ASSERT_TRUE(model.run()) << model.log();
    ASSERT_TRUE(model.logged("script done")) << model.log();
    const QStringList whole = lines(model);

    OvModelHarness restored(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(restored.loadModel(OvModelHarness::withScript(barModel(), script(6, true)))) << restored.log();
    auto* m = dynamic_cast<EfemOrvaMesh*>(restored.mesh("e"));
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->element(1)->isEnriched());
    ASSERT_TRUE(restored.run()) << restored.log();
    ASSERT_TRUE(restored.logged("script done")) << restored.log();
    ASSERT_TRUE(m->element(1)->isEnriched());
    EXPECT_EQ(m->numRegularSubElements(m->element(1)), 2);
    EXPECT_EQ(m->numFractureSubElements(m->element(1)), 1);
    const QStringList again = lines(restored);
    for (int i = 0; i < whole.size(); ++i) {
        EXPECT_FALSE(whole[i].isEmpty()) << model.log();
        EXPECT_EQ(again[i].toStdString(), whole[i].toStdString()) << "step " << i + 6;
    }
}

TEST_F(EfemCutElementModel, KeyedNodesChangedElementsAndFixedDofs)
{
    EfemMechanic* p = efemPhysics();
    EfemEnrichedElementData* data = m->enrichedData(e);
    // Node 0 keyed with enrichments 1 and 3: "a3" is not in the model.
    data->setKeyedMatrices({arma::mat{{0, 1}}, arma::mat{{1, 3}}}, 0, true);
    EXPECT_EQ(p->dofMapping(e), nullptr);
    EXPECT_TRUE(model.logged("Efem: Missing state variable 'a3' for element 1.")) << model.log();
    data->clearKeyedMatrices();
    data->setKeyedMatrices({arma::mat{{0, 1}}}, 2, true);
    const OvElementDof* map = p->dofMapping(e);
    ASSERT_NE(map, nullptr) << model.log();
    EXPECT_EQ(map->nodeDofList(2), QList<int>({0, 1, 2, 3}));

    // A fracture naming the element drops the held map.
    auto* fracture = new EfemFracture(2, 2, {0.5, 0.0, 0.5, 1.0}, QStringLiteral("NaturalFrac"));
    fracture->appendCutElements({0});
    fracture->appendCrackPath(arma::vec{0}, true);
    m->addNaturalFracture(fracture);
    auto* second = new EfemFracture(2, 2, {0.5, 0.0, 0.5, 1.0}, QStringLiteral("NaturalFrac"));
    second->appendCrackPath(arma::vec{0}, true);
    m->addNaturalFracture(second);
    EXPECT_EQ(p->changedElements(), QList<int>{0});
    EXPECT_EQ(data->elementDof, nullptr);
    p->clearChangedElements();
    EXPECT_TRUE(fracture->cutElementList().isEmpty());
    EXPECT_TRUE(p->changedElements().isEmpty());

    // Each node of the crossed element once, with both "a1" components.
    QList<int> nodes, dofs;
    QList<double> values;
    ASSERT_TRUE(p->fixedEnrichedDofsBc(nodes, dofs, values));
    EXPECT_EQ(nodes, QList<int>({0, 0, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(dofs, QList<int>({2, 3, 2, 3, 2, 3, 2, 3}));
    EXPECT_EQ(values, QVector<double>(8, 0.0).toList());
}

TEST_F(EfemCutElementModel, ShortSideListsAreRefused)
{
    EfemEnrichedElementData* data = m->enrichedData(e);
    data->setNodeList(1, {});
    EfemElementSets sets(16);
    EfemMechanic* p = efemPhysics();
    ASSERT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
    EXPECT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemError);
    EXPECT_TRUE(model.logged("Efem: Element 1 has an enrichment layout this kernel does not support.")) << model.log();
}

TEST_F(EfemCutElementModel, FractureComponentHelpers)
{
    const EfemMechanic* p = efemPhysics();
    arma::vec v = {1, 2, 3, 4}, w(2);
    ASSERT_TRUE(p->mapFractureComponents(v, w, true));
    EXPECT_EQ(arma::abs(w - arma::vec{4, 2}).max(), 0.0);
    w = {5, 6};
    ASSERT_TRUE(p->mapFractureComponents(v, w, false));
    EXPECT_EQ(arma::abs(v - arma::vec{0, 6, 0, 5}).max(), 0.0);
    arma::vec five(5);
    EXPECT_FALSE(p->mapFractureComponents(five, w, true));

    arma::vec t(2), n(2), z(2);
    arma::mat R(2, 2);
    ASSERT_TRUE(p->fractureLocalBasis(arma::mat{{9, 9}, {0, 0}, {3, 4}}, t, n, z, R));
    EXPECT_LE(arma::abs(R - arma::mat{{0.6, 0.8}, {-0.8, 0.6}}).max(), 1e-15);
    EXPECT_FALSE(p->fractureLocalBasis(arma::mat{{1, 1}, {1, 1}}, t, n, z, R));

    QList<int> list{3, 1, 3, 2};
    ASSERT_TRUE(p->sortUnique(list, 1e-6));
    EXPECT_EQ(list, QList<int>({1, 2, 3}));
    QList<int> empty;
    ASSERT_TRUE(p->sortUnique(empty, 1e-6));
    EXPECT_TRUE(empty.isEmpty());
}

TEST_F(EfemMechanicModel, RefusesBadFractureValues)
{
    struct Case {
        QByteArray from, to, text;
    } const cases[] = {
        {"Kn = 1e6", "Kn = 0", "property 'Kn' of element 1 is 0; expected a positive number."},
        {"Gap = 1e-3", "Gap = -1", "property 'Gap' of element 1 is -1; expected a positive number."},
        {"Cf = 10", "Cf = 0/0", "property 'Cf' of element 1 is nan; expected a number of at least 0."},
        {"Phif = 0.5235987755982988", "Phif = 2", "property 'Phif' of element 1 is 2; expected an angle in [0, pi/2)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.constData());
        OvModelHarness one(ORVA_PLUGIN_DIR);
        QByteArray constants = kConstants;
        constants.replace(c.from, c.to);
        EXPECT_FALSE(one.loadModel(
            OvModelHarness::withScript(twoPhysicsModel("{0,0},{1,0},{1,1},{0,1}", "{1,2,3,4}", constants), "")));
        EXPECT_TRUE(one.logged("Efem: Material 'elastic': " + QString::fromLatin1(c.text))) << one.log();
    }
}

// A fracture ending on the edge between two cells: that edge's two nodes
// get no enriched terms, so the jump closes at the tip.
TEST_F(EfemMechanicModel, TipEdgeNodesHaveNoEnrichedTerms)
{
    ASSERT_TRUE(loadModel(twoPhysicsModel("{0,0},{1,0},{2,0},{0,1},{1,1},{2,1}", "{1,2,5,4},{2,3,6,5}", kConstants)))
        << model.log();
    EfemOrvaMesh* m = efem();
    EfemElement* e = m->element(0);
    ASSERT_TRUE(cutAtHalf(m, e, false));
    EfemMechanic* p = efemPhysics();
    EfemElementSets whole(16), tipped(16);
    ASSERT_TRUE(p->beforeElementStiffnessLoop(whole.matrices, whole.vectors));
    ASSERT_EQ(p->fillElementData(e, whole.matrices, whole.vectors), OvpFemPhysics::FemOk) << model.log();
    // Cut positions: element 0, from its edge 2 (code 2) to code 4.
    auto* fracture = new EfemFracture(2, 2, {0.5, 0.0, 0.5, 1.0}, QStringLiteral("NaturalFrac"));
    fracture->appendElemCutPos(arma::vec{0, 2, 4}, true);
    m->addNaturalFracture(fracture);
    arma::vec T(4);
    T.fill(9.0);
    p->tipDOFTreat(e, T);
    EXPECT_EQ(arma::abs(T - arma::vec{1, 2, 9, 9}).max(), 0.0);
    ASSERT_EQ(p->fillElementData(e, tipped.matrices, tipped.vectors), OvpFemPhysics::FemOk) << model.log();
    const arma::mat K0 = whole.K(), K = tipped.K();
    // Nodes 1 and 2: enriched dofs 6, 7 and 10, 11.
    for (arma::uword dof : {6u, 7u, 10u, 11u}) {
        EXPECT_GT(arma::abs(K0.row(dof)).max(), 0.0);
        EXPECT_EQ(arma::abs(K.row(dof)).max(), 0.0) << dof;
    }
    EXPECT_LE(arma::abs(K(arma::uvec{2, 3}, arma::uvec{2, 3}) - K0(arma::uvec{2, 3}, arma::uvec{2, 3})).max(),
              1e-9 * arma::abs(K0).max());
    // A cut code on no side marks nothing.
    fracture->elemCutPositions.first() = arma::vec{0, 100, 4};
    T.fill(9.0);
    p->tipDOFTreat(e, T);
    EXPECT_EQ(arma::abs(T - 9.0).max(), 0.0);
}

// The same for a triangle: the tip list has four entries for its three
// nodes, and edge 1 pairs nodes 1 and 2. A map held from before the tip
// zeroes their enriched rows and columns; the map built once the fracture
// ends there has no enriched dofs on them, and the same stiffness.
TEST_F(EfemMechanicModel, TipEdgeNodesOfATriangleHaveNoEnrichedTerms)
{
    ASSERT_TRUE(loadModel(
        twoPhysicsModel("{0,0},{1,0},{0,1},{1,1}", "{1,2,3},{2,4,3}", kConstants, "PlaneStrain", "'elastic'", 2, "tri3")))
        << model.log();
    EfemOrvaMesh* m = efem();
    EfemElement* e = m->element(0);
    // Cut at x = 1/2 from the bottom edge to the middle of edge 1: nodes 0
    // and 2 on side -1, node 1 on +1, the top face the left one. Pieces in
    // barycentric rows (L_i the shape value of node i).
    ASSERT_EQ(m->addSubElement(e, new EfemSubElement(OV_QUAD4, false,
                                                     arma::mat{{1, 0.5, 0, 0}, {0, 0.5, 0.5, 0}, {0, 0, 0.5, 1}}),
                               0),
              0);
    ASSERT_EQ(m->addSubElement(
                  e, new EfemSubElement(OV_TRI3, false, arma::mat{{0.5, 0, 0}, {0.5, 1, 0.5}, {0, 0, 0.5}}), 0),
              1);
    ASSERT_EQ(m->addSubElement(e, new EfemSubElement(OV_BAR2, true, arma::mat{{0.5, 0}, {0.5, 0.5}, {0, 0.5}}), 0),
              2);
    EfemEnrichedElementData* data = m->enrichedData(e);
    data->numRegularSubElements = 2;
    data->appendElementMatrix(arma::mat{{0, 1}});
    data->setCutPointCount(1, 0);
    data->setNodeLists({{-1}, {1}, {-1}});
    for (int q = 0; q < data->rule->numPoints(); ++q)
        data->appendFractureNodeList({{data->rule->subElementIndex(q) == 0 ? -1 : 1}});
    data->appendTopNodeList({{-1}});
    data->appendBottomNodeList({{1}});
    data->addSidePair(0, 0, true);
    data->addFlag(false, true);
    EfemMechanic* p = efemPhysics();
    ASSERT_EQ(p->dofMapping(e)->numDof(), 12) << model.log();
    // Element 0, entering through its edge 0 (code 1), ending on edge 1
    // (code 2), across which lies cell 1.
    auto* fracture = new EfemFracture(2, 2, {0.5, 0.0, 0.5, 0.5}, QStringLiteral("NaturalFrac"));
    fracture->appendElemCutPos(arma::vec{0, 2, 1}, true);
    m->addNaturalFracture(fracture);
    arma::vec T(std::max(e->numNodes(), 4));
    T.fill(9.0);
    p->tipDOFTreat(e, T);
    EXPECT_EQ(arma::abs(T - arma::vec{1, 2, 9, 9}).max(), 0.0);
    EXPECT_EQ(p->tipEdgeNodes(e), (QList<int>{1, 2}));

    EfemElementSets held(12), fresh(8);
    ASSERT_TRUE(p->beforeElementStiffnessLoop(held.matrices, held.vectors));
    ASSERT_EQ(p->fillElementData(e, held.matrices, held.vectors), OvpFemPhysics::FemOk) << model.log();
    const arma::mat K12 = held.K();
    // Node 0: dofs 0-3 (enriched 2, 3); node 1: 4-7 (6, 7); node 2: 8-11 (10, 11).
    EXPECT_GT(arma::abs(K12(arma::uvec{2, 3}, arma::uvec{2, 3})).max(), 0.0);
    for (arma::uword dof : {6u, 7u, 10u, 11u}) {
        EXPECT_EQ(arma::abs(K12.row(dof)).max(), 0.0) << dof;
        EXPECT_EQ(arma::abs(K12.col(dof)).max(), 0.0) << dof;
    }

    fracture->appendCutElements({0});
    EXPECT_EQ(p->changedElements(), QList<int>{0});
    const OvElementDof* map = p->dofMapping(e);
    ASSERT_NE(map, nullptr) << model.log();
    ASSERT_EQ(map->numDof(), 8);
    EXPECT_EQ(map->nodeDofList(0).size(), 4);
    EXPECT_EQ(map->nodeDofList(1).size(), 2);
    EXPECT_EQ(map->nodeDofList(2).size(), 2);
    ASSERT_EQ(p->fillElementData(e, fresh.matrices, fresh.vectors), OvpFemPhysics::FemOk) << model.log();
    const arma::uvec kept{0, 1, 2, 3, 4, 5, 8, 9};
    EXPECT_LE(arma::abs(fresh.K() - K12(kept, kept)).max(), 1e-12 * arma::abs(K12).max());
}

// The unit cube cut at x = 1/2 by a facet (normal +x, the top face the
// right one): rigid halves sliding along y carry Ks times the slip in the
// first shear direction, with no bulk strain.
TEST_F(EfemMechanicModel, CutHexahedronSlides)
{
    ASSERT_TRUE(loadModel(twoPhysicsModel("{0,0,0},{1,0,0},{1,1,0},{0,1,0},{0,0,1},{1,0,1},{1,1,1},{0,1,1}",
                                          "{1,2,3,4,5,6,7,8}", kConstants, "3D", "'elastic'", 3, "hex8")))
        << model.log();
    EfemOrvaMesh* m = efem();
    EfemElement* e = m->element(0);
    const arma::mat left = {{-1, 0, 0, -1, -1, 0, 0, -1}, {-1, -1, 1, 1, -1, -1, 1, 1}, {-1, -1, -1, -1, 1, 1, 1, 1}};
    arma::mat right = left;
    right.row(0) += 1.0;
    ASSERT_EQ(m->addSubElement(e, new EfemSubElement(OV_HEX8, false, left), 0), 0);
    ASSERT_EQ(m->addSubElement(e, new EfemSubElement(OV_HEX8, false, right), 0), 1);
    ASSERT_EQ(m->addSubElement(e, new EfemSubElement(OV_QUAD4, true, arma::mat{{0, 0, 0, 0}, {-1, 1, 1, -1}, {-1, -1, 1, 1}}),
                               0),
              2);
    EfemEnrichedElementData* data = m->enrichedData(e);
    data->numRegularSubElements = 2;
    data->appendElementMatrix(arma::mat{{0, 1}});
    data->setCutPointCount(1, 0);
    const int sides[8] = {-1, 1, 1, -1, -1, 1, 1, -1};
    data->setNodeLists({{-1}, {1}, {1}, {-1}, {-1}, {1}, {1}, {-1}});
    for (int p = 0; p < data->rule->numPoints(); ++p)
        data->appendFractureNodeList({{data->rule->subElementIndex(p) == 0 ? -1 : 1}});
    data->appendTopNodeList({{1}});
    data->appendBottomNodeList({{-1}});
    data->addSidePair(0, 0, true);
    data->addFlag(false, true);
    const double slip = 2e-5, Ks = 1e5;
    for (int i = 0; i < 8; ++i) {
        std::unique_ptr<OvValueAccessor> u(m->nodeValueAccessor("u", Unit(), logger));
        std::unique_ptr<OvValueAccessor> a(m->nodeValueAccessor("a1", Unit(), logger));
        const double ui[3] = {0.1, 0.2 + sides[i] * slip / 2.0, 0.0}, ai[3] = {0.0, slip / 2.0, 0.0};
        u->setValue(i, ui);
        a->setValue(i, ai);
    }
    EfemMechanic* p = efemPhysics();
    EfemElementSets sets(48);
    ASSERT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
    ASSERT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
    OvpMechanicPoint* mp = p->auxiliaryPhysics()->mechanicPoint();
    for (int ip = 0; ip < data->rule->numPoints(); ++ip)
        EXPECT_LE(arma::abs(arma::vec(mp->savedAc(OvpMechanicPoint::newStrain)->valueAt(e, ip, nullptr), 6)).max(),
                  1e-12);
    const EfemSubElement* crack = data->subElements[2];
    for (int i = 0; i < crack->numGaussPoints; ++i) {
        const int g = crack->firstGaussPoint + i;
        // Shear components in xz and yz, the normal in zz.
        const arma::vec w(mp->savedAc(OvpMechanicPoint::newStrain)->valueAt(e, g, nullptr), 6);
        const arma::vec t(mp->savedAc(OvpMechanicPoint::newStress)->valueAt(e, g, nullptr), 6);
        EXPECT_NEAR(w(4), slip, 1e-14);
        EXPECT_NEAR(w(5), 0.0, 1e-14);
        EXPECT_NEAR(w(2), 0.0, 1e-14);
        EXPECT_NEAR(t(4), Ks * slip, 1e-9);
    }
    const arma::vec F = sets.F();
    arma::vec sum(3, arma::fill::zeros);
    for (int i = 0; i < 8; ++i)
        sum += F.subvec(6 * i + 3, 6 * i + 5);
    // (top - bottom) = 2 times the traction over the unit facet.
    EXPECT_NEAR(sum(1), 2.0 * Ks * slip, 1e-9);
    EXPECT_NEAR(sum(0), 0.0, 1e-9);
}

// The unit cube cut by x + y + z = 1.5, enriched by the pre-processing: a
// regular hexagon of area 3 sqrt(3) / 4, integrated as a fan of six
// triangles. Rigid pieces slipping by w along the plane: every crack point
// carries Ks |w|, and the enriched forces sum to (top - bottom) = 2 times
// Ks w times the area.
TEST_F(EfemMechanicModel, HexagonalCutSlidesOverTheHexagonsArea)
{
    QByteArray text = twoPhysicsModel("{0,0,0},{1,0,0},{1,1,0},{0,1,0},{0,0,1},{1,0,1},{1,1,1},{0,1,1}",
                                      "{1,2,3,4,5,6,7,8}", kConstants, "3D", "'elastic'", 3, "hex8");
    text.replace("Mesh{ id = 'e', typeName = 'Efem.mesh', ",
                 "Mesh{ id = 'e', typeName = 'Efem.mesh', useGhostNodes = true,"
                 " naturalFractures = {{{0,0,1.5},{1.5,0,0}, 'NaturalFrac', 'Closed'}},"
                 " fractureData = {{{1,0.5,0},{1,0,0.5},{0.5,0,1},{0,0.5,1},{0,1,0.5},{0.5,1,0}},"
                 " {{1, 1, 0, 1,1, 1,2, 1,3, 1,4, 1,5, 1,6}}}, ");
    ASSERT_TRUE(loadModel(text)) << model.log();
    EfemOrvaMesh* m = efem();
    EfemPre pre(m, EfemSolverOptions(), model.data(), QList<OvpFemPhysics*>(), logger);
    ASSERT_TRUE(pre.GeomEnrich(m, {})) << model.log();
    EfemElement* e = m->element(0);
    const EfemEnrichedElementData* data = m->enrichedData(e);
    ASSERT_EQ(data->numFractureSubElements(), 6);
    // w along (1, -1, 0), in the plane; a = w / 2 everywhere and each
    // node's side times w / 2.
    const double slip = 2e-5, Ks = 1e5, area = 3.0 * std::sqrt(3.0) / 4.0;
    const arma::vec w = slip * arma::vec{1, -1, 0} / std::sqrt(2.0);
    std::unique_ptr<OvValueAccessor> u(m->nodeValueAccessor("u", Unit(), logger));
    std::unique_ptr<OvValueAccessor> a(m->nodeValueAccessor("a1", Unit(), logger));
    for (int i = 0; i < 8; ++i) {
        const arma::vec ui = data->nodeLists[i][0] * w / 2.0, ai = w / 2.0;
        u->setValue(i, ui.memptr());
        a->setValue(i, ai.memptr());
    }
    EfemMechanic* p = efemPhysics();
    const OvElementDof* map = p->dofMapping(e);
    ASSERT_NE(map, nullptr) << model.log();
    ASSERT_EQ(map->numDof(), 48);
    EfemElementSets sets(48);
    ASSERT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
    ASSERT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
    OvpMechanicPoint* mp = p->auxiliaryPhysics()->mechanicPoint();
    for (int k = 0; k < 6; ++k) {
        const EfemSubElement* crack = data->subElements[data->numRegularSubElements + k];
        for (int i = 0; i < crack->numGaussPoints; ++i) {
            const int g = crack->firstGaussPoint + i;
            // The normal in zz, the shears in xz and yz of each piece's frame.
            const arma::vec jump(mp->savedAc(OvpMechanicPoint::newStrain)->valueAt(e, g, nullptr), 6);
            const arma::vec t(mp->savedAc(OvpMechanicPoint::newStress)->valueAt(e, g, nullptr), 6);
            EXPECT_NEAR(std::hypot(jump(4), jump(5)), slip, 1e-12 * slip) << k << " " << i;
            EXPECT_NEAR(jump(2), 0.0, 1e-12 * slip) << k << " " << i;
            EXPECT_NEAR(std::hypot(t(4), t(5)), Ks * slip, 1e-9 * Ks * slip) << k << " " << i;
        }
    }
    const arma::vec F = sets.F();
    arma::vec sum(3, arma::fill::zeros);
    for (int i = 0; i < 8; ++i)
        sum += F.subvec(arma::uword(6 * i + 3), arma::uword(6 * i + 5));
    EXPECT_LT(arma::abs(arma::abs(sum) - 2.0 * Ks * area * arma::abs(w)).max(), 1e-9 * Ks * slip) << sum.t();
}

// The solid's displacement conditions and the enriched ones, each
// component left at its default free.
TEST_F(EfemMechanicModel, FixedDofsOfBothConditions)
{
    QByteArray text = twoPhysicsModel("{0,0},{1,0},{1,1},{0,1}", "{1,2,3,4}", kConstants);
    text += "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'e', properties = {"
            "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }}, nodeValues = {{1, 0, 0}} }\n"
            "BoundaryCondition{ id = 'enr', type = 'node enriched displacements', mesh = 'e', properties = {"
            "{ id = 'ax', defVal = 1e20 }, { id = 'ay', defVal = 1e20 }}, nodeValues = {{2, 0.5, 1e20}} }\n";
    text.replace("mesh = 'e', materials = 'elastic' }", "mesh = 'e', materials = 'elastic', boundaryConditions = { 'fix', 'enr' } }");
    ASSERT_TRUE(loadModel(text)) << model.log();
    QList<int> nodes, dofs;
    QList<double> values;
    bool constant = false;
    ASSERT_TRUE(efemPhysics()->fixedNodalDofsBc(nodes, dofs, values, constant)) << model.log();
    EXPECT_EQ(nodes, QList<int>({0, 0, 1}));
    EXPECT_EQ(dofs, QList<int>({0, 1, 2}));
    EXPECT_EQ(values, QList<double>({0.0, 0.0, 0.5}));
}

TEST_F(EfemMechanicModel, RefusesWhatItCannotCompute)
{
    struct Case {
        const char* name;
        QByteArray type, materials, constants, text;
    } const cases[] = {
        {"plane stress", "PlaneStress", "'elastic'", kConstants,
         "Efem: physics type 'PlaneStress' is not available: it has no auxiliary solid physics."},
        {"a hydraulic material", "PlaneStrain", "'saturated'", kConstants,
         "Efem: Material type 'saturated' is not an enriched-element material."},
        {"no Kn", "PlaneStrain", "'elastic'", kConstants, "(Kn)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OvModelHarness one(ORVA_PLUGIN_DIR);
        QByteArray text = twoPhysicsModel("{0,0},{1,0},{1,1},{0,1}", "{1,2,3,4}", c.constants, c.type, c.materials);
        if (QByteArray(c.name) == "no Kn")
            text.replace("{ id = 'Kn', unit = 'kPa/m' }, ", "").replace("Kn = 1e6, ", "");
        EXPECT_FALSE(one.loadModel(OvModelHarness::withScript(text, "")));
        EXPECT_TRUE(one.logged(QString::fromLatin1(c.text))) << one.log();
    }
}

// A property given as a function is checked where a fracture point reads
// it: the load accepts it, the cut element stops with the material's text.
TEST_F(EfemMechanicModel, RefusesABadFunctionValueAtAFracturePoint)
{
    QByteArray text = twoPhysicsModel("{0,0},{1,0},{1,1},{0,1}", "{1,2,3,4}", kConstants);
    text.replace("{ id = 'Ks', unit = 'kPa/m' }", "{ id = 'Ks', unit = 'kPa/m', functions = true }")
        .replace("Ks = 1e5", "Ks = 'soft'");
    ASSERT_TRUE(loadModel("CellFunction{ id = 'soft', parameters = {}, method = function() return -5 end }\n" + text))
        << model.log();
    EfemOrvaMesh* m = efem();
    EfemElement* e = m->element(0);
    ASSERT_TRUE(cutAtHalf(m, e, false));
    EfemMechanic* p = efemPhysics();
    EfemElementSets sets(16);
    ASSERT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
    EXPECT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemError);
    EXPECT_TRUE(model.logged("Efem: Material 'elastic': property 'Ks' of element 1 is -5; expected a positive number."))
        << model.log();
}

// A node keyed with the enrichments 1 and 3 takes u, a1 and a3 in that
// order; the other nodes keep u and a1.
TEST_F(EfemMechanicModel, KeyedNodeTakesEveryEnrichmentItNames)
{
    QByteArray text = twoPhysicsModel("{0,0},{1,0},{1,1},{0,1}", "{1,2,3,4}", kConstants);
    text.replace("stateVars = { 'u', 'a1' }", "stateVars = { 'u', 'a1', 'a3' }")
        .replace("StateVar{ id = 'a1', unit = 'm', dim = 2 }",
                 "StateVar{ id = 'a1', unit = 'm', dim = 2 }\nStateVar{ id = 'a3', unit = 'm', dim = 2 }");
    ASSERT_TRUE(loadModel(text)) << model.log();
    EfemOrvaMesh* m = efem();
    EfemElement* e = m->element(0);
    ASSERT_TRUE(cutAtHalf(m, e, false));
    m->enrichedData(e)->setKeyedMatrices({arma::mat{{0, 1}}, arma::mat{{1, 3}}}, 0, true);
    const OvElementDof* map = efemPhysics()->dofMapping(e);
    ASSERT_NE(map, nullptr) << model.log();
    EXPECT_EQ(map->nodeDofList(0), QList<int>({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(map->nodeDofList(1), QList<int>({0, 1, 2, 3}));
    EXPECT_EQ(map->numDof(), 18);
}

// The second shear stiffness is a property of 3D fractures only.
TEST_F(EfemMechanicModel, KtIsRequiredIn3DOnly)
{
    auto withoutKt = [](QByteArray text) {
        return text.replace("{ id = 'Kt', unit = 'kPa/m' }, ", "").replace("Kt = 1e5, ", "");
    };
    OvModelHarness plane(ORVA_PLUGIN_DIR);
    EXPECT_TRUE(plane.loadModel(OvModelHarness::withScript(
        withoutKt(twoPhysicsModel("{0,0},{1,0},{1,1},{0,1}", "{1,2,3,4}", kConstants)), "")))
        << plane.log();
    OvModelHarness solid(ORVA_PLUGIN_DIR);
    EXPECT_FALSE(solid.loadModel(OvModelHarness::withScript(
        withoutKt(twoPhysicsModel("{0,0,0},{1,0,0},{1,1,0},{0,1,0},{0,0,1},{1,0,1},{1,1,1},{0,1,1}",
                                  "{1,2,3,4,5,6,7,8}", kConstants, "3D", "'elastic'", 3, "hex8")),
        "")));
    EXPECT_TRUE(solid.logged("(Kt)")) << solid.log();
}

}  // namespace

// A column of four unit quad4 cells (E = 1e4 kPa, nu = 0) on a fixed base
// under its own weight gamma: sigma_v = gamma z at depth z, the top settles
// gamma H^2 / (2 E). Linear elements give the settlement exactly and, in
// each cell, the stress at its middle depth. The column is cut, or not,
// from base to top by a vertical cohesive crack, its enrichment held at the
// base as the displacement is. A constant-stress cell
// cannot carry the weight of its half by a stress gradient, so the crack
// takes it in shear (about gamma / 2 per unit height): stiff, it slips by
// less than 1e-7 m and the column keeps the closed form to 1e-5. The cut
// cell's own loads are those of each displacement mode: gamma / 4 on every
// node, and gamma (H(x) - H_i) N_i integrated, +-gamma / 8, on its
// enrichment.
TEST_F(EfemMechanicModel, AColumnSettlesUnderItsOwnWeight)
{
    const struct {
        const char* name;
        QByteArray keys, constants;
        double gamma;
        bool cut;
    } cases[] = {
        {"body force", "enabledBodyForce = true", "Sws = 20", 20.0, false},
        {"body force, cut", "enabledBodyForce = true", "Sws = 20", 20.0, true},
        {"gravity, cut", "enabledGravity = true", "rhob = 2000, gr = 9.81", 19.62, true},
    };
    const double E = 1e4, H = 4.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray model =
            "Simulation{ name = 'column', options = { maxThreads = 0 } }\n"
            "StateVar{ id = 'u', unit = 'm', dim = 2 }\nStateVar{ id = 'a1', unit = 'm', dim = 2 }\n"
            "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
            "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'SPMax', unit = 'kPa' }, "
            "{ id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Kt', unit = 'kPa/m' }, "
            "{ id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' }, { id = 'Cf', unit = 'kPa' }, "
            "{ id = 'Phif', unit = 'rad' }, { id = 'Psif', unit = 'rad' }, { id = 'Tcut', unit = 'kPa' }, "
            "{ id = 'Sws', unit = 'kN/m3' }, { id = 'rhob', unit = 'kg/m3' }, { id = 'gr', unit = 'm/s2' }}, "
            "values = {{ id = 'rock', E = 1e4, nu = 0, h = 1, SPMax = 100, Kn = 1e9, Ks = 1e9, Kt = 1e9, "
            "Gf = 0.1, Gap = 1e-3, Cf = 10, Phif = 0.5, Psif = 0, Tcut = 50, " + c.constants + " }} }\n"
            "Mesh{ id = 'e', typeName = 'Efem.mesh', coordinateDim = 2, coordinateUnit = 'm', "
            "stateVars = { 'u', 'a1' }, cellProperties = { 'mat' }, "
            "nodeData = {{0,0},{1,0},{0,1},{1,1},{0,2},{1,2},{0,3},{1,3},{0,4},{1,4}}, cellData = {{ cellType = "
            "'quad4', cellGroup = 'all', mat = 1, cellList = {{1,2,4,3},{3,4,6,5},{5,6,8,7},{7,8,10,9}} }}, "
            "nodeSetData = {{ id = 'base', nodeList = {1,2} }} }\n"
            "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'e', properties = {"
            "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }}, nodeValues = {{ 'base', 0, 0 }} }\n"
            "BoundaryCondition{ id = 'enr', type = 'node enriched displacements', mesh = 'e', properties = {"
            "{ id = 'ax', defVal = 1e20 }, { id = 'ay', defVal = 1e20 }}, nodeValues = {{ 'base', 0, 0 }} }\n"
            "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
            "PhysicalMethod{ id = 'p', typeName = 'Efem.PlaneStrain', type = 'fem', mesh = 'e', "
            "materials = 'elastic', boundaryConditions = { 'fix', 'enr' }, " + c.keys + " }\n";
        ASSERT_TRUE(this->model.loadModel(OvModelHarness::withScript(
            model, "local s = efem.init('p', 'ns', { type = 'static nonlinear', incrementsStrategy = 'load control', "
                   "iterationsStrategy = 'load control', newtonRaphsonMode = 'full', loadPredictorIncrement = 1.0, "
                   "loadMaxIncrement = 0.0, tolerance = 1e-10 }, { noPreProcessing = true, noPostProcessing = true })\n"
                   "local _, _, converged = efem.step(s, 1, true)\n"
                   "if converged ~= 1 then error('not converged') end\n")))
            << this->model.log();
        for (int cell = 0; c.cut && cell < 4; ++cell)
            ASSERT_TRUE(cutAtHalf(efem(), efem()->element(cell), true));
        ASSERT_TRUE(this->model.run()) << this->model.log();
        const double settlement = c.gamma * H * H / (2.0 * E), tol = c.cut ? 1e-5 : 1e-9;
        for (int node : {8, 9}) {
            std::unique_ptr<OvValueAccessor> u(efem()->nodeValueAccessor("u", Unit(), logger));
            EXPECT_NEAR(u->value(node)[1], -settlement, tol * settlement) << node;
            EXPECT_NEAR(u->value(node)[0], 0.0, tol * settlement) << node;
        }
        // The lowest cell's stress: its middle is at depth H - 1/2.
        OvpMechanicPoint* mp = efemPhysics()->auxiliaryPhysics()->mechanicPoint();
        const double* sigma = mp->savedAc(OvpMechanicPoint::newStress)->valueAt(efem()->element(0), 0, nullptr);
        EXPECT_NEAR(sigma[1], -c.gamma * (H - 0.5), tol * c.gamma * H);
        if (!c.cut)
            continue;
        const EfemElement* e = efem()->element(1);
        const EfemSubElement* crack = efem()->enrichedData(e)->subElements[2];
        for (int i = 0; i < crack->numGaussPoints; ++i) {
            const double* w = mp->savedAc(OvpMechanicPoint::newStrain)->valueAt(e, crack->firstGaussPoint + i, nullptr);
            EXPECT_LT(std::hypot(w[1], w[3]), 1e-7) << i;
        }
        EfemElementSets sets(16);
        ASSERT_TRUE(efemPhysics()->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
        ASSERT_EQ(efemPhysics()->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk);
        const arma::vec Fe = sets.vectors.vector(OVP_FEM_FORCE_VECTOR);
        // Nodes bottom-left, bottom-right, top-right, top-left; sides -1, 1, 1, -1.
        const double enriched[4] = {-0.125, 0.125, 0.125, -0.125};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(Fe(4 * i), 0.0, 1e-12) << i;
            EXPECT_NEAR(Fe(4 * i + 1), -c.gamma / 4.0, 1e-12 * c.gamma) << i;
            EXPECT_NEAR(Fe(4 * i + 2), 0.0, 1e-12) << i;
            EXPECT_NEAR(Fe(4 * i + 3), enriched[i] * c.gamma, 1e-12 * c.gamma) << i;
        }
    }
}

// A uniform pressure p = 2 kPa on the bottom side of the unit square cut at
// x = 1/2 (h = 0.5): the regular loads are p h / 2 on each bottom node, and
// each part of the side works on the enriched mode of the node across the
// fracture, +-2 p h times the integral of its shape over that part (1/8).
// Moving the right piece alone by delta then does the work of the load on
// the right half of the side.
TEST_F(EfemMechanicModel, APressureOnACrossedSideReachesBothPieces)
{
    QByteArray text = twoPhysicsModel("{0,0},{1,0},{1,1},{0,1}", "{1,2,3,4}", kConstants + ", Ks = 1e5");
    text += "BoundaryCondition{ id = 'press', type = 'pressure load', mesh = 'e', "
            "properties = {{ id = 'pl', unit = 'kPa' }}, edgeValues = {{ {1, 1}, 2 }} }\n";
    text.replace("mesh = 'e', materials = 'elastic' }", "mesh = 'e', materials = 'elastic', boundaryConditions = { 'press' } }");
    ASSERT_TRUE(loadModel(text)) << model.log();
    EfemMechanic* p = efemPhysics();
    ASSERT_NE(p, nullptr) << model.log();
    EfemOrvaMesh* mesh = efem();
    EfemElement* cut = mesh->element(0);
    ASSERT_TRUE(cutAtHalf(mesh, cut, false));
    const OvBoundaryCondition* bc = p->auxiliaryPhysics()->boundaryCondition(OvpMechanicalPhysics::PressureLoad);
    ASSERT_NE(bc, nullptr);
    EfemElementSets sets(16);
    ASSERT_EQ(p->fillElementDataForBc(cut, bc, 0, 0, 0, sets.matrices, sets.vectors), OvpFemPhysics::FemOk)
        << model.log();
    const arma::vec F = sets.vectors.vector(OVP_FEM_FORCE_VECTOR);
    const double ph = 2.0 * 0.5;
    // Nodes: bottom-left (side -1), bottom-right (+1), top-right, top-left.
    const double regular[4] = {ph / 2, ph / 2, 0, 0}, enriched[4] = {ph / 4, -ph / 4, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(F(4 * i), 0.0, 1e-12) << i;
        EXPECT_NEAR(F(4 * i + 1), regular[i], 1e-12) << i;
        EXPECT_NEAR(F(4 * i + 2), 0.0, 1e-12) << i;
        EXPECT_NEAR(F(4 * i + 3), enriched[i], 1e-12) << i;
    }
    // The right piece moved alone by delta: u = delta on the right nodes,
    // a = delta / 2 everywhere.
    const double sides[4] = {-1, 1, 1, -1};
    double work = 0.0;
    for (int i = 0; i < 4; ++i)
        work += F(4 * i + 1) * (sides[i] > 0 ? 1.0 : 0.0) + F(4 * i + 3) * 0.5;
    EXPECT_NEAR(work, 2.0 * 0.5 * 0.5, 1e-12);
}
