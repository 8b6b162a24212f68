// "Brinkman" and its material "brinkman": the dof layout (velocity first at
// every pressure node in either order of the mesh's state variables), the
// Darcy term of an anisotropic permeability, F = K (u, p), the pressure
// load's traction and the vertex pressures of loaded borders, and the
// refusals at load. The channel against its closed form is the tutorial
// examples/brinkman-channel.

#include "OvpFlowTestModel.h"

#include "geometry/OvCellGeometry.h"
#include "hydraulics/OvpHydraulicBrinkmanFlow.h"
#include "model/OvElementDof.h"
#include "shape/OvShape.h"

#include <gtest/gtest.h>

namespace {

using namespace flowtest;

// One element of unit size; a type other than "quad4" or "quad8" gives the 3D hex8. The
// permeability k is pasted into the constants as text, so a test can pass a scalar or a tensor.
// The text of this fixture still has to go through withVectorVelocity before loading.
Fixture brinkmanCell(const char* type = "quad4", const QByteArray& k = "1e-6")
{
    Fixture f;
    f.cellType = type;
    const QByteArray t(type);
    if (t == "quad4") {
        f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        f.cells = {{0, 1, 2, 3}};
    } else if (t == "quad8") {
        // Vertices come first, then the mid-side nodes, node 4 lying between 0 and 1. The tests
        // rely on this order when they expect vertex pressures at nodes 0 to 3.
        f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0, 0}, {1, 0.5, 0}, {0.5, 1, 0}, {0, 0.5, 0}};
        f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
    } else {
        f.dim = 3;
        f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
    }
    f.stateVars = {"P", "V"};
    f.physicsType = "Brinkman";
    f.material = "brinkman";
    f.constants = "K = " + k + ", muf = 1e-6, mufef = 2e-6, h = 1";
    // A tensor literal starts with "{{" and needs its shape declared with the property; a scalar,
    // negative ones included, is declared without it.
    const QByteArray kForm = k.startsWith("{{") ? ", dim = '2x2'" : "";
    f.properties = "{ id = 'K', unit = 'm2'" + kForm + " }, { id = 'muf', unit = 'kPa*s' }, { id = 'mufef', unit = "
                   "'kPa*s' }, { id = 'h', unit = 'm' }";
    return f;
}

// The mesh declares V as a vector: its text in the fixture is a scalar state variable.
QByteArray withVectorVelocity(QByteArray text, int dim)
{
    // Matches the fixture's text literally. If that text were worded differently, nothing would be
    // replaced and V would silently stay a scalar. The dim passed has to be that of the cell.
    return text.replace("StateVar{ id = 'V', unit = 'kPa' }",
                        "StateVar{ id = 'V', unit = 'm/s', dim = " + QByteArray::number(dim) + " }");
}

OvpHydraulicBrinkmanFlow* brinkman(Model& model) { return dynamic_cast<OvpHydraulicBrinkmanFlow*>(model.physics()); }

TEST(FlowFemPhysicsBrinkman, TheVelocityComesFirstAtEveryPressureNode)
{
    // Quad8 has 8 nodes with 2 velocity components each, 16 dofs. Pressure adds 8 when it lives on
    // every node (24) and 4 when it lives on the corners only (20).
    const struct {
        std::vector<QByteArray> order;
        bool iso;
        int dofs;
    } cases[] = {{{"P", "V"}, true, 24}, {{"V", "P"}, true, 24}, {{"P", "V"}, false, 20}, {{"V", "P"}, false, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order[0].toStdString() + (c.iso ? " iso" : " corners"));
        Fixture f = brinkmanCell("quad8");
        f.stateVars = c.order;
        if (!c.iso)
            f.physicsKeys = ", isoParametric = false";
        Model model;
        ASSERT_TRUE(model.load(withVectorVelocity(f.text(), 2))) << model.log();
        OvpHydraulicBrinkmanFlow* p = brinkman(model);
        ASSERT_NE(p, nullptr);
        const OvElementDof* map = p->dofMapping(OV_QUAD8);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->numDof(), c.dofs);
        // The argument of baseDof is the physics' own index, 0 for pressure and 1 for velocity,
        // whichever order the mesh declares them in.
        const int v = p->baseDof(1), pr = p->baseDof(0);
        EXPECT_EQ(map->nodeDofList(0), (QList<int>{v, v + 1, pr}));
        // Node 5 is the middle of the edge between vertices 1 and 2, so it has a pressure dof only
        // in the isoparametric case.
        EXPECT_EQ(map->nodeDofList(5), c.iso ? (QList<int>{v, v + 1, pr}) : (QList<int>{v, v + 1}));
        // The element positions of the lists are those of the map.
        QList<int> velocity, pressure;
        p->fillElementDofLists(model.element(0), velocity, pressure);
        // The velocity list alternates x and y node by node, which is why entry k is checked
        // against component k % 2.
        ASSERT_EQ(velocity.size(), 16);
        ASSERT_EQ(pressure.size(), c.iso ? 8 : 4);
        for (int k = 0; k < velocity.size(); ++k)
            EXPECT_EQ(map->dof(velocity[k]), v + k % 2) << k;
        for (int k = 0; k < pressure.size(); ++k) {
            EXPECT_EQ(map->dof(pressure[k]), pr) << k;
            EXPECT_EQ(map->node(pressure[k]), k);
        }
    }
}

TEST(FlowFemPhysicsBrinkman, TheDarcyTermCouplesTheComponents)
{
    // Unit square, Kp = [[2, 1], [1, 2]] 1e-6 m2, mu = 1e-6: mu Kp^-1 =
    // [[2, -1], [-1, 2]] / 3; a uniform u = (1, 0) has no viscous part and
    // gives mu Kp^-1 u times the integral of N_i, 1/4: (1/6, -1/12) at each node.
    Model model;
    ASSERT_TRUE(model.load(withVectorVelocity(brinkmanCell("quad4", "{{2e-6, 1e-6}, {1e-6, 2e-6}}").text(), 2)))
        << model.log();
    OvpHydraulicBrinkmanFlow* p = brinkman(model);
    ASSERT_NE(p, nullptr);
    const OvElement* e = model.element(0);
    arma::mat X, J, dN, Kvv(8, 8, arma::fill::zeros);
    arma::vec xi, N, w(4);
    e->fillNodeMatrix(p->nodeAc(), X, false, FILL_NODES);
    arma::vec u(8, arma::fill::zeros), f(8, arma::fill::zeros);
    // This vector holds velocities alone, x and y interleaved, to match the 8 x 8 block Kvv; the
    // even entries are the x components.
    for (int k = 0; k < 4; ++k)
        u(2 * k) = 1.0;
    // The 2 x 2 Gauss rule of the unit square: weights 1/4 in natural measure 4.
    const double g = 1.0 / std::sqrt(3.0);
    for (const auto& pt : {arma::vec{-g, -g}, arma::vec{g, -g}, arma::vec{g, g}, arma::vec{-g, g}}) {
        xi = pt;
        e->shape()->jacobian(xi, X, J, true);
        e->shape()->shapeValues(xi, N);
        p->fillGradientMatrix(e->shape(), xi, X, N, J, dN);
        // The last argument is natural weight times Jacobian determinant: 1 times 1/4, as the
        // natural square has side 2 and the element side 1.
        p->fillBrinkmanMatrix(e, &xi, 0, Kvv, dN, N, 0.25);
        // Adding point by point requires fillBrinkmanMatrix to overwrite Kvv. If it accumulated
        // instead, the first point would count four times in f.
        f += Kvv * u;
    }
    // Over the four nodes the rows sum to 2/3 and -1/3, the first column of mu Kp^-1. The negative
    // y part comes from inverting the full tensor; inverting the diagonal entries alone would give
    // 1/8 and 0 per node.
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(f(2 * k), 1.0 / 6.0, 1e-12) << k;
        EXPECT_NEAR(f(2 * k + 1), -1.0 / 12.0, 1e-12) << k;
    }
}

TEST(FlowFemPhysicsBrinkman, TheInternalVectorIsTheMatrixTimesTheUnknowns)
{
    // Both pressure layouts are run, because with corner pressures the nodes carry different
    // numbers of dofs and a fixed stride would no longer find the entries.
    for (const bool iso : {true, false}) {
        SCOPED_TRACE(iso);
        Fixture f = brinkmanCell("quad8");
        if (!iso)
            f.physicsKeys = ", isoParametric = false";
        Model model;
        ASSERT_TRUE(model.load(withVectorVelocity(f.text(), 2))) << model.log();
        OvpHydraulicBrinkmanFlow* p = brinkman(model);
        // A fixed seed makes the random state, and so any failure, repeatable.
        arma::arma_rng::set_seed(7);
        // Values are drawn for all 8 nodes in both cases; with corner pressures, the mid-side ones
        // are written to the mesh but left out of x.
        const arma::vec pv = arma::randu<arma::vec>(8), uv = arma::randn<arma::vec>(16);
        std::unique_ptr<OvValueAccessor> P(model.mesh()->nodeValueAccessor("P", Unit(), model.mesh()->logger()));
        std::unique_ptr<OvValueAccessor> V(model.mesh()->nodeValueAccessor("V", Unit(), model.mesh()->logger()));
        for (int k = 0; k < 8; ++k) {
            P->setScalarValue(k, pv(k));
            const double v[2] = {uv(2 * k), uv(2 * k + 1)};
            V->setValue(k, v);
        }
        const int n = iso ? 24 : 20;
        // The flags leave out the external vector, which is the one result this test does not
        // read.
        ElementSets sets(n, true, true, false, true);
        ASSERT_EQ(p->fillElementData(model.element(0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk)
            << model.log();
        QList<int> velocity, pressure;
        p->fillElementDofLists(model.element(0), velocity, pressure);
        // The unknowns are placed through the element's own position lists, so the product uses
        // the same ordering as the assembled rows and columns.
        arma::vec x(n, arma::fill::zeros);
        for (int k = 0; k < 16; ++k)
            x(velocity[k]) = uv(k);
        for (int k = 0; k < pressure.size(); ++k)
            x(pressure[k]) = pv(k);
        const arma::mat K = sets.H();
        // The tolerance scales with the largest entry of K, so the check does not depend on the
        // units or the size of the constants.
        EXPECT_LT(arma::abs(sets.internal() - K * x).max(), 1e-12 * arma::abs(K).max());
        // [Kvv G; -G^T 0]: no pressure-pressure block, no capacity.
        const arma::uvec pr = arma::conv_to<arma::uvec>::from(std::vector<int>(pressure.begin(), pressure.end()));
        // Compared with exact zero: a contribution as small as a rounding error in this block
        // would fail.
        EXPECT_EQ(arma::abs(arma::mat(K(pr, pr))).max(), 0.0);
        EXPECT_EQ(arma::abs(sets.S()).max(), 0.0);
    }
}

TEST(FlowFemPhysicsBrinkman, LoadedBordersTractionAndVertexPressures)
{
    // Three faces of a unit hex8 meeting at node 0, each loaded on its own line.
    Fixture f = brinkmanCell("hex8");
    const OvCellGeometry g = OvCellGeometry(OV_HEX8);
    // Face numbers are looked up in the cell geometry rather than written down, so the test does
    // not depend on how faces are numbered. Each vertex of a hexahedron belongs to three of them.
    std::vector<int> faces;
    for (int i = 0; i < g.numFaces(); ++i)
        for (int j = 0; j < g.numFaceNodes(i); ++j)
            if (g.faceNode(i, j) == 0)
                faces.push_back(i);
    ASSERT_EQ(faces.size(), 3u);
    QByteArray sets;
    // The input text counts cells and faces from 1, the code from 0, hence the + 1 on the face
    // number.
    for (int k = 0; k < 3; ++k)
        sets += "{ id = 'f" + QByteArray::number(k) + "', cellList = {{1, " + QByteArray::number(faces[k] + 1) +
                "}} },";
    // The second set loads one face with zero. At node 0 the mean must then be 50 / 3 = 16.67 kPa;
    // leaving the zero out would give 25.
    for (const std::vector<double>& values : {std::vector<double>{10, 20, 30}, std::vector<double>{0, 20, 30}}) {
        SCOPED_TRACE(values[0]);
        f.extra = "BoundaryCondition{ id = 'load', type = 'pressure load', mesh = 'm', properties = {{ id = 'pl', "
                  "unit = 'kPa' }}, faceValues = {{ 'f0', " + number(values[0]) + " }, { 'f1', " +
                  number(values[1]) + " }, { 'f2', " + number(values[2]) + " }} }\n";
        f.physicsKeys = ", boundaryConditions = { 'load' }";
        QByteArray text = withVectorVelocity(f.text(), 3);
        // Splices the face sets in right behind the cell list by literal match; without them the
        // names 'f0' to 'f2' in the load would refer to nothing.
        text.replace("cellList = {{1,2,3,4,5,6,7,8,},} }, }",
                     "cellList = {{1,2,3,4,5,6,7,8,},} }, }, boundaryFaceData = {" + sets + "}");
        Model model;
        ASSERT_TRUE(model.load(text)) << model.log();
        OvpHydraulicBrinkmanFlow* p = brinkman(model);
        // The 'pressure load' is looked up under the index named SurfacePoreFlow, although this
        // physics refuses a condition of type 'surface pore flow'.
        const OvBoundaryCondition* bc = p->boundaryCondition(OvpHydraulic::SurfacePoreFlow);
        ASSERT_NE(bc, nullptr);
        OvpFemMatrixSet matrices;
        OvpFemVectorSet vectors;
        ASSERT_TRUE(p->beforeElementStiffnessLoop(matrices, vectors));
        for (int k = 0; k < 3; ++k) {
            // 32 is 8 nodes times 3 velocity components plus 1 pressure, which also gives the
            // stride of 4 used below. A fresh set for each face keeps the resultants apart.
            ElementSets set(32, false, false, true, false);
            ASSERT_EQ(p->fillElementDataForBc(model.element(0), bc, k, 0, faces[k], set.matrices, set.vectors),
                      OvpFemPhysics::FemOk)
                << model.log();
            // The traction -p n over a unit face: its resultant sums the velocity rows.
            arma::vec resultant(3, arma::fill::zeros);
            for (int node = 0; node < 8; ++node)
                for (int c = 0; c < 3; ++c)
                    resultant(c) += set.external()(4 * node + c);
            arma::vec normal;
            // With a unit normal n and a face of area 1 the resultant is -p n, so adding p n must
            // cancel it: p = 20 on a face with n = (0, 0, -1) gives (0, 0, 20).
            model.element(0)->borderNormal(p->nodeAc(), faces[k], nullptr, normal);
            EXPECT_LT(arma::abs(resultant + values[k] * normal).max(), 1e-12);
        }
        // Node 0 has all three faces: their mean, 0 kPa counted.
        EXPECT_NEAR(p->pressureNodeValue(0), (values[0] + values[1] + values[2]) / 3.0, 1e-12);
        // Three faces have 12 corners; node 0 is counted three times and its three edge neighbours
        // twice, leaving 12 - 2 - 3 = 7. Only the vertex opposite node 0 is free.
        EXPECT_EQ(p->numPressureNodes(), 7);
        QList<int> nodes, dofs;
        QList<double> fixed;
        bool constant = false;
        // The vertex pressures come back as prescribed pressure dofs, with nodes, dofs and values
        // in matching positions.
        ASSERT_TRUE(p->fixedNodalDofsBc(nodes, dofs, fixed, constant));
        EXPECT_EQ(nodes, p->pressureNodes());
        EXPECT_EQ(fixed[0], p->pressureNodeValue(0));
        EXPECT_EQ(dofs[0], p->baseDof(0));
    }
}

TEST(FlowFemPhysicsBrinkman, BadDefinitionsAreRefusedAtLoad)
{
    // Gets the extra constants listed here on top of the fixture's own, so that the material type
    // is what stops the load and not a missing property.
    Fixture saturated = brinkmanCell();
    saturated.material = "saturated";
    saturated.constants += ", gw = 10, Pht = 0.3";
    saturated.properties += ", { id = 'gw' }, { id = 'Pht' }";
    Fixture surface = brinkmanCell();
    surface.extra = "BoundaryCondition{ id = 'q', type = 'surface pore flow', mesh = 'm', properties = {{ id = "
                    "'inflow', unit = 'm3/s/m2' }}, edgeValues = {} }\n";
    surface.physicsKeys = ", boundaryConditions = { 'q' }";
    Fixture viscosity = brinkmanCell();
    // The pattern "muf = 1e-6" does not match inside "mufef = 2e-6", so that viscosity keeps its
    // value.
    viscosity.constants.replace("muf = 1e-6", "muf = 0");
    Fixture negative = brinkmanCell("quad4", "-1e-6");
    const struct {
        Fixture f;
        const char* text;
    } cases[] = {
        {saturated, "OvpHydraulicBrinkmanFlow: Unsuported material."},
        {surface, "FlowFemPhysics: Physics 'p' does not support the condition 'surface pore flow'."},
        {viscosity, "FlowFemPhysics: Property 'muf' of 'brinkman' is out of range (0)."},
        {negative, "FlowFemPhysics: Property 'K' of 'brinkman' is out of range (-1e-06)."},
    };
    // Both checks are needed: a load that fails for some other reason would satisfy the first but
    // not the second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Model model;
        EXPECT_FALSE(model.load(withVectorVelocity(c.f.text(), 2)));
        EXPECT_TRUE(model.logged(c.text)) << model.log();
    }
}

}  // namespace
