// The large-strain materials "hyperelastic" and "hencky" through the
// large-displacement solid: stretches against the closed forms of their
// energies, the plane-stress thickness, the push-forward, the tangents
// against differences (equal stretches included) and the refusal by the
// small-strain solid.

#include "OvpSolidTestModel.h"

#include "materials/OvpMechanicalMaterialHyperelastic.h"
#include "materials/OvpMechanicalUtils.h"
#include "materials/OvpMechanicPoint.h"
#include "mechanics/OvpMechanicalPhysics.h"
#include "model/OvGaussAccessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace solidtest;

// The unit square (or cube) of one element with material, E = 1000.
struct MaterialFixture : Fixture {
    // The default makes the replacement in model() change nothing.
    const char* material = "elastic";
    // The model text with the fixture's material in place of "elastic".
    QByteArray model() const
    {
        // Works on a copy of the text, leaving the fixture as it was. The searched string has to
        // match the generated text to the letter: when it is not found, replace() does nothing and
        // the model would quietly run with "elastic".
        QByteArray t = text();
        t.replace("materials = 'elastic'", QByteArray("materials = '") + material + "'");
        return t;
    }
};

MaterialFixture block(const char* type, int dim, const char* material, double nu)
{
    MaterialFixture f;
    f.dim = dim;
    f.physicsType = type;
    // A test that assigns constants later replaces this whole string, nu and h included.
    f.constants = "E = 1000, nu = " + number(nu) + ", h = 1";
    if (dim == 2) {
        f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        f.cells = {{0, 1, 2, 3}};
    } else {
        f.cellType = "hex8";
        f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
    }
    // The total form is the default here. Tests that pick a reference overwrite the whole string,
    // so anything else added to it would be lost in them.
    f.physicsKeys = ", largeDisplacementReference = 'totalLagrangian'";
    f.material = material;
    return f;
}

// Sets u of every node to diag(stretch) X - X.
QByteArray stretchScript(const Fixture& f, const arma::vec& stretch)
{
    // The displacement is (stretch - 1) X: a stretch of 1.2 moves a node at x = 1 by 0.2 and
    // leaves one at x = 0 in place. In 2D the third entry of stretch is never read, since the
    // thickness follows from the element type and material.
    QByteArray s = "local u = modelData:mesh('m'):nodeValueAccessor('u')\n";
    for (size_t i = 0; i < f.nodes.size(); ++i)
        for (int k = 0; k < f.dim; ++k)
            s += "u:setValue(" + QByteArray::number(int(i) + 1) + ", " + QByteArray::number(k + 1) + ", " +
                 number((stretch(k) - 1.0) * f.nodes[i][k]) + ")\n";
    return s;
}

// The element's internal forces; the Gauss values follow the evaluation.
bool evaluate(Model& model, int n, arma::vec& Fi, arma::mat* K = nullptr)
{
    ElementSets sets(n, true);
    // A refused evaluation is reported as false, with Fi and K untouched, so that tests can expect
    // it. Tests that need the values assert on the result.
    if (model.mechanical()->fillElementData(element(model, 0), sets.matrices, sets.vectors) != OvpFemPhysics::FemOk)
        return false;
    Fi = sets.vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR);
    if (K)
        *K = sets.matrices.matrix(OVP_FEM_K_MATRIX);
    return true;
}

arma::vec gaussValue(const Model& model, int which, int ip, int n)
{
    OvGaussAccessor* ac = model.mechanical()->gaussAttrAc(which);
    // The vector copies n values out of the accessor's memory, so it stays valid when a later
    // evaluation rewrites the point. n has to match the component count of the element type, 4 or
    // 6.
    return arma::vec(ac->valueAt(model.mesh()->cell(0), ip, nullptr), n);
}

TEST(SolidFemPhysicsLargeStrain, UniaxialStretchMatchesTheStoredEnergy)
{
    // x = 1.2 X, nu = 0. Saint Venant-Kirchhoff: S = E (lambda^2 - 1) / 2 = 220, sigma = lambda S = 264.
    // Hencky: tau = E ln lambda, sigma = tau / lambda, S = tau / lambda^2. The nominal force on the unit
    // face is lambda S in either reference.
    const double lambda = 1.2, E = 1000.0, svk = E * (lambda * lambda - 1.0) / 2.0, tau = E * std::log(lambda);
    const struct {
        const char* material;
        const char* type;
        int dim;
        const char* reference;
        // stress is what the Gauss point stores, S in the total form and sigma in the updated one:
        // 220 and 264 for "hyperelastic", 126.612 and 151.935 for "hencky". nominal does not
        // depend on the reference, because both forms describe the same stored energy.
        double stress, nominal;
    } cases[] = {
        {"hyperelastic", "PlaneStrainLD", 2, "totalLagrangian", svk, lambda * svk},
        {"hyperelastic", "PlaneStrainLD", 2, "updatedLagrangian", lambda * svk, lambda * svk},
        {"hyperelastic", "3DLD", 3, "totalLagrangian", svk, lambda * svk},
        {"hyperelastic", "3DLD", 3, "updatedLagrangian", lambda * svk, lambda * svk},
        {"hencky", "PlaneStrainLD", 2, "totalLagrangian", tau / (lambda * lambda), tau / lambda},
        {"hencky", "PlaneStrainLD", 2, "updatedLagrangian", tau / lambda, tau / lambda},
        {"hencky", "3DLD", 3, "totalLagrangian", tau / (lambda * lambda), tau / lambda},
        {"hencky", "3DLD", 3, "updatedLagrangian", tau / lambda, tau / lambda},
    };
    EXPECT_NEAR(tau, 182.322, 1e-3);
    EXPECT_NEAR(tau / lambda, 151.935, 1e-3);
    EXPECT_NEAR(tau / (lambda * lambda), 126.612, 1e-3);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.material) + " " + c.type + " " + c.reference);
        MaterialFixture f = block(c.type, c.dim, c.material, 0.0);
        f.physicsKeys = QByteArray(", largeDisplacementReference = '") + c.reference + "'";
        Model model;
        ASSERT_TRUE(model.load(f.model(), stretchScript(f, {lambda, 1.0, 1.0}))) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        arma::vec Fi;
        ASSERT_TRUE(evaluate(model, int(f.nodes.size()) * c.dim, Fi)) << model.log();
        // The x entries of the nodes on the face X = 1, found at i * dim. The exact comparison
        // with 1.0 holds because the coordinates are literals from block().
        double right = 0.0;
        for (size_t i = 0; i < f.nodes.size(); ++i)
            if (f.nodes[i][0] == 1.0)
                right += Fi(i * c.dim);
        EXPECT_NEAR(right, c.nominal, 1e-9);
        const int n = c.dim == 2 ? 4 : 6;
        arma::vec expected(n, arma::fill::zeros);
        expected(0) = c.stress;
        // The stretch is homogeneous, so one point stands for the whole element. The norm also
        // checks that the other components vanish, which nu = 0 requires.
        EXPECT_LT(arma::norm(gaussValue(model, OvpMechanicalPhysics::GaussStress, 0, n) - expected), 1e-9);
    }
}

TEST(SolidFemPhysicsHyperelastic, PlaneStressThickness)
{
    // nu = 0.3, in-plane stretches 1.1: C33 = (1 - nu (t - 1)) / (1 - nu) = 0.82, S33 = 0 and
    // E33 = (C33 - 1) / 2; stretches of 2 leave no positive thickness.
    MaterialFixture f = block("PlaneStressLD", 2, "hyperelastic", 0.3);
    {
        Model model;
        // t is C11 + C22 = 2 * 1.21 = 2.42, so C33 = (1 - 0.3 * 1.42) / 0.7 = 0.82.
        ASSERT_TRUE(model.load(f.model(), stretchScript(f, {1.1, 1.1, 1.0}))) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        arma::vec Fi;
        ASSERT_TRUE(evaluate(model, 8, Fi)) << model.log();
        const arma::vec strain = gaussValue(model, OvpMechanicalPhysics::GaussStrain, 0, 4);
        // The third strain component is the thickness strain, -0.09 here. It comes from the
        // material's condition S33 = 0 and not from the displacements, which have no third
        // component in 2D.
        EXPECT_NEAR(strain(2), (0.82 - 1.0) / 2.0, 1e-12);
        EXPECT_NEAR(std::sqrt(1.0 + 2.0 * strain(2)), 0.905539, 1e-6);
        const arma::vec stress = gaussValue(model, OvpMechanicalPhysics::GaussStress, 0, 4);
        EXPECT_EQ(stress(2), 0.0);
        // Equal biaxial S = E / (1 - nu) * E11 with E11 = 0.105.
        EXPECT_NEAR(stress(0), 1000.0 / 0.7 * 0.105, 1e-9);
    }
    Model model;
    // With stretches of 2, t = 8 and C33 = (1 - 0.3 * 7) / 0.7 = -1.571. Loading and running still
    // have to succeed: the script only sets displacements, and the refusal comes when the element
    // is evaluated.
    ASSERT_TRUE(model.load(f.model(), stretchScript(f, {2.0, 2.0, 1.0}))) << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    arma::vec Fi;
    EXPECT_FALSE(evaluate(model, 8, Fi));
    EXPECT_TRUE(model.logged("hyperelastic: Error, thickness has become negative")) << model.log();
}

TEST(SolidFemPhysicsLargeStrain, TangentMatchesFiniteDifferencesOfTheInternalForce)
{
    // A sheared and stretched block (distinct stretches): K of either
    // reference is the derivative of Fi.
    for (const char* material : {"hyperelastic", "hencky"})
    for (const char* reference : {"totalLagrangian", "updatedLagrangian"}) {
        SCOPED_TRACE(std::string(material) + " " + reference);
        MaterialFixture f = block("PlaneStrainLD", 2, material, 0.3);
        f.physicsKeys = QByteArray(", largeDisplacementReference = '") + reference + "'";
        // Gives the script for the base state with delta added to one degree of freedom, numbered
        // 2 * node + component. A dof of -1 matches none and leaves the base state.
        auto state = [&](int dof, double delta) {
            QByteArray s = "local u = modelData:mesh('m'):nodeValueAccessor('u')\n";
            for (int i = 0; i < 4; ++i) {
                const double X = f.nodes[i][0], Y = f.nodes[i][1];
                // F = {{1.15, 0.1}, {0.08, 0.95}}: unsymmetric, so the state holds some rotation
                // besides the stretch, and stressed, so K has to include the part that comes from
                // the stress as well as the material part.
                const double u[2] = {0.15 * X + 0.1 * Y + (dof == 2 * i ? delta : 0.0),
                                     -0.05 * Y + 0.08 * X + (dof == 2 * i + 1 ? delta : 0.0)};
                for (int k = 0; k < 2; ++k)
                    s += "u:setValue(" + QByteArray::number(i + 1) + ", " + QByteArray::number(k + 1) + ", " +
                         number(u[k]) + ")\n";
            }
            return s;
        };
        // Each evaluation builds its own model, so no stored Gauss value of one state can leak
        // into the next. That costs 17 models for each material and reference: one for K and two
        // for each of the eight columns.
        auto forces = [&](int dof, double delta, arma::mat* K) {
            Model model;
            arma::vec Fi;
            EXPECT_TRUE(model.load(f.model(), state(dof, delta)) && model.run()) << model.log();
            EXPECT_TRUE(evaluate(model, 8, Fi, K)) << model.log();
            return Fi;
        };
        arma::mat K;
        // Only K is wanted here, so the returned forces are dropped.
        forces(-1, 0.0, &K);
        // The error of a central difference falls with h^2 while its rounding error grows as 1 /
        // h. A much larger or smaller step would use up the 1e-5 tolerance.
        const double h = 1e-6;
        for (int dof = 0; dof < 8; ++dof) {
            // Column dof of K is the change of all eight forces with that one displacement, so a
            // transposed unsymmetric K would fail too.
            const arma::vec column = (forces(dof, h, nullptr) - forces(dof, -h, nullptr)) / (2.0 * h);
            EXPECT_LT(arma::norm(K.col(dof) - column), 1e-5 * arma::norm(column)) << "dof " << dof;
        }
    }
}

TEST(SolidFemPhysicsLargeStrain, OnlyTheLargeDisplacementSolidTakesThem)
{
    for (const char* material : {"hyperelastic", "hencky"}) {
        MaterialFixture f = block("PlaneStrain", 2, material, 0.0);
        // block() asks for a large-displacement reference, which has no place with "PlaneStrain".
        // Clearing it leaves the material as the thing to refuse, and the logged message confirms
        // that this was the cause.
        f.physicsKeys.clear();
        Model model;
        // The refusal may come from either step; run() is not called after a failed load.
        EXPECT_FALSE(model.load(f.model()) && model.run());
        EXPECT_TRUE(model.logged(
            "OvpMechanicalSolid: The standar mechanical formulation does not suport hyperelastic material."))
            << material << ": " << model.log();
    }
}

TEST(SolidFemPhysicsHencky, AtRestNoStressAndTheIsotropicTangent)
{
    // Three equal stretches of 1: every pair takes the limit coefficient; K
    // is the small-strain one, as that of "hyperelastic" at rest.
    arma::mat K[2];
    // Counts the materials in loop order: K[0] is "hyperelastic" and K[1] is "hencky".
    int k = 0;
    for (const char* material : {"hyperelastic", "hencky"}) {
        MaterialFixture f = block("3DLD", 3, material, 0.3);
        Model model;
        ASSERT_TRUE(model.load(f.model(), stretchScript(f, {1.0, 1.0, 1.0}))) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        arma::vec Fi;
        ASSERT_TRUE(evaluate(model, 24, Fi, &K[k++])) << model.log();
        // Equal stretches turn a difference quotient such as (S_a - S_b) / (lambda_a^2 -
        // lambda_b^2) into 0 / 0. A NaN that got through would show here first.
        EXPECT_TRUE(Fi.is_finite());
        EXPECT_LT(arma::norm(Fi), 1e-12);
        EXPECT_LT(arma::norm(gaussValue(model, OvpMechanicalPhysics::GaussStress, 0, 6)), 1e-12);
    }
    // Both energies have the same second derivative at zero strain, so the two stiffnesses agree
    // there and only there in general.
    EXPECT_LT(arma::norm(K[1] - K[0]), 1e-10 * arma::norm(K[0]));
}

TEST(SolidFemPhysicsHencky, RotatedStretchGivesTheRotatedCauchyStress)
{
    // nu = 0.3, U = diag(1.2, 1.1, 0.9): Cauchy (201.713, 145.373, 15.438); F = R U with R 30 degrees
    // about z turns it, in both references.
    const double a = M_PI / 6.0;
    const arma::mat R = {{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}};
    // The rotation stands on the left, so F^T F = U^2 and S is that of the unrotated stretch; R
    // shows up only in sigma.
    const arma::mat F = R * arma::diagmat(arma::vec{1.2, 1.1, 0.9});
    const arma::mat sigma = R * arma::diagmat(arma::vec{201.713, 145.373, 15.438}) * R.t();
    // By hand, 0.75 * 201.713 + 0.25 * 145.373 = 187.628. The tolerance of 2e-3 allows for
    // principal values given to three decimals.
    EXPECT_NEAR(sigma(0, 0), 187.628, 2e-3);
    EXPECT_NEAR(sigma(0, 1), 24.396, 2e-3);
    for (const char* reference : {"totalLagrangian", "updatedLagrangian"}) {
        SCOPED_TRACE(reference);
        MaterialFixture f = block("3DLD", 3, "hencky", 0.3);
        f.physicsKeys = QByteArray(", largeDisplacementReference = '") + reference + "'";
        QByteArray script = "local u = modelData:mesh('m'):nodeValueAccessor('u')\n";
        for (size_t i = 0; i < f.nodes.size(); ++i) {
            const arma::vec X{f.nodes[i][0], f.nodes[i][1], f.nodes[i][2]};
            const arma::vec u = F * X - X;
            for (int k = 0; k < 3; ++k)
                script += "u:setValue(" + QByteArray::number(int(i) + 1) + ", " + QByteArray::number(k + 1) + ", " +
                          number(u(k)) + ")\n";
        }
        Model model;
        ASSERT_TRUE(model.load(f.model(), script)) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        arma::vec Fi;
        ASSERT_TRUE(evaluate(model, 24, Fi)) << model.log();
        // Stored in the order (xx, yy, zz, xy, xz, yz). The matrix below has to follow it, or the
        // rotated shears would land in the wrong places.
        const arma::vec stored = gaussValue(model, OvpMechanicalPhysics::GaussStress, 0, 6);
        // The total form stores S: sigma = F S F^T / J.
        arma::mat T = {{stored(0), stored(3), stored(4)}, {stored(3), stored(1), stored(5)},
                       {stored(4), stored(5), stored(2)}};
        if (std::string(reference) == "totalLagrangian")
            T = F * T * F.t() / arma::det(F);
        EXPECT_LT(arma::abs(T - sigma).max(), 2e-3) << T;
    }
}

TEST(SolidFemPhysicsHencky, PlaneStressThickness)
{
    // nu = 0.3, stretches 1.2 and 1.1: F33 = (1.32)^(nu / (nu - 1)) = 0.887821 and S33 = 0.
    MaterialFixture f = block("PlaneStressLD", 2, "hencky", 0.3);
    Model model;
    // Zero stress through the thickness means L (ln 1.32 + ln F33) + 2 G ln F33 = 0, with L and G
    // the Lame constants. So ln F33 = -nu / (1 - nu) * ln 1.32 = -0.119.
    ASSERT_TRUE(model.load(f.model(), stretchScript(f, {1.2, 1.1, 1.0}))) << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    arma::vec Fi;
    ASSERT_TRUE(evaluate(model, 8, Fi)) << model.log();
    const arma::vec strain = gaussValue(model, OvpMechanicalPhysics::GaussStrain, 0, 4);
    // The point holds the Green-Lagrange strain for this material too, so the thickness stretch is
    // recovered as sqrt(1 + 2 E33).
    EXPECT_NEAR(std::sqrt(1.0 + 2.0 * strain(2)), 0.887821, 1e-6);
    EXPECT_NEAR(gaussValue(model, OvpMechanicalPhysics::GaussStress, 0, 4)(2), 0.0, 1e-10);
}

TEST(SolidFemPhysicsHyperelastic, BadConstantsAreRefusedAtLoad)
{
    // 0/0 evaluates to NaN in the script. NaN compares false with everything, so a check written
    // only as "E is negative" would let it pass; it has to be refused with the same message as -1.
    const struct {
        const char* constants;
        const char* message;
    } cases[] = {
        {"E = -1, nu = 0.2, h = 1", "hyperelastic: Error Young modulus property data. Negative value"},
        {"E = 0/0, nu = 0.2, h = 1", "hyperelastic: Error Young modulus property data. Negative value"},
        {"E = 1000, nu = 0.6, h = 1",
         "hyperelastic: Error Poisson's coeficient, value higher than 0.5 o lower than 0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.constants);
        MaterialFixture f = block("PlaneStrainLD", 2, "hyperelastic", 0.0);
        f.constants = c.constants;
        Model model;
        EXPECT_FALSE(model.load(f.model()) && model.run());
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
    MaterialFixture f = block("PlaneStrainLD", 2, "hyperelastic", 0.0);
    // E is taken out of both the declared properties and the constants, so the material finds no
    // such property at all, which is a different case from a bad value.
    f.properties = "{ id = 'nu' }, { id = 'h', unit = 'm' }";
    f.constants = "nu = 0.2, h = 1";
    Model model;
    EXPECT_FALSE(model.load(f.model()) && model.run());
    EXPECT_TRUE(model.logged("hyperelastic: Error missing elastic constants (E and nu).")) << model.log();
}

// Point 0 of a loaded one-element model, its material called directly.
struct MaterialPoint {
    // The pointers below refer to objects reached through this model and are good only while it
    // lives. They stay null until load() succeeds, so load() has to come before stress().
    Model model;
    const OvpMechanicalMaterialHyperelastic* material = nullptr;
    const OvElement* e = nullptr;
    OvpMechanicPoint* mp = nullptr;
    arma::vec nat = arma::vec(3, arma::fill::zeros);

    bool load(const MaterialFixture& f)
    {
        // The model has to be loaded and run before its element, material and point are taken from
        // it.
        if (!model.load(f.model()) || !model.run())
            return false;
        e = element(model, 0);
        // The tests load "hencky" through this struct as well, so its material also has to pass
        // the cast to OvpMechanicalMaterialHyperelastic; any other material makes load() return
        // false.
        material = dynamic_cast<const OvpMechanicalMaterialHyperelastic*>(model.mechanical()->material(e));
        mp = model.mechanical()->mechanicPoint();
        mp->ip = 0;
        // No F and updatedLD false select the total form, which works from the strain alone. A
        // test that wants the updated form sets both after load().
        mp->F = nullptr;
        mp->updatedLD = false;
        return material != nullptr;
    }
    // The total form's stress S at the Green-Lagrange strain (Voigt,
    // engineering shears); D its tangent.
    arma::vec stress(const arma::vec& strain, arma::mat& D)
    {
        // The strain is not an argument of the material call: it goes in through the newStrain
        // store at point 0, and the stress comes back through newStress. Skipping this write would
        // evaluate the strain of the previous call.
        EXPECT_TRUE(mp->savedAc(OvpMechanicPoint::newStrain)->setValue(e, 0, strain.memptr()));
        const arma::uword n = strain.n_elem;
        // The caller sizes and clears D, so the matrix handed in may hold anything, even the
        // tangent of an earlier call.
        D.zeros(n, n);
        EXPECT_TRUE(material->mechanicalConstitutiveModel(e, D, mp, &nat, arma::vec{0, 0},
                                                          model.mechanical()->stress_state(), false))
            << model.log();
        // Returned as a copy, because the next call overwrites the stored stress and the tests
        // subtract the results of two calls.
        return arma::vec(mp->savedAc(OvpMechanicPoint::newStress)->valueAt(e, 0, nullptr), n);
    }
};

TEST(SolidFemPhysicsHyperelastic, AtRestTheSpatialModulusIsTheMaterialOne)
{
    // E = 1000, nu = 0.3: Lame 576.923 and 384.615, the plane-stress
    // modulus E / (1 - nu^2) = 1098.901.
    const double L = 1000.0 * 0.3 / (1.3 * 0.4), G = 1000.0 / 2.6, P = 1000.0 / 0.91;
    const struct {
        const char* type;
        int dim;
        // 1 for plane stress, which has its own modulus; it is passed on to both modulus functions
        // below.
        unsigned int ps;
    } cases[] = {{"3DLD", 3, 0u}, {"PlaneStrainLD", 2, 0u}, {"PlaneStressLD", 2, 1u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        MaterialPoint p;
        ASSERT_TRUE(p.load(block(c.type, c.dim, "hyperelastic", 0.3))) << p.model.log();
        const unsigned int mask = p.model.mechanical()->stress_state();
        const int n = OvpMechanicalUtils::componentCount(mask);
        ASSERT_EQ(n, c.dim == 3 ? 6 : 4);
        arma::mat expected(n, n, arma::fill::zeros);
        // In plane stress the third row and column stay zero, as the zz stress vanishes and the
        // thickness strain is already condensed into P. Index 3 is the in-plane shear.
        if (c.ps) {
            expected(0, 0) = expected(1, 1) = P;
            expected(0, 1) = expected(1, 0) = 0.3 * P;
            expected(3, 3) = G;
        } else {
            // The normal block is first filled with L, then the loop overwrites the diagonal:
            // 576.923 + 769.231 = 1346.154 for the normal entries and 384.615 for the shears.
            expected.submat(0, 0, 2, 2).fill(L);
            for (int i = 0; i < n; ++i)
                expected(i, i) = i < 3 ? L + 2.0 * G : G;
        }
        arma::mat material(n, n, arma::fill::zeros), spatial(n, n, arma::fill::zeros);
        p.material->materialC(p.e, mask, material, &p.nat, c.ps, 0);
        p.material->spatialC(p.e, mask, spatial, arma::eye(3, 3), &p.nat, c.ps, 0);
        EXPECT_LT(arma::abs(material - expected).max(), 1e-9) << material;
        EXPECT_LT(arma::abs(spatial - material).max(), 1e-12) << spatial;
    }
}

TEST(SolidFemPhysicsHencky, TotalTangentMatchesDifferencesAtEqualStretches)
{
    // C = Q diag(lam^2) Q^T with Q turning the principal directions off the
    // axes; E = (C - I) / 2. Equal stretches take the tangent's limit
    // coefficient; the differences see distinct, nearly equal ones.
    arma::mat Q;
    OvpMechanicalUtils::rotationFromAngles(Q, 0.4, -0.3, 0.7);
    // The plane case may only turn about z: any other rotation would give xz and yz strains, for
    // which the four components have no place.
    const arma::mat Qz = {{std::cos(0.4), -std::sin(0.4), 0}, {std::sin(0.4), std::cos(0.4), 0}, {0, 0, 1}};
    const struct {
        const char* name;
        const char* type;
        int dim;
        // The equal pair sits at different positions, first and second or first and third, so a
        // limit handled for only one ordering of the stretches would be found.
        arma::vec lam;
    } cases[] = {
        {"distinct", "3DLD", 3, {1.2, 1.1, 0.9}},
        {"two equal", "3DLD", 3, {1.2, 1.2, 0.9}},
        {"two equal, the smaller pair", "3DLD", 3, {0.8, 1.1, 0.8}},
        {"three equal", "3DLD", 3, {1.1, 1.1, 1.1}},
        {"three equal at rest", "3DLD", 3, {1, 1, 1}},
        {"plane strain, two equal in plane", "PlaneStrainLD", 2, {1.15, 1.15, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MaterialPoint p;
        ASSERT_TRUE(p.load(block(c.type, c.dim, "hencky", 0.3))) << p.model.log();
        const arma::mat& R = c.dim == 3 ? Q : Qz;
        const arma::mat C = R * arma::diagmat(arma::square(c.lam)) * R.t();
        arma::mat G = 0.5 * (C - arma::eye(3, 3));
        const arma::uword n = c.dim == 3 ? 6 : 4;
        arma::vec strain;
        // The "strain" conversion yields engineering shears, as stress() expects.
        OvpMechanicalUtils::voigtTensorConversion(strain, G, unsigned(n), QStringLiteral("strain"), false);
        arma::mat D, unused;
        // Fills D at the base state. The perturbed calls write into unused, so D survives until
        // the comparison.
        p.stress(strain, D);
        ASSERT_TRUE(D.is_finite()) << D;
        const double h = 1e-6;
        arma::mat differences(n, n);
        for (arma::uword j = 0; j < n; ++j) {
            arma::vec plus = strain, minus = strain;
            // For a shear, j is the engineering component, so the tensor entry moves by h / 2. D
            // is the derivative by the same engineering component, and no factor of 2 is needed.
            plus(j) += h;
            minus(j) -= h;
            differences.col(j) = (p.stress(plus, unused) - p.stress(minus, unused)) / (2.0 * h);
        }
        // At rest a step of 1e-6 in a normal strain parts the stretches by about 1e-6. This
        // therefore also tests that the formula for distinct stretches joins smoothly with the
        // limit used for equal ones.
        EXPECT_LT(arma::abs(D - differences).max(), 1e-6 * arma::abs(differences).max()) << D << differences;
    }
}

TEST(SolidFemPhysicsHencky, UpdatedTangentIsThePushForwardOfTheTotal)
{
    // F = R U, U = Q diag(lam) Q^T: the updated form's D is
    // c_ijkl = F_iI F_jJ F_kK F_lL C_IJKL / J of the total form's C at
    // E = (F^T F - I) / 2, in index form here.
    arma::mat Q, R;
    OvpMechanicalUtils::rotationFromAngles(Q, 0.4, -0.3, 0.7);
    OvpMechanicalUtils::rotationFromAngles(R, 0.5, 0.2, -0.1);
    // voigt gives the position of a tensor index pair and pairs goes the other way: (0, 2) is
    // position 4, and position 4 is (0, 2). The two tables have to agree with each other and with
    // the component order of the material.
    const int voigt[3][3] = {{0, 3, 4}, {3, 1, 5}, {4, 5, 2}};
    const int pairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    for (const arma::vec& lam : {arma::vec{1.2, 1.1, 0.9}, arma::vec{1.2, 1.2, 0.9}, arma::vec{1.1, 1.1, 1.1}}) {
        SCOPED_TRACE(lam(0) == lam(1) ? (lam(1) == lam(2) ? "three equal" : "two equal") : "distinct");
        MaterialPoint p;
        ASSERT_TRUE(p.load(block("3DLD", 3, "hencky", 0.3))) << p.model.log();
        arma::mat F = R * Q * arma::diagmat(lam) * Q.t();
        // R cancels in F^T F, so the strain depends on Q and lam only. The rotation enters through
        // the push-forward, which is what this test is about.
        arma::mat G = 0.5 * (F.t() * F - arma::eye(3, 3));
        arma::vec strain;
        OvpMechanicalUtils::voigtTensorConversion(strain, G, 6u, QStringLiteral("strain"), false);
        arma::mat C, c;
        // The total tangent is taken first, while the point is still as load() left it; the lines
        // below switch that same point to the updated form.
        p.stress(strain, C);
        // The updated form takes its stretches from F.
        p.mp->F = &F;
        // The point now holds the address of the local F, so stress() may be called only while F
        // is in scope. Each pass of the loop loads a new MaterialPoint, which starts in the total
        // form again.
        p.mp->updatedLD = true;
        p.stress(strain, c);
        arma::mat expected(6, 6, arma::fill::zeros);
        // The Voigt entries serve as tensor components without factors: D multiplies engineering
        // shears, so S_12 = D(3, 3) * 2 E_12 makes C_1212 equal to D(3, 3).
        for (int a = 0; a < 6; ++a)
            for (int b = 0; b < 6; ++b)
                for (int I = 0; I < 3; ++I)
                    for (int J = 0; J < 3; ++J)
                        for (int K = 0; K < 3; ++K)
                            for (int L = 0; L < 3; ++L)
                                expected(a, b) += F(pairs[a][0], I) * F(pairs[a][1], J) * F(pairs[b][0], K) *
                                                  F(pairs[b][1], L) * C(voigt[I][J], voigt[K][L]);
        // J is the product of the stretches, since both rotations have determinant 1: 1.2 * 1.1 *
        // 0.9 = 1.188 in the distinct case.
        expected /= arma::det(F);
        EXPECT_LT(arma::abs(c - expected).max(), 1e-10 * arma::abs(expected).max()) << c << expected;
    }
}

}  // namespace

// Stands outside the unnamed namespace but still reaches block(), evaluate() and the other
// helpers, whose names are visible to the rest of this source file.
TEST(SolidFemPhysicsLargeStrain, AxisymmetricStretchCarriesTheHoopStress)
{
    // u_r = 0.2 r on 1 <= r <= 2: stretches 1.2 radial and hoop, 1 axial. nu = 0.25, E = 1000:
    // Lame 400 and 400. Hencky tau_a = 400 sum(ln) + 800 ln lambda_a, S_a = tau_a / lambda_a^2,
    // sigma = tau / J with J = 1.44; Saint Venant-Kirchhoff E_a = 0.22, 0 and S = 400 tr E + 800 E.
    const double ln = std::log(1.2), tauHoop = 400.0 * 2.0 * ln + 800.0 * ln, tauAxial = 400.0 * 2.0 * ln;
    const struct {
        const char* material;
        const char* reference;
        // The hoop value is the same in both references because sigma = lambda^2 S / J with
        // lambda^2 = J = 1.44. The axial stretch is 1, so there sigma = S / 1.44: 145.857 becomes
        // 101.290 for "hencky", and 176 becomes 122.222 for "hyperelastic".
        double hoop, axial;
    } cases[] = {
        {"hencky", "totalLagrangian", tauHoop / 1.44, tauAxial},
        {"hencky", "updatedLagrangian", tauHoop / 1.44, tauAxial / 1.44},
        {"hyperelastic", "totalLagrangian", 352.0, 176.0},
        {"hyperelastic", "updatedLagrangian", 352.0, 176.0 / 1.44},
    };
    EXPECT_NEAR(tauHoop / 1.44, 202.579508, 1e-6);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.material) + " " + c.reference);
        MaterialFixture f = block("AxisymmetricLD", 2, c.material, 0.25);
        // Moves the block off the axis to radii 1 to 2. This has to happen before stretchScript()
        // reads the nodes, so that u_r = 0.2 r; the hoop stretch 1 + u_r / r is then 1.2 at every
        // radius.
        f.nodes = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}};
        f.physicsKeys = QByteArray(", largeDisplacementReference = '") + c.reference + "'";
        Model model;
        ASSERT_TRUE(model.load(f.model(), stretchScript(f, {1.2, 1.0, 1.0})) && model.run()) << model.log();
        arma::vec Fi;
        ASSERT_TRUE(evaluate(model, 8, Fi)) << model.log();
        // The state is uniform, so all four points have to give the same values. A hoop strain
        // taken at the wrong radius would differ from point to point.
        for (int ip = 0; ip < 4; ++ip) {
            // (rr, zz, hoop, rz): the hoop stress is the third component.
            const arma::vec s = gaussValue(model, OvpMechanicalPhysics::GaussStress, ip, 4);
            EXPECT_NEAR(s(2), c.hoop, 1e-9);
            EXPECT_NEAR(s(0), c.hoop, 1e-9);
            EXPECT_NEAR(s(1), c.axial, 1e-9);
            EXPECT_NEAR(s(3), 0.0, 1e-9);
        }
    }
}
