// The element operations of the saturated physics on single loaded
// elements, against hand integrals: flow and storage matrices, gravity and
// source supplies, border flows, nodal lists, velocities, the axisymmetric
// factor.

#include "OvpFlowTestModel.h"

#include "hydraulics/OvpHydraulicFlow.h"
#include "model/OvGaussAccessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace flowtest;

// Builds both matrices twice, with the consistent and with the lumped storage. The switch leaves
// the flow matrix alone, so H is compared with the same values in both rounds.
TEST(FlowFemPhysicsElement, FlowAndStorageMatricesOfTheUnitSquare)
{
    // k = 1e-6, gw = 10: H = 1e-7 L4. cs = Pht / Kww + Bp = 0.3 / 1e3 + 1e-5.
    const double cs = 0.3 / 1e3 + 1e-5;
    for (bool consistent : {true, false}) {
        SCOPED_TRACE(consistent);
        Fixture f = unitCell();
        f.constants += ", Kww = 1e3, Bp = 1e-5";
        f.properties += ", { id = 'Kww', unit = 'kPa' }, { id = 'Bp', unit = '1/kPa' }";
        f.physicsKeys = consistent ? "" : ", useConsistentMatrix = false";
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        OvpHydraulic* p = model.physics();
        ASSERT_NE(p, nullptr);
        // The flags after the size request the flow matrix, the storage matrix, the external and
        // the internal vector, in this order. The size is the number of pressure nodes.
        ElementSets sets(4, true, true, false, false);
        ASSERT_EQ(p->fillElementData(model.element(0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk);
        EXPECT_LT(arma::abs(sets.H() - 1e-7 * L4).max(), 1e-20);
        // The lumped form spreads cs = 3.1e-4 over the four nodes, 7.75e-5 on the diagonal and
        // zero elsewhere.
        const arma::mat S = consistent ? arma::mat(cs * M4) : arma::mat(cs / 4 * arma::eye(4, 4));
        EXPECT_LT(arma::abs(sets.S() - S).max(), 1e-18) << sets.S();
        // Both forms hold the same total storage.
        EXPECT_NEAR(arma::accu(sets.S()), cs, 1e-18);
    }
}

// Asks for the two vectors without the matrices. The internal one depends on the current
// pressures, the external one on gravity and the source.
TEST(FlowFemPhysicsElement, InternalGravityAndSourceVectors)
{
    Fixture f = unitCell();
    f.constants += ", gr = 9.81, sTm = 1";
    f.properties += ", { id = 'gr' }, { id = 'sTm', unit = '1/s' }";
    f.physicsKeys = ", enabledGravity = true";
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    OvpHydraulic* p = model.physics();
    // Pressures at the nodes: H p is the internal vector.
    const arma::vec pressure{3, -1, 7, 2};
    // The pressures have to be in the mesh before fillElementData runs, because the internal
    // vector is formed from the values stored there.
    model.setNodeValues("P", pressure);
    ElementSets sets(4, false, false, true, true);
    ASSERT_EQ(p->fillElementData(model.element(0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk);
    EXPECT_LT(arma::abs(sets.internal() - 1e-7 * L4 * pressure).max(), 1e-18);
    // Gravity: -k times the integral of dN/dy, (-1/2, -1/2, 1/2, 1/2); the
    // source 1 lowers every entry by the integral of N, 1/4.
    const arma::vec g = 1e-6 * arma::vec{0.5, 0.5, -0.5, -0.5};
    // Gravity adds 5e-7 to the bottom entries and takes as much from the top ones, beside -0.25
    // from the source. The tolerance of 1e-15 is tight enough to see the small term next to the
    // large one.
    EXPECT_LT(arma::abs(sets.external() - (g - 0.25)).max(), 1e-15) << sets.external().t();
}

// The function returns 0 / 0, which is not a number. Loading succeeds, since the value first turns
// up when the element is computed; the fill then returns FemError and logs the element by its
// number counted from 1.
TEST(FlowFemPhysicsElement, AFunctionValueThatIsNotFiniteStopsTheElement)
{
    Fixture f = unitCell();
    f.extra = "CellFunction{ id = 'sf', parameters = {}, method = function() return 0 / 0 end }\n";
    // The flag functions = true lets the property take the name of a function in place of a
    // number.
    f.properties += ", { id = 'sTm', unit = '1/s', functions = true }";
    f.constants += ", sTm = 'sf'";
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    ElementSets sets(4, true, false, true, false);
    EXPECT_EQ(model.physics()->fillElementData(model.element(0), sets.matrices, sets.vectors),
              OvpFemPhysics::FemError);
    EXPECT_TRUE(model.logged("FlowFemPhysics: Element 1 gives values that are not finite.")) << model.log();
}

// Each round breaks one property and fills the element twice: first the part that does not need
// it, which has to succeed, then the part that does, which has to fail. Reading a property that
// was not requested would turn the first fill into an error.
TEST(FlowFemPhysicsElement, OnlyTheRequestedPartsReadTheMaterial)
{
    // A value that is not a number wherever it is read: the storage alone
    // never reads "K", the flow alone never reads "Pht".
    for (const char* broken : {"K", "Pht"}) {
        SCOPED_TRACE(broken);
        Fixture f = unitCell();
        f.extra = "CellFunction{ id = 'nan', parameters = {}, method = function() return 0 / 0 end }\n";
        f.properties = QByteArray("{ id = 'K', functions = true }, { id = 'gw' }, { id = 'Pht', functions = true }, ") +
                       "{ id = 'h' }, { id = 'Kww' }";
        // The broken constant is listed a second time behind the good one, and the test counts on
        // the later entry. "Kww" is given so that Pht enters the storage through Pht / Kww.
        f.constants = QByteArray("K = 1e-6, gw = 10, Pht = 0.3, h = 1, Kww = 1e3, ") + broken + " = 'nan'";
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        const bool flow = QByteArray(broken) == "K";
        // With "K" broken this requests the storage alone, with "Pht" broken the flow alone. The
        // second object below has the two flags swapped.
        ElementSets other(4, !flow, flow, false, false);
        EXPECT_EQ(model.physics()->fillElementData(model.element(0), other.matrices, other.vectors),
                  OvpFemPhysics::FemOk);
        ElementSets reading(4, flow, !flow, false, false);
        EXPECT_EQ(model.physics()->fillElementData(model.element(0), reading.matrices, reading.vectors),
                  OvpFemPhysics::FemError);
    }
}

// With isoParametric = false the eight nodes describe the geometry, while the pressure lives on
// the four corners. The matrices are therefore 4 x 4, and the sets are made for four nodes.
TEST(FlowFemPhysicsElement, ANonIsoparametricQuad8CarriesCornerPressures)
{
    Fixture f;
    f.cellType = "quad8";
    // Corners first, then the mid-side nodes: the first four nodes are the ones that carry
    // pressure.
    f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0, 0}, {1, 0.5, 0}, {0.5, 1, 0}, {0, 0.5, 0}};
    f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
    for (const char* type : {"Flow", "AxFlow"}) {
        SCOPED_TRACE(type);
        f.physicsType = type;
        f.physicsKeys = ", isoParametric = false";
        // The ring is moved to radii from 1 to 2, away from the axis. The shift stays in the
        // fixture, which does no harm as this is the last round.
        if (QByteArray(type) == "AxFlow")
            for (auto& n : f.nodes)
                n[0] += 1.0;
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        ElementSets sets(4, true, true, false, false);
        ASSERT_EQ(model.physics()->fillElementData(model.element(0), sets.matrices, sets.vectors),
                  OvpFemPhysics::FemOk);
        // The sizes are asserted first because the comparisons below index and subtract these
        // matrices.
        ASSERT_EQ(sets.H().n_rows, 4u);
        ASSERT_EQ(sets.S().n_rows, 4u);
        // The square's geometry is exact with either shape: the plane H is 1e-7 L4.
        if (QByteArray(type) == "Flow")
            EXPECT_LT(arma::abs(sets.H() - 1e-7 * L4).max(), 1e-20);
        else
            EXPECT_GT(sets.H()(0, 0), 0.0);
    }
}

// The radius is interpolated from the first column of X: 0.25 * (0 + 2 + 2 + 0) = 1, so the factor
// is 2 pi. A point on the axis has radius zero and gives exactly 0. The fifth row would change the
// result if it were read.
TEST(FlowFemPhysicsElement, AxisymmetricFactorIsTheCircumference)
{
    const arma::mat X{{0.0, 0.0}, {2.0, 0.0}, {2.0, 1.0}, {0.0, 1.0}, {9.0, 9.0}};
    // N has the pressure nodes only: the extra row of X is never read.
    EXPECT_NEAR(OvpHydraulicWrapper::circumference(X, arma::vec{0.25, 0.25, 0.25, 0.25}), 2 * M_PI * 1.0, 1e-14);
    EXPECT_EQ(OvpHydraulicWrapper::circumference(arma::mat(4, 2, arma::fill::zeros), arma::vec{0.25, 0.25, 0.25, 0.25}),
              0.0);
}

// ---- border and nodal conditions ------------------------------------------------

arma::vec borderFlow(Model& model, int border, int n)
{
    // Fills the external vector of the first element for the surface-flow condition on one border.
    // The other parts are switched off, so the result holds this condition alone. The status is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    OvpHydraulic* p = model.physics();
    ElementSets sets(n, false, false, true, false);
    EXPECT_EQ(p->fillElementDataForBc(model.element(0), p->boundaryCondition(OvpHydraulic::SurfacePoreFlow), 0, 0,
                                      border, sets.matrices, sets.vectors),
              OvpFemPhysics::FemOk);
    return sets.external();
}

// A linear shape function integrates to half the edge length, 1 here, so q = 2 puts -2 on both end
// nodes. Positive q enters the vector with a negative sign.
TEST(FlowFemPhysicsConditions, SurfaceFlowOnAStraightEdge)
{
    // Edge 0-1 of length 2: q = 2 gives (-L, -L), q = -2 (+L, +L), 0 nothing.
    const struct {
        const char* q;
        double node;
    } cases[] = {{"2", -2.0}, {"-2", 2.0}, {"0", 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.q);
        Fixture f;
        // The edge has length 2, so a result that ignored the length would differ from the
        // expected one.
        f.nodes = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
        f.cells = {{0, 1, 2, 3}};
        addSurfaceFlow(f, c.q);
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        const arma::vec F = borderFlow(model, 0, 4);
        // The two nodes off the edge belong to the comparison and have to stay at zero.
        EXPECT_LT(arma::abs(F - arma::vec{c.node, c.node, 0, 0}).max(), 1e-14) << F.t();
    }
}

// The infinite value is a plain number in the script, so it is caught while loading. Contrast the
// function value above, which shows up in the element fill.
TEST(FlowFemPhysicsConditions, AConditionThatIsNotFiniteIsRefused)
{
    Fixture f = unitCell();
    addSurfaceFlow(f, "1 / 0");
    Model model;
    EXPECT_FALSE(model.load(f.text()));
    EXPECT_TRUE(model.logged("FlowFemPhysics: Property 'inflow' of 'in' is out of range (inf).")) << model.log();
}

// The length element sqrt(1 + x^2) varies along the edge, so the Jacobian has to be taken at each
// integration point. At x^2 = 0.6 it is 1.264911 with weight 5/9, at x = 0 it is 1 with weight
// 8/9. The middle node gets 2 * 5/9 * 0.4 * 1.264911 + 8/9 = 1.451072.
TEST(FlowFemPhysicsConditions, SurfaceFlowOnACurvedEdgeIntegratesEveryPoint)
{
    // Edge 0 the parabola y = 0.5 (1 - x^2), x in [-1, 1], q = t = 1, three
    // points: -(0.421637, 0.421637, 1.451072) on nodes 0, 1 and 4.
    Fixture f;
    f.cellType = "quad8";
    f.nodes = {{-1, 0, 0}, {1, 0, 0}, {1, 2, 0}, {-1, 2, 0}, {0, 0.5, 0}, {1, 1, 0}, {0, 2, 0}, {-1, 1, 0}};
    f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
    addSurfaceFlow(f, "1");
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    const arma::vec F = borderFlow(model, 0, 8);
    const arma::vec expected{-0.421637021, -0.421637021, 0, 0, -1.451071584, 0, 0, 0};
    EXPECT_LT(arma::abs(F - expected).max(), 1e-8) << F.t();
    // The sum is the three-point value of the arc length. The exact length is 2.295587, so another
    // number of points would not meet this tolerance.
    EXPECT_NEAR(arma::accu(F), -2.294345627, 1e-8);
}

// Nodes are numbered from 1 in the script and from 0 in the lists: flow 5 at node 2 comes out as
// index 1 with -5. The prescribed pressure keeps its sign.
TEST(FlowFemPhysicsConditions, NodalFlowsAreNegatedAndPressuresListedAsGiven)
{
    Fixture f = unitCell();
    f.extra = fixedPressures({{0, 100.0}}) +
              "BoundaryCondition{ id = 'q', type = 'node pore flow', mesh = 'm', properties = {{ id = 'qw', unit = "
              "'m3/s' }}, nodeValues = {{2, 5}} }\n";
    f.physicsKeys = ", boundaryConditions = { 'fix', 'q' }";
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    OvpHydraulic* p = model.physics();
    QList<int> nodes, dofs;
    QList<double> values;
    // Starts as false, so the true expected below has to come from the call.
    bool constant = false;
    ASSERT_TRUE(p->fixedNodalDofsBc(nodes, dofs, values, constant));
    EXPECT_EQ(nodes, QList<int>{0});
    EXPECT_EQ(values, QList<double>{100.0});
    EXPECT_TRUE(constant);
    // Entries another physics listed first keep their sign.
    nodes = {3};
    dofs = {0};
    values = {3.0};
    ASSERT_TRUE(p->fixedNodalForcesBc(nodes, dofs, values));
    EXPECT_EQ(nodes, (QList<int>{3, 1}));
    EXPECT_EQ(values, (QList<double>{3.0, -5.0}));
}

// One function among the values is enough to make the whole list not constant, although node 2 has
// the plain value 7 and the function returns the same 42 each time.
TEST(FlowFemPhysicsConditions, APressureGivenByAFunctionIsNotConstant)
{
    Fixture f = unitCell();
    f.extra = "NodeFunction{ id = 'pf', parameters = {}, method = function() return 42 end }\n"
              "BoundaryCondition{ id = 'fix', type = 'node pore pressure', mesh = 'm',"
              " properties = {{ id = 'P', unit = 'kPa', functions = true }}, nodeValues = {{1, 'pf'}, {2, 7}} }\n";
    f.physicsKeys = ", boundaryConditions = { 'fix' }";
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    QList<int> nodes, dofs;
    QList<double> values;
    // Starts as true, so a call that left the flag alone would fail the check.
    bool constant = true;
    ASSERT_TRUE(model.physics()->fixedNodalDofsBc(nodes, dofs, values, constant));
    EXPECT_EQ(values, (QList<double>{42.0, 7.0}));
    EXPECT_FALSE(constant);
}

// ---- velocities -------------------------------------------------------------------

TEST(FlowFemPhysicsVelocity, DarcyVelocityOfGivenPressures)
{
    // p = -gw i x with i = 0.5: v = (k i, 0); a uniform p gives 0.
    const double k = 1e-6, gw = 10.0, i = 0.5;
    // The velocity is -(k / gw) dp/dx: a slope of -5 gives 1e-6 / 10 * 5 = 5e-7 = k i.
    const struct {
        const char* name;
        double slope;
        double expected;
    } cases[] = {{"gradient", -gw * i, k * i}, {"uniform", 0.0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f = unitCell();
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        std::unique_ptr<OvValueAccessor> P(model.mesh()->nodeValueAccessor("P", Unit(), model.mesh()->logger()));
        // The offset 7 is arbitrary, as only the gradient matters. A linear field has the same
        // velocity throughout the element, so both points expect the same result.
        for (int n = 0; n < 4; ++n)
            P->setScalarValue(n, 7.0 + c.slope * f.nodes[n][0]);
        OvpHydraulic* p = model.physics();
        const arma::mat points{{-0.5, 0.3}, {0.2, -0.7}};
        arma::mat values;
        p->calcElementDerivedResultAtPoints(model.element(0), OvpHydraulic::VelocityResult, points, false, values);
        // The columns of the result are the points and its rows the components.
        ASSERT_EQ(values.n_cols, 2u);
        for (arma::uword j = 0; j < 2; ++j) {
            EXPECT_NEAR(values(0, j), c.expected, 1e-18);
            EXPECT_NEAR(values(1, j), 0.0, 1e-18);
        }
        // Another result id leaves the output as it was.
        arma::mat untouched(2, 2, arma::fill::value(3.0));
        p->calcElementDerivedResultAtPoints(model.element(0), 5, points, false, untouched);
        EXPECT_TRUE(arma::all(arma::vectorise(untouched) == 3.0));
    }
}

// The accessors exist just for the places that the mode selects, and for the others the getters
// return null. In all four modes the model has to load and solve.
TEST(FlowFemPhysicsVelocity, VelocityModeChoosesWhereResultsGo)
{
    const struct {
        const char* mode;
        bool node;
        bool gauss;
    } cases[] = {{"gauss", false, true}, {"node", true, false}, {"both", true, true}, {"none", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Fixture f = unitCell();
        // The left nodes 0 and 3 are held at 10 and the right ones at 0. With all four pressures
        // fixed the solution is known beforehand.
        f.extra = fixedPressures({{0, 10.0}, {3, 10.0}, {1, 0.0}, {2, 0.0}});
        f.physicsKeys = QByteArray(", boundaryConditions = { 'fix' }, velocityMode = '") + c.mode + "'";
        Model model;
        ASSERT_TRUE(model.load(f.text(), "fem.solve('p', 'ns')")) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        OvpHydraulic* p = model.physics();
        EXPECT_EQ(p->nodeAttrAc(OvpHydraulic::NodeVelocity) != nullptr, c.node);
        OvGaussAccessor* g = p->gaussAttrAc(OvpHydraulic::GaussVelocity);
        EXPECT_EQ(g != nullptr, c.gauss);
        // dp/dx = -10: v = k 10 / gw = 1e-6.
        if (c.node) {
            EXPECT_NEAR(model.nodeValue("v", 2)(0), 1e-6, 1e-18);
        }
        // The accessor is tested again because EXPECT does not stop the test, and a null pointer
        // would be dereferenced below.
        if (g) {
            EXPECT_NEAR(g->valueAt(model.element(0), 0, nullptr)[0], 1e-6, 1e-18);
        }
    }
}

}  // namespace
