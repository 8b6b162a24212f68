// The interface physics with a linear joint material of this test (normal
// and shear penalties Kn, Ks) under its own name "testLinearJoint": middle
// surfaces, tractions and loads against closed forms, and a solved joint.

#include "OvpTestMaterials.h"

#include "materials/OvpMechanicPoint.h"
#include "mechanics/OvpMechanicalInterface.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"

#include <gtest/gtest.h>

namespace {

using namespace solidtest;

// "testLinearJoint" creates the test joint, once for the process.
void useLinearJoint()
{
    static const bool registered = registerTestMaterial(kTestJoint, &LinearJoint::instance) >= 0;
    ASSERT_TRUE(registered);
}

Fixture joint(const char* type, int dim, const std::vector<std::array<double, 3>>& nodes, const char* physics = "Interface")
{
    Fixture f;
    f.dim = dim;
    f.cellType = type;
    f.nodes = nodes;
    std::vector<int> cell;
    for (size_t i = 0; i < nodes.size(); ++i)
        cell.push_back(int(i));
    f.cells = {cell};
    f.physicsType = physics;
    f.properties = "{ id = 'Kn' }, { id = 'Ks' }, { id = 'h', unit = 'm' }";
    f.constants = "Kn = 1000, Ks = 100, h = 1";
    return f;
}

QByteArray text(const Fixture& f) { return f.text().replace("materials = 'elastic'", "materials = 'testLinearJoint'"); }

// The lower face 0 -> 1 along x, the upper one 2 over 1 and 3 over 0.
const std::vector<std::array<double, 3>> kLine = {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {0, 0, 0}};

TEST(SolidFemPhysicsInterface, MiddleNodePairsOfEveryType)
{
    useLinearJoint();
    const struct {
        const char* type;
        int dim, nodes;
        std::vector<std::pair<int, int>> pairs;
    } cases[] = {
        {"int2dl4", 2, 4, {{0, 3}, {1, 2}}},
        {"int2dl6", 2, 6, {{0, 3}, {1, 2}}},
        {"int2dq6", 2, 6, {{0, 3}, {1, 2}, {5, 4}}},
        {"int3dl8", 3, 8, {{0, 4}, {1, 5}, {2, 6}, {3, 7}}},
        {"int3dl6", 3, 6, {{0, 3}, {1, 4}, {2, 5}}},
        {"int3dq12", 3, 12, {{0, 3}, {1, 4}, {2, 5}, {9, 6}, {10, 7}, {11, 8}}},
        {"int3dq16", 3, 16, {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {12, 8}, {13, 9}, {14, 10}, {15, 11}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<std::array<double, 3>> nodes;
        for (int i = 0; i < c.nodes; ++i)
            nodes.push_back({double(i), double(i * i), 0.5 * i});
        Model model;
        ASSERT_TRUE(model.load(text(joint(c.type, c.dim, nodes)))) << model.log();
        auto* p = dynamic_cast<OvpMechanicalInterface*>(model.mechanical());
        ASSERT_TRUE(p);
        arma::mat X(c.nodes, c.dim), mid;
        for (int i = 0; i < c.nodes; ++i)
            for (int k = 0; k < c.dim; ++k)
                X(i, k) = std::pow(10.0, k) * i + k;
        p->fillMiddleCoordinates(element(model, 0), X, mid);
        ASSERT_EQ(mid.n_rows, c.pairs.size());
        for (size_t r = 0; r < c.pairs.size(); ++r)
            EXPECT_LT(arma::norm(mid.row(r) - 0.5 * (X.row(c.pairs[r].first) + X.row(c.pairs[r].second))), 1e-14)
                << r;
    }
}

TEST(SolidFemPhysicsInterface, OpeningAndSlipGiveTheirTractions)
{
    useLinearJoint();
    // The upper face moved by (slip, opening): traction (Ks slip, Kn opening)
    // over the length 2, half at each upper node. int2dl6 reads its first four
    // nodes only; its extra nodes get a displacement that must not count.
    const double slip = 0.02, opening = 0.005;
    const struct {
        const char* type;
        std::vector<std::array<double, 3>> nodes;
    } cases[] = {{"int2dl4", kLine}, {"int2dl6", {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Fixture f = joint(c.type, 2, c.nodes);
        QByteArray script = "local u = modelData:mesh('m'):nodeValueAccessor('u')\n";
        for (int node : {3, 4})
            script += "u:setValue(" + QByteArray::number(node) + ", 1, " + number(slip) + ")\nu:setValue(" +
                      QByteArray::number(node) + ", 2, " + number(opening) + ")\n";
        if (c.nodes.size() == 6)
            script += "u:setValue(5, 1, 7)\nu:setValue(6, 2, 7)\n";
        Model model;
        ASSERT_TRUE(model.load(text(f), script)) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        const int n = int(c.nodes.size()) * 2;
        ElementSets sets(n, true);
        ASSERT_EQ(model.mechanical()->fillElementData(element(model, 0), sets.matrices, sets.vectors),
                  OvpFemPhysics::FemOk)
            << model.log();
        const arma::vec Fi = sets.vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR);
        const double ts = 100 * slip, tn = 1000 * opening;
        const arma::vec expected = {-ts, -tn, -ts, -tn, ts, tn, ts, tn};
        EXPECT_LT(arma::norm(Fi.head(8) - expected), 1e-12) << Fi.t();
        if (n > 8) {
            EXPECT_EQ(arma::norm(Fi.tail(n - 8)), 0.0);
        }
        // Every point stores the jump and the traction in the interface slots.
        auto* p = dynamic_cast<OvpMechanicalInterface*>(model.mechanical());
        const arma::vec stress(p->mechanicPoint()->savedAc(OvpMechanicPoint::newStress)->valueAt(element(model, 0), 0, nullptr), 4);
        EXPECT_LT(arma::norm(stress - arma::vec{0, tn, 0, ts}), 1e-12);
        // The jumps in the strain slots are lengths, not engineering shears:
        // the XDMF writer halves only components named as such (gxy, ...).
        OvGaussAccessor* strain = p->mechanicPoint()->savedAc(OvpMechanicPoint::newStrain);
        const arma::vec jump(strain->valueAt(element(model, 0), 0, nullptr), 4);
        EXPECT_LT(arma::norm(jump - arma::vec{0, opening, 0, slip}), 1e-12);
        EXPECT_EQ(strain->info()->components().mid(0, 4).join(' '), QStringLiteral("xx yy zz xy"));
    }
}

TEST(SolidFemPhysicsInterface, SolvedJointUnderNodeForces)
{
    useLinearJoint();
    for (const char* physics : {"Interface", "AxInterface"}) {
        SCOPED_TRACE(physics);
        // AxInterface: the joint at r in [1, 3]; the forces of a uniform
        // traction there are 2 pi r weighted.
        const bool axi = QByteArray(physics) == "AxInterface";
        std::vector<std::array<double, 3>> nodes = kLine;
        if (axi)
            for (auto& n : nodes)
                n[0] += 1.0;
        Fixture f = joint("int2dl4", 2, nodes, physics);
        const double ts = 2, tn = 5;
        // Consistent nodal forces of a uniform traction on [a, b]: the weights
        // of r N_i over the segment.
        const double a = nodes[0][0], b = nodes[1][0], L = b - a;
        const double w0 = axi ? 2 * M_PI * L * (2 * a + b) / 6 : L / 2, w1 = axi ? 2 * M_PI * L * (a + 2 * b) / 6 : L / 2;
        f.extra = "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
                  "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }}, nodeValues = {{1, 0, 0}, {2, 0, 0}} }\n"
                  "BoundaryCondition{ id = 'P', type = 'node concentrated forces', mesh = 'm',"
                  " properties = {{ id = 'f', dim = 2 }}, nodeValues = {{3, {" + number(ts * w1) + ", " + number(tn * w1) +
                  "}}, {4, {" + number(ts * w0) + ", " + number(tn * w0) + "}}} }\n";
        f.physicsKeys = ", boundaryConditions = { 'fix', 'P' }";
        Model model;
        ASSERT_TRUE(model.load(text(f), "fem.solve('p', 'ns')")) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        for (int node : {2, 3}) {
            const arma::vec u = model.nodeValue("u", node);
            EXPECT_NEAR(u(0), ts / 100, 1e-12) << node;
            EXPECT_NEAR(u(1), tn / 1000, 1e-12) << node;
        }
    }
}

TEST(SolidFemPhysicsInterface, InitialConditionsReachEveryAssembledType)
{
    useLinearJoint();
    for (const char* type : {"int2dl4", "int2dq6"}) {
        SCOPED_TRACE(type);
        const bool quad = QByteArray(type) == "int2dq6";
        std::vector<std::array<double, 3>> nodes = kLine;
        if (quad)
            nodes.insert(nodes.end(), {{1, 0, 0}, {1, 0, 0}});
        Model model;
        LinearJoint::initialized = 0;
        ASSERT_TRUE(model.load(text(joint(type, 2, nodes)), "fem.solve('p', 'ns')")) << model.log();
        model.run();
        EXPECT_GT(LinearJoint::initialized, 0);
    }
}

// A joint loaded by the node values of state variable "pn".
QByteArray pressed(const Fixture& f)
{
    return text(f)
        .replace("stateVars = { 'u' }", "stateVars = { 'u', 'pn' }")
        .prepend("StateVar{ id = 'pn', unit = 'kPa' }\n");
}

TEST(SolidFemPhysicsInterface, UniformPressureOpensTheJoint)
{
    useLinearJoint();
    // p over the length 2: the local load (0, p) taken from the internal
    // forces through B^T, p L / 2 per node, the faces pushed apart.
    const double p = 3.0;
    Fixture f = joint("int2dl4", 2, kLine);
    f.physicsKeys = ", externalLoads = { pressure = 'pn' }";
    QByteArray script = "local p = modelData:mesh('m'):nodeValueAccessor('pn')\n";
    for (int node = 1; node <= 4; ++node)
        script += "p:setValue(" + QByteArray::number(node) + ", 1, " + number(p) + ")\n";
    Model model;
    ASSERT_TRUE(model.load(pressed(f), script)) << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    ElementSets sets(8);
    ASSERT_EQ(model.mechanical()->fillElementDataForLoads(element(model, 0), 0, sets.vectors), OvpFemPhysics::FemOk);
    const arma::vec Fi = sets.vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR);
    EXPECT_LT(arma::norm(Fi - arma::vec{0, p, 0, p, 0, -p, 0, -p}), 1e-12) << Fi.t();
}

TEST(SolidFemPhysicsInterface, PressureOnQuadraticJointsIsRefused)
{
    useLinearJoint();
    std::vector<std::array<double, 3>> nodes = kLine;
    nodes.insert(nodes.end(), {{1, 0, 0}, {1, 0, 0}});
    Fixture f = joint("int2dq6", 2, nodes);
    f.physicsKeys = ", externalLoads = { pressure = 'pn' }";
    Model model;
    EXPECT_FALSE(model.load(pressed(f)));
    EXPECT_TRUE(model.logged("SolidFemPhysics: pressure loads on quadratic interface elements are not supported."))
        << model.log();
}

}  // namespace
