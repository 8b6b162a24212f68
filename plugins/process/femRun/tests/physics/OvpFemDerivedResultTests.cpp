// Missing node values of non-isoparametric physics and derived results,
// against fields the elements reproduce exactly.

#include "OvpFemPhysicsTestFixture.h"

#include "geometry/OvCellGeometry.h"
#include "geometry/OvCellGeometryInfo.h"
#include "mesh/OvElementMesh.h"
#include "shape/OvShape.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"

#include <functional>

namespace {

// Evaluates f at the natural coordinates of the points it is given.
class FieldPhysics : public TestPhysics
{
public:
    using TestPhysics::TestPhysics;
    void calcElementDerivedResultAtPoints(const OvElement* e, int, const arma::Mat<double>& points, bool,
                                          arma::Mat<double>& values) override
    {
        for (arma::uword k = 0; k < points.n_cols; ++k)
            values(0, k) = f(e, points.col(k));
    }
    std::function<double(const OvElement*, const arma::Col<double>&)> f;
};

class ResultTest : public FemPhysicsTest
{
protected:
    // A mesh of the given nodes and cells, and a physics on it.
    void build(const std::vector<std::array<double, 3>>& nodes, const QVector<QPair<OvCellType, QVector<int>>>& cells,
               int dim, bool isoParametric = true)
    {
        _mesh = new UnitMesh(dim);
        for (const auto& x : nodes)
            _mesh->addNode(x[0], x[1], x[2]);
        for (const auto& c : cells)
            _mesh->addCell(c.first, c.second);
        ASSERT_TRUE(_sim.modelData()->addMesh(_mesh));
        ASSERT_TRUE(_mesh->addNodeValueSet(
            new OvValueInfo("T", "T", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1), -1, -1));
        ASSERT_TRUE(_mesh->addGaussAttributeSet(
            new OvValueInfo("g", "g", Unit(), OV_VK_GAUSS_ATTRIBUTE, OV_DIM_SCALAR, 1, 1)));
        _physics.reset(_field = new FieldPhysics(&_sim));
        describe("dimension", dim);
        Common::IntList types;
        for (const auto& c : cells)
            types << c.first;
        describe("cellTypes", QVariant::fromValue(types));
        describe("attributes", QVariant::fromValue(Common::AttributeList{attribute(0, "iso", 1)}));
        describe("isoParametricAttribute", 0);
        ASSERT_TRUE(load(isoParametric ? "iso = true" : "iso = false")) << logged().join('\n').toStdString();
        _T.reset(_mesh->nodeValueAccessor("T", Unit(), physicsLogger()));
        _g.reset(_mesh->gaussAttributeAccessor("g", Unit(), physicsLogger()));
    }
    double T(int node) const { return _T->valueAt(node, nullptr)[0]; }
    TestPhysics* physics() const { return _physics.get(); }
    OvValueAccessor* nodeValues() const { return _T.get(); }
    void setT(int node, double v) { _T->setScalarValue(node, v); }

    FieldPhysics* _field = nullptr;
    std::unique_ptr<OvValueAccessor> _T;
    std::unique_ptr<OvGaussAccessor> _g;
};

TEST_F(ResultTest, MidSideNodesOfAQuadraticTriangle)
{
    build({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5, 0, 0}, {0.5, 0.5, 0}, {0, 0.5, 0}},
          {{OV_TRI6, {0, 1, 2, 3, 4, 5}}}, 2, false);
    setT(0, 0);
    setT(1, 3);
    setT(2, 6);
    ASSERT_TRUE(_physics->fillMissingNodeValues(_T.get()));
    EXPECT_NEAR(T(3), 1.5, 1.5e-12);
    EXPECT_NEAR(T(4), 4.5, 4.5e-12);
    EXPECT_NEAR(T(5), 3.0, 3e-12);
    EXPECT_NEAR(T(1), 3.0, 3e-12);
}

TEST_F(ResultTest, MidEdgeNodesReproduceALinearField)
{
    // quad8 over [0, 2] x [0, 1]; f = 1 + 2x + 3y at the vertices.
    build({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {1, 0, 0}, {2, 0.5, 0}, {1, 1, 0}, {0, 0.5, 0}},
          {{OV_QUAD8, {0, 1, 2, 3, 4, 5, 6, 7}}}, 2, false);
    auto f = [](double x, double y) { return 1 + 2 * x + 3 * y; };
    const double xy[8][2] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}, {1, 0}, {2, 0.5}, {1, 1}, {0, 0.5}};
    for (int n = 0; n < 4; ++n)
        setT(n, f(xy[n][0], xy[n][1]));
    ASSERT_TRUE(_physics->fillMissingNodeValues(_T.get()));
    for (int n = 4; n < 8; ++n)
        EXPECT_NEAR(T(n), f(xy[n][0], xy[n][1]), 1e-12) << n;
}

// Every higher-order node of a cell placed at its natural coordinates gets
// f = 1 + 2x + 3y + 4z, which the linear counterpart reproduces: mid-edge
// nodes the edge midpoints, face and centre nodes the mean of their vertices.
TEST(FemMissingNodeValues, LinearFieldOnEveryQuadraticType)
{
    // A mesh sets up the shape registry, as the simulation does.
    { OvTestMesh registries(2); }
    for (OvCellType type : {OV_TRI6, OV_QUAD8, OV_QUAD9, OV_TET10, OV_HEX20, OV_HEX27}) {
        SCOPED_TRACE(OvCell::typeToStr(type));
        const OvShape* shape = OvShape::shapeFromElementType(type, 0, 0);
        ASSERT_NE(shape, nullptr);
        const int n = shape->numFunctions();
        // Volume coordinates of a tetrahedron are four: the mesh takes three.
        const int dim = std::min(shape->numNaturalCoord(), 3);
        std::vector<std::array<double, 3>> nodes;
        QVector<int> ids;
        for (int k = 0; k < n; ++k) {
            arma::Col<double> c;
            shape->nodeNaturalCoord(k, c);
            nodes.push_back({c[0], c[1], dim > 2 ? c[2] : 0.0});
            ids << k;
        }
        class Case : public ResultTest
        {
        public:
            void TestBody() override {}
            using ResultTest::build;
            using ResultTest::setT;
            using ResultTest::T;
            using ResultTest::physics;
            using ResultTest::nodeValues;
        } test;
        test.build(nodes, {{type, ids}}, dim, false);
        auto f = [](const std::array<double, 3>& x) { return 1 + 2 * x[0] + 3 * x[1] + 4 * x[2]; };
        const int vertices = OvCellGeometry::geometryInfo(type)->numVertices;
        for (int k = 0; k < vertices; ++k)
            test.setT(k, f(nodes[size_t(k)]));
        ASSERT_TRUE(test.physics()->fillMissingNodeValues(test.nodeValues()));
        for (int k = vertices; k < n; ++k)
            EXPECT_NEAR(test.T(k), f(nodes[size_t(k)]), 1e-12) << k;
    }
}

TEST_F(ResultTest, IsoparametricPhysicsFillsNothing)
{
    build({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5, 0, 0}, {0.5, 0.5, 0}, {0, 0.5, 0}},
          {{OV_TRI6, {0, 1, 2, 3, 4, 5}}}, 2, true);
    setT(1, 3);
    ASSERT_TRUE(_physics->fillMissingNodeValues(_T.get()));
    EXPECT_EQ(T(3), 0.0);
}

const std::vector<std::array<double, 3>> kTwoQuads = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
const QVector<QPair<OvCellType, QVector<int>>> kTwoQuadCells = {{OV_QUAD4, {0, 1, 4, 3}}, {OV_QUAD4, {1, 2, 5, 4}}};

TEST_F(ResultTest, BilinearFieldExtrapolatedToTheNodes)
{
    build(kTwoQuads, {kTwoQuadCells[0]}, 2);
    _field->f = [](const OvElement*, const arma::Col<double>& p) {
        return 1 + 2 * p[0] + 3 * p[1] + 4 * p[0] * p[1];
    };
    // Gauss points and nodes, by extrapolation and directly.
    for (int flags : {1 | 2, 2 | 4}) {
        ASSERT_TRUE(_physics->calcDerivedResult(flags, _T.get(), _g.get(), 0)) << flags;
        EXPECT_NEAR(T(0), 0.0, 1e-12) << flags;
        EXPECT_NEAR(T(1), -4.0, 1e-12) << flags;
        EXPECT_NEAR(T(4), 10.0, 1e-12) << flags;
        EXPECT_NEAR(T(3), -2.0, 1e-12) << flags;
    }
    // Gauss point 0 of the 2 x 2 rule lies at (-1/sqrt 3, -1/sqrt 3).
    const double a = -1.0 / std::sqrt(3.0);
    EXPECT_NEAR(_g->scalarValueAt(_mesh->cell(0), 0, nullptr), 1 + 5 * a + 4 * a * a, 1e-12);
}

TEST_F(ResultTest, SharedNodesAverageAndAccumulate)
{
    build(kTwoQuads, kTwoQuadCells, 2);
    _field->f = [](const OvElement* e, const arma::Col<double>&) { return e->id() == 0 ? 1.0 : 3.0; };
    ASSERT_TRUE(_physics->calcDerivedResult(2, _T.get(), _g.get(), 0));
    EXPECT_NEAR(T(1), 2.0, 2e-12);
    EXPECT_NEAR(T(0), 1.0, 1e-12);
    EXPECT_NEAR(T(2), 3.0, 3e-12);
    setT(1, 10.0);
    ASSERT_TRUE(_physics->calcDerivedResult(2 | 8, _T.get(), _g.get(), 0));
    EXPECT_NEAR(T(1), 12.0, 1.2e-11);

    // Flags that ask for nothing, or only read, touch nothing.
    setT(0, 7.0);
    EXPECT_TRUE(_physics->calcDerivedResult(0, _T.get(), _g.get(), 0));
    EXPECT_TRUE(_physics->calcDerivedResult(32, _T.get(), _g.get(), 0));
    EXPECT_EQ(T(0), 7.0);
}

// Nodes outside this physics' elements keep what another physics wrote.
TEST_F(ResultTest, NodesOfNoElementKeepTheirValues)
{
    std::vector<std::array<double, 3>> nodes = kTwoQuads;
    nodes.push_back({5.0, 5.0, 0.0});
    build(nodes, kTwoQuadCells, 2);
    const int outside = int(nodes.size()) - 1;
    setT(outside, 4.5);
    _field->f = [](const OvElement*, const arma::Col<double>&) { return 2.0; };
    ASSERT_TRUE(_physics->calcDerivedResult(2, _T.get(), _g.get(), 0));
    EXPECT_NEAR(T(0), 2.0, 2e-12);
    EXPECT_NEAR(T(outside), 4.5, 4.5e-12);
}

TEST_F(ResultTest, StoredGaussValuesAreRead)
{
    build(kTwoQuads, {kTwoQuadCells[0]}, 2);
    for (int ip = 0; ip < 4; ++ip)
        ASSERT_TRUE(_g->setScalarValue(_mesh->cell(0), ip, 5.0));
    _field->f = [](const OvElement*, const arma::Col<double>&) -> double {
        ADD_FAILURE() << "computed instead of read";
        return 0.0;
    };
    ASSERT_TRUE(_physics->calcDerivedResult(1 | 2 | 32, _T.get(), _g.get(), 0));
    EXPECT_NEAR(T(0), 5.0, 1e-12);
    EXPECT_NEAR(T(4), 5.0, 1e-12);
}

TEST_F(ResultTest, AccessorsMustFit)
{
    build(kTwoQuads, {kTwoQuadCells[0]}, 2);
    _field->f = [](const OvElement*, const arma::Col<double>&) { return 1.0; };
    ASSERT_TRUE(_mesh->addNodeValueSet(new OvValueInfo("V", "V", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 2, 1),
                                       -1, -1));
    std::unique_ptr<OvValueAccessor> V(_mesh->nodeValueAccessor("V", Unit(), physicsLogger()));
    const struct {
        int flags;
        OvValueAccessor* node;
        OvGaussAccessor* gauss;
    } cases[] = {{2, nullptr, _g.get()}, {1, _T.get(), nullptr}, {1 | 2, V.get(), _g.get()}};
    for (const auto& c : cases) {
        _log.messages.clear();
        EXPECT_FALSE(_physics->calcDerivedResult(c.flags, c.node, c.gauss, 7)) << c.flags;
        EXPECT_EQ(logged().value(0).toStdString(), "TestFem: Invalid accessors for derived result 7.");
    }
}

}  // namespace
