// "DualFlow": the transfer between two uniform continua against its
// exponential decay, the element blocks, the fracture velocity, the
// matrix-only surface flow and the refusal of an unknown shape factor.

#include "OvpFlowTestModel.h"

#include "hydraulics/OvpHydraulicDualFlow.h"
#include "hydraulics/OvpHydraulicEnhancedDualFlow.h"
#include "model/OvModelData.h"
#include "shape/OvShape.h"
#include "model/OvElementDof.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace flowtest;

// A unit quad4 of the dual-flow physics: Bp = Bpf = 1e-6, no Kww, transfer
// "Wff" 1e-8 (model 4), gw 10.
Fixture dualSquare(const QByteArray& constants = "", const QByteArray& properties = "")
{
    Fixture f = unitCell();
    f.stateVars = {"P", "Pf"};
    f.physicsType = "DualFlow";
    f.material = "dualPorosity";
    f.constants = "K = 1e-6, gw = 10, Pht = 0, Bp = 1e-6, Bpf = 1e-6, uf = 1e-6, shpFacType = 4, Wff = 1e-8, "
                  "h = 1" +
                  constants;
    f.properties = "{ id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, { id = 'Bp' }, "
                   "{ id = 'Bpf' }, { id = 'uf' }, { id = 'shpFacType' }, { id = 'Wff' }, { id = 'h' }" +
                   properties;
    return f;
}

TEST(FlowFemPhysicsDualFlow, TransferBetweenUniformContinuaDecaysAsTheImplicitClosedForm)
{
    // lambda = (sigma / gw)(1 / Sm + 1 / Sf) = 1e-9 * 2e6 = 2e-3 1/s; an
    // implicit step of 100 s divides pm - pf by 1.2, Sm pm + Sf pf stays.
    // Every dof order gives the same pressures: base dofs (0, 1), (1, 0),
    // and (1, 2) behind another physics.
    struct Order {
        std::vector<QByteArray> stateVars;
        bool heatFirst;
    };
    std::vector<Order> orders{{{"P", "Pf"}, false}, {{"Pf", "P"}, false}};
#ifdef FLOW_DIFFUSION_PLUGIN_DIR
    orders.push_back({{"T", "P", "Pf"}, true});
#endif
    for (const Order& order : orders) {
        SCOPED_TRACE(order.stateVars[0].toStdString());
        Fixture f = dualSquare();
        f.stateVars = order.stateVars;
        QByteArray physics = "'p'";
#ifdef FLOW_DIFFUSION_PLUGIN_DIR
        if (order.heatFirst) {
            f.extra = diffusionFirst;
            physics = "{'heat', 'p'}";
        }
        Model model(order.heatFirst ? diffusionPluginDirs : QByteArray(ORVA_PLUGIN_DIR));
#else
        Model model;
#endif
        ASSERT_TRUE(model.load(f.text(), "local P = modelData:mesh('m'):nodeValueAccessor('P')\n"
                                         "for n = 1, 4 do P:setValue(n, 100) end\n"
                                         "local s = fem.initTransientSolver(" + physics + ", 'ns')\n"
                                         "for i = 1, 5 do setCurrentTime(100 * i); fem.transientStep(s, 100, true) end"))
            << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        if (order.heatFirst) {
            EXPECT_EQ(model.physics()->baseDof(0), 1);
            EXPECT_EQ(model.physics()->baseDof(1), 2);
        }
        const double gap = 100.0 / std::pow(1.2, 5);  // 40.1878...
        for (int n = 0; n < 4; ++n) {
            const double pm = model.nodeValue("P", n)(0), pf = model.nodeValue("Pf", n)(0);
            EXPECT_NEAR(pm - pf, gap, 1e-6 * gap) << "node " << n;
            EXPECT_NEAR(pm + pf, 100.0, 1e-9);
        }
    }
}

TEST(FlowFemPhysicsDualFlow, ElementBlocksInterleaveTheTwoPressures)
{
    Model model;
    ASSERT_TRUE(model.load(dualSquare(", Kff = 1e-5", ", { id = 'Kff', unit = 'm/s' }").text()))
        << model.log();
    OvpHydraulic* p = model.physics();
    ASSERT_NE(dynamic_cast<OvpHydraulicDualFlow*>(p), nullptr);
    const arma::vec pm{3, -1, 7, 2}, pf{1, 4, -2, 5};
    model.setNodeValues("P", pm);
    model.setNodeValues("Pf", pf);
    ElementSets sets(8, true, true, false, true);
    ASSERT_EQ(p->fillElementData(model.element(0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk);
    const arma::mat K = sets.H(), C = sets.S();
    ASSERT_EQ(K.n_rows, 8u);
    arma::vec u(8);
    for (int i = 0; i < 4; ++i) {
        u(2 * i) = pm(i);
        u(2 * i + 1) = pf(i);
    }
    EXPECT_LT(arma::abs(sets.internal() - K * u).max(), 1e-15);
    // Unit-square Laplacian L4 = (1/6)[[4, -1, -2, -1], ...]; the fracture
    // block (k / uf) L4 with k = Kff uf / gw = 1e-12: 1e-6 L4; the matrix
    // block K / gw L4 = 1e-7 L4; the transfer sigma / gw M4 = 1e-9 M4 with
    // the consistent mass M4 of the unit square.
    const arma::uvec a{0, 2, 4, 6}, b{1, 3, 5, 7};
    EXPECT_LT(arma::abs(arma::mat(K(a, a)) - (1e-7 * L4 + 1e-9 * M4)).max(), 1e-20);
    EXPECT_LT(arma::abs(arma::mat(K(b, b)) - (1e-6 * L4 + 1e-9 * M4)).max(), 1e-20);
    EXPECT_LT(arma::abs(arma::mat(K(a, b)) + 1e-9 * M4).max(), 1e-22);
    EXPECT_LT(arma::abs(arma::mat(C(a, a)) - 1e-6 * M4).max(), 1e-20);
    EXPECT_LT(arma::abs(arma::mat(C(b, b)) - 1e-6 * M4).max(), 1e-20);
    EXPECT_EQ(arma::abs(arma::mat(C(a, b))).max(), 0.0);

    // Equal pressures in both continua: the transfer adds nothing.
    model.setNodeValues("Pf", pm);
    ElementSets equal(8, false, false, false, true);
    ASSERT_EQ(p->fillElementData(model.element(0), equal.matrices, equal.vectors), OvpFemPhysics::FemOk);
    const arma::vec F = equal.internal();
    EXPECT_LT(arma::abs(arma::vec(F(a)) - 1e-7 * L4 * pm).max(), 1e-18);
    EXPECT_LT(arma::abs(arma::vec(F(b)) - 1e-6 * L4 * pm).max(), 1e-18);
}

TEST(FlowFemPhysicsDualFlow, FractureVelocityIsItsOwnDarcyFlux)
{
    Model model;
    ASSERT_TRUE(model.load(dualSquare(", Kff = 1e-5", ", { id = 'Kff', unit = 'm/s' }").text()))
        << model.log();
    OvpHydraulic* p = model.physics();
    const arma::mat points{{0.2, -0.5}, {0.3, 0.7}};
    arma::mat v;
    // Uniform fracture pressure: no fracture flow.
    model.setNodeValues("Pf", arma::vec{5, 5, 5, 5});
    p->calcElementDerivedResultAtPoints(model.element(0), OvpHydraulicDualFlow::FractureVelocityResult, points, false,
                                        v);
    EXPECT_LT(arma::abs(v).max(), 1e-12 * 5 * 1e-6);  // relative to pf k / uf over a unit element
    // pf = 2x + 3y, k = 1e-12, uf = 1e-6: vf = -(k / uf) grad pf; the matrix
    // velocity "v" (result 4) keeps -K grad pm / gw of pm = x.
    model.setNodeValues("Pf", arma::vec{0, 2, 5, 3});
    model.setNodeValues("P", arma::vec{0, 1, 1, 0});
    p->calcElementDerivedResultAtPoints(model.element(0), OvpHydraulicDualFlow::FractureVelocityResult, points, false,
                                        v);
    for (arma::uword j = 0; j < v.n_cols; ++j) {
        EXPECT_NEAR(v(0, j), -2e-6, 1e-18);
        EXPECT_NEAR(v(1, j), -3e-6, 1e-18);
    }
    p->calcElementDerivedResultAtPoints(model.element(0), OvpHydraulic::VelocityResult, points, false, v);
    for (arma::uword j = 0; j < v.n_cols; ++j) {
        EXPECT_NEAR(v(0, j), -1e-7, 1e-19);
        EXPECT_NEAR(v(1, j), 0.0, 1e-19);
    }
}

TEST(FlowFemPhysicsDualFlow, SurfaceFlowReachesTheMatrixRowsOnly)
{
    Fixture f = dualSquare();
    addSurfaceFlow(f, "2");
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    OvpHydraulic* p = model.physics();
    ElementSets sets(8, false, false, true, false);
    ASSERT_EQ(p->fillElementDataForBc(model.element(0), p->boundaryCondition(OvpHydraulic::SurfacePoreFlow), 0, 0, 0,
                                      sets.matrices, sets.vectors),
              OvpFemPhysics::FemOk);
    // q = 2 on edge 0-1 of length 1: -1 on each of its nodes' matrix rows.
    EXPECT_LT(arma::abs(sets.external() - arma::vec{-1, 0, -1, 0, 0, 0, 0, 0}).max(), 1e-14) << sets.external().t();
}

TEST(FlowFemPhysicsDualFlow, FractureFailuresAndOtherMaterialsStopTheElement)
{
    // A shape-factor model only a function can reach: 7 at the points.
    Fixture f = dualSquare();
    f.extra = "CellFunction{ id = 'seven', parameters = {}, method = function() return 7 end }\n";
    f.constants.replace("shpFacType = 4", "shpFacType = 'seven'");
    f.properties.replace("{ id = 'shpFacType' }", "{ id = 'shpFacType', functions = true }");
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    ElementSets sets(8, true, false, false, false);
    EXPECT_EQ(model.physics()->fillElementData(model.element(0), sets.matrices, sets.vectors),
              OvpFemPhysics::FemError);
    EXPECT_NE(model.log().find("Error evaluating the fracture properties of element 1"), std::string::npos)
        << model.log();

    Fixture s = dualSquare();
    s.material = "saturated";
    Model saturated;
    ASSERT_TRUE(saturated.load(s.text())) << saturated.log();
    ElementSets other(8, true, false, false, false);
    EXPECT_EQ(saturated.physics()->fillElementData(saturated.element(0), other.matrices, other.vectors),
              OvpFemPhysics::FemError);
    EXPECT_NE(saturated.log().find("OvpHydraulicDualFlow: Unsuported material."), std::string::npos);
}

TEST(FlowFemPhysicsDualFlow, QuadraticCellsCarryTheVertexPressuresOnly)
{
    Fixture f = dualSquare();
    f.cellType = "quad8";
    f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0, 0}, {1, 0.5, 0}, {0.5, 1, 0}, {0, 0.5, 0}};
    f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
    f.physicsKeys = ", isoParametric = false";
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    OvpHydraulic* p = model.physics();
    const OvElementDof* map = p->dofMapping(OV_QUAD8);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->numDof(), 8);
    ElementSets sets(8, true, true, false, false);
    ASSERT_EQ(p->fillElementData(model.element(0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk);
    EXPECT_EQ(sets.H().n_rows, 8u);
    // pf = 2x + 3y on the vertices: the mid-side nodes get it after the step.
    model.setNodeValues("Pf", arma::vec{0, 2, 5, 3});
    ASSERT_TRUE(p->calcDerivedResults(true)) << model.log();
    const double expected[] = {1.0, 3.5, 4.0, 1.5};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(model.nodeValue("Pf", 4 + i)(0), expected[i], 1e-12) << "node " << 4 + i;
}

TEST(FlowFemPhysicsDualFlow, EnhancedDualFlowGeometryOperations)
{
    Fixture f = dualSquare();
    f.physicsType = "EnhancedDualFlow";
    f.physicsKeys = ", newPropertySet = 'mat'";
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    auto* p = dynamic_cast<OvpHydraulicEnhancedDualFlow*>(model.physics());
    ASSERT_NE(p, nullptr);
    // The property set the attribute names; none for another name.
    EXPECT_EQ(p->fracturePropertySet(OvpHydraulicDualFlow::NewPropertySet), model.data()->modelData()->propertySets().value("mat"));
    EXPECT_NE(p->fracturePropertySet(OvpHydraulicDualFlow::NewPropertySet), nullptr);
    EXPECT_EQ(p->fracturePropertySet(OvpHydraulic::VelocityMode), nullptr);

    // The bilinear shape at the centre and at a quarter of the first edge.
    const arma::mat X{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    arma::mat Cm(2, 4, arma::fill::zeros);
    ASSERT_TRUE(p->fillCondensationMatrix(Cm, X, arma::mat{{0.5, 0.5}, {0.25, 0}}, model.element(0)->shape(), 4, 2));
    EXPECT_LT(arma::abs(Cm - arma::mat{{0.25, 0.25, 0.25, 0.25}, {0.75, 0.25, 0, 0}}).max(), 1e-12);
    EXPECT_FALSE(p->fillCondensationMatrix(Cm, X, arma::mat{{0.5, 0.5}}, model.element(0)->shape(), 4, 2));
    EXPECT_FALSE(p->fillCondensationMatrix(Cm, X, arma::mat{{2.0, 0.0}}, model.element(0)->shape(), 4, 1));
    EXPECT_TRUE(model.logged("OvpHydraulicEnhancedDualFlow: Error evaluating fillCondensationMatrix in "
                             "CartesianToNatural."));

    arma::mat out(4, 4, arma::fill::zeros);
    ASSERT_TRUE(p->addMatrixAtPositions(out, arma::mat{{1, 2}, {3, 4}}, arma::vec{3, 1}));
    EXPECT_EQ(out(3, 3), 1.0);
    EXPECT_EQ(out(3, 1), 2.0);
    EXPECT_EQ(out(1, 3), 3.0);
    EXPECT_EQ(out(1, 1), 4.0);
    EXPECT_FALSE(p->addMatrixAtPositions(out, arma::mat(1, 1, arma::fill::ones), arma::vec{4.0}));
    EXPECT_FALSE(p->addMatrixAtPositions(out, arma::mat(1, 1, arma::fill::ones), arma::vec{-1.0}));
    EXPECT_EQ(arma::accu(out), 10.0);

    arma::vec n(3);
    ASSERT_TRUE(p->NormalFractureVector(n, arma::mat{{1, 0, 0}, {0, 1, 0}}));
    EXPECT_LT(arma::abs(n - arma::vec{0, 0, 1}).max(), 1e-15);
    ASSERT_TRUE(p->NormalFractureVector(n, arma::mat{{0, 2, 0}, {0, 0, 3}}));
    EXPECT_LT(arma::abs(n - arma::vec{1, 0, 0}).max(), 1e-15);

    // No fracture nodes in the data: any node number is refused, none is fine.
    arma::mat coordinates(2, 2, arma::fill::zeros);
    EXPECT_FALSE(p->fillFractureNodeCoordinates(coordinates, arma::vec{0, 0, 0, 1}));
    EXPECT_TRUE(p->fillFractureNodeCoordinates(coordinates, arma::vec{0, 0}));
}

}  // namespace
