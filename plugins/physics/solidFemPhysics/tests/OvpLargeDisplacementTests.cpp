// The large-displacement solid: its strain and stress measures against
// closed forms, and its element kernel on one block under a rigid motion,
// a uniaxial stretch and a solved small load.

#include "OvpSolidTestModel.h"

#include "mechanics/OvpMechanicalLargeDisplacementSolid.h"
#include "model/OvGaussAccessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace solidtest;
using LD = OvpMechanicalLargeDisplacementSolid;

// The mask picks the tensor components: 15 gives four (xx, yy, zz, xy) and 63 gives six. Shear
// entries are engineering ones, twice the tensor value. With F = {{1, g}, {0, 1}}, F^T F = {{1,
// g}, {g, 1 + g^2}}, so the Green-Lagrange strain has yy = g^2 / 2 = 0.045 and xy = g = 0.3.
TEST(SolidFemPhysicsLargeDisplacement, StrainMeasures)
{
    const double g = 0.3;
    const arma::mat stretch = arma::diagmat(arma::vec{1.1, 1.0, 1.0});
    const arma::mat shear = {{1, g, 0}, {0, 1, 0}, {0, 0, 1}};
    const struct {
        void (*measure)(const arma::mat&, arma::vec&, unsigned int);
        // A reference member: stretch and shear outlive the table, and brace initialisation of the
        // aggregate extends the life of the matrices made from arma::eye to that of cases. Giving
        // the struct a constructor would lose that extension and leave the reference dangling.
        const arma::mat& F;
        unsigned int mask;
        arma::vec expected;
    } cases[] = {
        {&LD::GreenLagrangeStrain, stretch, 15, {0.105, 0, 0, 0}},
        {&LD::EulerAlmansiStrain, stretch, 15, {0.5 * (1 - 1 / 1.21), 0, 0, 0}},
        {&LD::LogarithmStrain, stretch, 63, {std::log(1.1), 0, 0, 0, 0, 0}},
        {&LD::GreenLagrangeStrain, shear, 15, {0, g * g / 2, 0, g}},
        {&LD::GreenLagrangeStrain, arma::eye(3, 3), 63, arma::zeros(6)},
        {&LD::EulerAlmansiStrain, arma::eye(3, 3), 63, arma::zeros(6)},
    };
    for (const auto& c : cases) {
        arma::vec strain;
        c.measure(c.F, strain, c.mask);
        // The strain vector goes in empty, so each measure has to size it from the mask. The size
        // is asserted first because the subtraction below throws on vectors of different length.
        ASSERT_EQ(strain.n_elem, c.expected.n_elem);
        EXPECT_LT(arma::norm(strain - c.expected), 1e-14) << strain.t();
    }
    // A singular F has no Euler-Almansi strain.
    arma::vec strain;
    EXPECT_ANY_THROW(LD::EulerAlmansiStrain(arma::zeros(3, 3), strain, 15));
}

TEST(SolidFemPhysicsLargeDisplacement, StressMatrixAndCauchyStress)
{
    // Five rows: the in-plane block {{s_xx, s_xy}, {s_xy, s_yy}} once for each of the two in-plane
    // displacement components, then the third normal stress alone at (4, 4). The input order is
    // (xx, yy, zz, xy), so 3 lands in the corner and 4 off the diagonal.
    arma::mat S(5, 5);
    LD::NLStressStateMatrix({1, 2, 3, 4}, S, arma::eye(3, 3), 2);
    arma::mat expected(5, 5, arma::fill::zeros);
    const arma::mat block = {{1, 4}, {4, 2}};
    expected.submat(0, 0, 1, 1) = block;
    expected.submat(2, 2, 3, 3) = block;
    expected(4, 4) = 3;
    EXPECT_EQ(arma::norm(S - expected), 0.0);
    // Four rows leave no place for the (4, 4) entry, so the call has to throw rather than write
    // outside the matrix.
    arma::mat small(4, 4);
    EXPECT_ANY_THROW(LD::NLStressStateMatrix({1, 2, 3, 4}, small, arma::eye(3, 3), 2));
    // Uniaxial stretch lambda: sigma = lambda S.
    const double lambda = 1.3;
    arma::vec sigma(4);
    // sigma = F S F^T / J gives 1.3 * 2 * 1.3 / 1.3 = 2.6 here.
    LD::CauchyStress({2, 0, 0, 0}, sigma, arma::diagmat(arma::vec{lambda, 1, 1}), 2);
    EXPECT_LT(arma::norm(sigma - arma::vec{lambda * 2, 0, 0, 0}), 1e-14);
}

// The unit square (or cube), E = 200, nu = 0.
Fixture block(const char* type, int dim)
{
    Fixture f;
    f.dim = dim;
    f.physicsType = type;
    f.constants = "E = 200, nu = 0, h = 1";
    if (dim == 2) {
        // Counter-clockwise and counted from zero in cells, while the scripts and boundary
        // conditions below count nodes from one: node 2 there is (1, 0, 0) here.
        f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        f.cells = {{0, 1, 2, 3}};
    } else {
        f.cellType = "hex8";
        f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
    }
    return f;
}

// Sets u of every node to map(X) - X, then runs the script.
QByteArray displace(const Fixture& f, const std::function<arma::vec(const arma::vec&)>& map)
{
    QByteArray s = "local u = modelData:mesh('m'):nodeValueAccessor('u')\n";
    for (size_t i = 0; i < f.nodes.size(); ++i) {
        const arma::vec X{f.nodes[i][0], f.nodes[i][1], f.nodes[i][2]};
        const arma::vec u = map(X) - X;
        // In 2D the third component of the map is computed but dropped, so a map may be written in
        // three dimensions for either case.
        for (int k = 0; k < f.dim; ++k)
            s += "u:setValue(" + QByteArray::number(int(i) + 1) + ", " + QByteArray::number(k + 1) + ", " +
                 number(u(k)) + ")\n";
    }
    return s;
}

arma::vec internalForces(Model& model, int n)
{
    ElementSets sets(n, true);
    // EXPECT and not ASSERT, since a fatal gtest assertion needs a function returning void. After
    // a failure the vector is still returned, so the caller's own checks run too.
    EXPECT_EQ(model.mechanical()->fillElementData(element(model, 0), sets.matrices, sets.vectors),
              OvpFemPhysics::FemOk)
        << model.log();
    return sets.vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR);
}

TEST(SolidFemPhysicsLargeDisplacement, RigidMotionsGiveNoInternalForce)
{
    const arma::mat R = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    const struct {
        const char* type;
        int dim;
        const char* reference;
        // False for axisymmetry, where only a shift along the axis is rigid: a change of radius
        // alone would already strain the hoops.
        bool turn;
    } cases[] = {{"PlaneStrainLD", 2, "totalLagrangian", true},   {"PlaneStrainLD", 2, "updatedLagrangian", true},
                 {"PlaneStressLD", 2, "totalLagrangian", true},   {"3DLD", 3, "totalLagrangian", true},
                 {"3DLD", 3, "updatedLagrangian", true},          {"AxisymmetricLD", 2, "totalLagrangian", false},
                 {"AxisymmetricLD", 2, "updatedLagrangian", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.reference);
        Fixture f = block(c.type, c.dim);
        // Axisymmetry: the block at r in [1, 2], moved along its axis.
        if (!c.turn)
            for (auto& p : f.nodes)
                p[0] += 1.0;
        f.physicsKeys = QByteArray(", largeDisplacementReference = '") + c.reference + "'";
        Model model;
        ASSERT_TRUE(model.load(f.text(), displace(f, [&](const arma::vec& X) {
            // Both branches are turned into arma::vec because the two Armadillo expressions have
            // different types, and so that the result holds values rather than references to
            // temporaries of the lambda.
            return c.turn ? arma::vec(R * X + 0.5) : arma::vec(X + arma::vec{0, 0.7, 0});
        }))) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        const arma::vec Fi = internalForces(model, int(f.nodes.size()) * c.dim);
        EXPECT_LT(arma::norm(Fi), 1e-12) << Fi.t();
    }
}

TEST(SolidFemPhysicsLargeDisplacement, UniaxialStretch)
{
    // x = lambda X, nu = 0: total form S = E (lambda^2 - 1) / 2 carried by the
    // reference area, nominal force lambda S; updated form sigma = E (1 -
    // 1 / lambda^2) / 2 on the current (unchanged) area.
    const double lambda = 1.2, E = 200;
    // With lambda = 1.2 the forces are 1.2 * 44 = 52.8 and 200 * (1 - 1 / 1.44) / 2 = 30.556. They
    // differ because the same E multiplies a different strain measure in each reference.
    const struct {
        const char* reference;
        double force;
    } cases[] = {{"totalLagrangian", lambda * E * (lambda * lambda - 1) / 2},
                 {"updatedLagrangian", E * (1 - 1 / (lambda * lambda)) / 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        Fixture f = block("PlaneStrainLD", 2);
        f.physicsKeys = QByteArray(", largeDisplacementReference = '") + c.reference + "'";
        Model model;
        ASSERT_TRUE(model.load(f.text(), displace(f, [&](const arma::vec& X) {
            return arma::vec{lambda * X(0), X(1), X(2)};
        }))) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        // Eight entries, x then y for node after node: node 2 holds 2 and 3, node 3 holds 4 and 5,
        // node 4 holds 6 and 7.
        const arma::vec Fi = internalForces(model, 8);
        // Nodes 2 and 3 on the right edge, 1 and 4 on the left one.
        EXPECT_NEAR(Fi(2) + Fi(4), c.force, 1e-10);
        EXPECT_NEAR(Fi(0) + Fi(6), -c.force, 1e-10);
        // A uniform stress is shared equally by the two nodes of an edge, so this catches a wrong
        // distribution that the sums above would hide.
        EXPECT_NEAR(Fi(2), Fi(4), 1e-10);
        EXPECT_NEAR(Fi(3) + Fi(5), 0.0, 1e-10);
    }
}

TEST(SolidFemPhysicsLargeDisplacement, SolvedSmallLoadGivesTheLinearStretch)
{
    // From rest the stiffness is the small-strain one: a unit block pulled by
    // a unit stress stretches by sigma / E, and every Gauss point carries
    // that stress (to the strain's second order, eps / 2 = 0.25 %).
    const struct {
        const char* type;
        int dim;
        // 1e20 repeats the defVal declared for the components below, so such an entry leaves its
        // component at the default. The left side is held in x, and the zeros in the other
        // directions only stop rigid motion.
        const char* fix;
        // The nodal forces add up to 1 on a unit edge or face: 2 * 0.5 in 2D, 4 * 0.25 in 3D.
        const char* forces;
    } cases[] = {{"PlaneStrainLD", 2, "{1, 0, 0}, {4, 0, 1e20}", "{2, {0.5, 0}}, {3, {0.5, 0}}"},
                 {"PlaneStressLD", 2, "{1, 0, 0}, {4, 0, 1e20}", "{2, {0.5, 0}}, {3, {0.5, 0}}"},
                 {"3DLD", 3, "{1, 0, 0, 0}, {4, 0, 1e20, 0}, {5, 0, 0, 1e20}, {8, 0, 1e20, 1e20}",
                  "{2, {0.25, 0, 0}}, {3, {0.25, 0, 0}}, {6, {0.25, 0, 0}}, {7, {0.25, 0, 0}}"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Fixture f = block(c.type, c.dim);
        const QByteArray components = c.dim == 2 ? "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }"
                                                 : "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, "
                                                   "{ id = 'uz', defVal = 1e20 }";
        f.extra = "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {" +
                  components + "}, nodeValues = {" + c.fix +
                  "} }\n"
                  "BoundaryCondition{ id = 'P', type = 'node concentrated forces', mesh = 'm',"
                  " properties = {{ id = 'f', dim = " + QByteArray::number(c.dim) + " }}, nodeValues = {" +
                  c.forces + "} }\n";
        f.physicsKeys = ", boundaryConditions = { 'fix', 'P' }";
        Model model;
        ASSERT_TRUE(model.load(f.text(), "fem.solve('p', 'ns')")) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        for (size_t i = 0; i < f.nodes.size(); ++i) {
            const arma::vec u = model.nodeValue("u", int(i));
            EXPECT_NEAR(u(0), f.nodes[i][0] / 200.0, 1e-12) << i;
            for (int k = 1; k < c.dim; ++k)
                EXPECT_NEAR(u(k), 0.0, 1e-12) << i;
        }
        OvGaussAccessor* S = model.mechanical()->gaussAttrAc(OvpMechanicalPhysics::GaussStress);
        ASSERT_NE(S, nullptr);
        const OvCell* cell = model.mesh()->cell(0);
        // Without points the loop below would check nothing and pass.
        ASSERT_GT(S->numPoints(cell), 0);
        for (int ip = 0; ip < S->numPoints(cell); ++ip) {
            // 2 * dim happens to give both component counts, 4 in the plane types and 6 in 3D.
            arma::vec expected(2 * c.dim, arma::fill::zeros);
            expected(0) = 1.0;
            const arma::vec s(S->valueAt(cell, ip, nullptr), 2 * c.dim);
            // The strain eps = 1 / 200 = 0.005 gives S = E (eps + eps^2 / 2) = 1.0025, so the gap
            // to 1 is 0.0025 and the bound cannot be tightened below that.
            EXPECT_LT(arma::norm(s - expected), 3e-3) << "point " << ip << ": " << s.t();
        }
    }
}

}  // namespace
