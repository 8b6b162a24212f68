// The elastoplastic framework through test yield surfaces at one point of a
// loaded element: the implicit and semi-implicit returns against the closed
// forms of J2 plasticity, their tangents against finite differences, the
// substep control, the line searches on chosen merit profiles, the options
// and their checks; "porousElastic" and "fluid". Its own program: the test
// names it registers add material types to the process's registry.

#include "OvpPlasticTestMaterials.h"

#include "materials/OvpMaterialFluid.h"
#include "shape/OvShape.h"
#include "materials/OvpMechanicalMaterialPorousElastic.h"

#include "dump/OvStateDump.h"
#include "model/OvCellAccessor.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

using namespace solidtest;
using P = OvpMechanicPoint;
using EP = OvpMaterialElastoplastic;

// The registry's type names of the test models.
void registerModels()
{
    // The static initialiser runs once per process, so repeated calls from the tests do not
    // register the names again; the && chain stops at the first name that gets a negative index.
    static const bool done = registerTestMaterial("testVonMises", &create<TestVonMises>) >= 0 &&
                             registerTestMaterial("testEllipse", &create<TestEllipse>) >= 0 &&
                             registerTestMaterial("testMultiSurface", &create<TestMultiSurface>) >= 0 &&
                             registerTestMaterial("testProbe", &create<TestProbe>) >= 0;
    // ASSERT_TRUE leaves just this function, so a caller goes on after a failed registration, with
    // the failure recorded.
    ASSERT_TRUE(done);
}

// Must match the strings in vonMises() and ellipse(), since the expected values come from these
// doubles while the model reads the strings. They give G = 76923.08 and K = 166666.67.
const double E = 200000.0, nu = 0.3, Sy = 250.0;
const double G = E / (2 * (1 + nu)), K = E / (3 * (1 - 2 * nu));

// Pairs of property id and value text. The value is pasted unquoted into the model text, so it may
// be an expression or a table, such as "0/0" or "{0.5, 0.6}".
typedef std::vector<std::pair<QByteArray, QByteArray>> Constants;

// Gives the extra keys of a property's declaration. K0 needs dim = 2 because its value is a pair;
// ids not named here, such as nu or the tolerances, are declared without a unit.
QByteArray unitOf(const QByteArray& id)
{
    if (id == "E" || id == "Sy" || id == "pc" || id == "ksc" || id == "qSwitch")
        return ", unit = 'kPa'";
    if (id == "Bf")
        return ", unit = '1/kPa'";
    if (id == "h")
        return ", unit = 'm'";
    if (id == "K0")
        return ", dim = 2";
    return "";
}

// One element of a material at its point 0, called directly.
struct Point {
    Model model;
    const OvpMechanicalMaterial* material = nullptr;
    const EP* m = nullptr;
    const OvElement* e = nullptr;
    OvpMechanicPoint* mp = nullptr;
    arma::vec nat;
    // The defaults describe the 3D case with six components; load() replaces them with what the
    // physics reports, for instance n = 4 in plane strain and plane stress.
    unsigned int mask = 63;
    bool ps = false;
    int n = 6;

    // Builds a one-element model around the named material and looks up what a direct call of the
    // constitutive model needs. Returns false if the model does not load or the material is not
    // mechanical; the log then holds the reason. The default keys bind the iteration, substep and
    // line search counters, which the tests read back.
    bool load(const char* name, const Constants& constants, const QByteArray& physicsType = "3D",
              const QByteArray& keys = ", returnMappingInfo = true")
    {
        registerModels();
        Fixture f;
        // Whatever is not "3D" gets a unit square of one quad, and also a thickness h = 1 further
        // down; 3D gets a unit cube of one hex8.
        const bool plane = physicsType != "3D";
        if (plane) {
            f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
            f.cells = {{0, 1, 2, 3}};
        } else {
            f.dim = 3;
            f.cellType = "hex8";
            f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
            f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
        }
        f.physicsType = physicsType;
        f.physicsKeys = keys;
        f.properties = "";
        f.constants = "";
        Constants all = constants;
        if (plane)
            all.push_back({"h", "1"});
        // Declarations and values are written in the same pass, so a constant handed to the test
        // is also a declared property and the two lists cannot drift apart.
        for (const auto& c : all) {
            f.properties += "{ id = '" + c.first + "'" + unitOf(c.first) + " }, ";
            f.constants += c.first + " = " + c.second + ", ";
        }
        // The fixture's text names the plain elastic material, and the test material is put in by
        // text replacement. The search string has to match the fixture's text exactly, or the
        // elastic material stays in place.
        if (!model.load(f.text().replace("materials = 'elastic'", "materials = '" + QByteArray(name) + "'")))
            return false;
        e = element(model, 0);
        mp = model.physics()->mechanicPoint();
        // The material takes its integration point from here. It has to agree with the index 0
        // used by the accessors below, or the tests would read another point than the one
        // computed.
        mp->ip = 0;
        material = dynamic_cast<const OvpMechanicalMaterial*>(model.physics()->material(e));
        // Null for materials outside the elastoplastic family, such as "fluid" and
        // "porousElastic"; their tests go through material instead.
        m = dynamic_cast<const EP*>(material);
        mask = model.physics()->stress_state();
        ps = model.physics()->isPlaneStress();
        n = OvpMechanicalUtils::componentCount(mask);
        nat.zeros(e->shape()->numNaturalCoord());
        return material != nullptr;
    }
    // These setters write straight into the stored state of point 0. As void functions with
    // ASSERT_TRUE, they record a failed write but do not stop the calling test.
    void set(int code, const arma::vec& v) { ASSERT_TRUE(mp->savedAc(code)->setValue(e, 0, v.memptr())); }
    void setScalar(int code, double v) { ASSERT_TRUE(mp->savedAc(code)->setScalarValue(e, 0, v)); }
    // Building the vector from a pointer copies n values, so the result stays as it was when a
    // later call() overwrites the stored stress.
    arma::vec get(int code) const { return arma::vec(mp->savedAc(code)->valueAt(e, 0, nullptr), n); }
    double scalar(int code) const { return mp->savedAc(code)->scalarValueAt(e, 0, nullptr); }
    arma::vec attr(int i) const { return arma::vec(material->gaussAttrAc(i)->valueAt(e, 0, nullptr), n); }
    double attrScalar(int i) const { return material->gaussAttrAc(i)->scalarValueAt(e, 0, nullptr); }
    void setAttr(int i, const arma::vec& v) { ASSERT_TRUE(material->gaussAttrAc(i)->setValue(e, 0, v.memptr())); }
    void setAttrScalar(int i, double v) { ASSERT_TRUE(material->gaussAttrAc(i)->setScalarValue(e, 0, v)); }
    // Runs one constitutive update for a total strain. Just newStrain is set here: old stress, old
    // strain, old state and old plastic strain keep what the test stored, so repeated calls start
    // from the same history. D arrives sized n x n and zeroed.
    bool call(const arma::vec& strain, arma::mat& D)
    {
        set(P::newStrain, strain);
        D.zeros(n, n);
        return material->mechanicalConstitutiveModel(e, D, mp, &nat, arma::vec{0, 0}, mask, ps);
    }
    arma::mat De() const
    {
        arma::mat D(n, n, arma::fill::zeros);
        OvpMechanicalUtils::elasticStiffness(D, E, nu, mask, ps);
        return D;
    }
    // Central differences of the stored stress over the strain.
    arma::mat finiteDifferences(const arma::vec& strain, double h)
    {
        // Column j is the stress change per unit of strain component j. The tangent of each
        // perturbed call goes into the local D and is dropped. Afterwards the stored stress and
        // attributes belong to the last perturbation, so a test must read its own results before
        // calling this.
        arma::mat Dfd(n, n), D;
        for (int j = 0; j < n; ++j) {
            arma::vec plus = strain, minus = strain;
            plus(j) += h;
            minus(j) -= h;
            EXPECT_TRUE(call(plus, D));
            const arma::vec sp = get(P::newStress);
            EXPECT_TRUE(call(minus, D));
            Dfd.col(j) = (sp - get(P::newStress)) / (2 * h);
        }
        return Dfd;
    }
};

// Perfect von Mises plasticity with the constants E, nu and Sy above; extra options are appended
// behind them.
Constants vonMises(Constants extra = {})
{
    Constants c{{"E", "200000"}, {"nu", "0.3"}, {"Sy", "250"}};
    c.insert(c.end(), extra.begin(), extra.end());
    return c;
}

// The tolerances are far below the defaults of 1e-6, because the tests divide stress differences
// by 2e-7 and compare multipliers to 1e-12.
Constants ellipse(Constants extra = {})
{
    Constants c{{"E", "200000"}, {"nu", "0.3"}, {"M", "1"}, {"pc", "200"}, {"FTol", "1e-9"}, {"STol", "1e-15"}};
    c.insert(c.end(), extra.begin(), extra.end());
    return c;
}

// Engineering shear strain in component 3, so the elastic stress is G g: 0.01 gives 769.23 and q =
// sqrt(3) * 769.23 = 1332.35, well beyond Sy = 250.
arma::vec shear(double g)
{
    arma::vec s(6, arma::fill::zeros);
    s(3) = g;
    return s;
}

// ---- implicit return, von Mises ------------------------------------------

TEST(SolidFemPhysicsElastoplastic, ImplicitPureShearReturnsRadiallyInOnePass)
{
    Point p;
    ASSERT_TRUE(p.load("testVonMises", vonMises())) << p.model.log();
    arma::mat D;
    ASSERT_TRUE(p.call(shear(0.01), D));
    arma::vec s = p.get(P::newStress);
    // In pure shear q = sqrt(3) tau, so the return ends at tau = 250 / sqrt(3) = 144.34.
    EXPECT_NEAR(s(3), 250.0 / std::sqrt(3.0), 1e-9);
    s(3) = 0;
    EXPECT_LT(arma::norm(s), 1e-9);
    // The multiplier is (q_trial - Sy) / (3 G) = 1082.35 / 230769.2 = 0.00469017. The plastic
    // shear is sqrt(3) times that, 0.00812361, which equals 0.01 - 144.34 / G.
    EXPECT_NEAR(p.attrScalar(EP::Multiplier), 0.00469017, 1e-8);
    EXPECT_NEAR(p.attr(EP::PlasticStrain)(3), 0.00812361, 1e-8);
    EXPECT_EQ(p.scalar(P::newState), 1.0);
    // Without hardening the radial return is linear in the multiplier, so one pass lands on the
    // surface and neither substeps nor a line search come in.
    EXPECT_EQ(p.scalar(P::iteration), 1.0);
    EXPECT_EQ(p.scalar(P::substep), 0.0);
    EXPECT_EQ(p.scalar(P::linesearch), 0.0);
    EXPECT_NEAR(p.scalar(P::newYSR), 1.0, 1e-12);
    // K 1 1^T + 2 G beta (I_dev - n n^T), beta = Sy / q_trial.
    const double qTrial = std::sqrt(3.0) * G * 0.01;
    EXPECT_NEAR(qTrial, 1332.35, 0.01);
    // beta = 250 / 1332.35 = 0.18764, so D(0, 0) = K + 4 G beta / 3 and D(0, 1) = K - 2 G beta /
    // 3. D(3, 3) vanishes because the load runs along component 3 and the stress there cannot grow
    // further; the other shears keep G beta.
    EXPECT_NEAR(D(0, 0), 185911.68, 0.01);
    EXPECT_NEAR(D(0, 1), 157044.16, 0.01);
    EXPECT_NEAR(D(3, 3), 0.0, 1e-6);
    EXPECT_NEAR(D(4, 4), G * Sy / qTrial, 1e-6);
    EXPECT_NEAR(D(4, 4), 14433.76, 0.01);
    EXPECT_NEAR(D(5, 5), D(4, 4), 1e-9);
}

// The combined strain (0.002, 0, 0, 0.004): its closed-form return by both
// algorithms; the stress stays De (eps - ep).
TEST(SolidFemPhysicsElastoplastic, CombinedLoadingMatchesTheRadialReturnInBothAlgorithms)
{
    const arma::vec strain{0.002, 0, 0, 0.004, 0, 0};
    // The trial has mean stress K * 0.002 = 333.33, deviatoric xx 205.13 and shear 307.69, so q =
    // 615.38 and beta = 250 / 615.38 = 0.40625. Scaling the deviator gives 333.33 + 83.33 =
    // 416.67, 333.33 - 41.67 = 291.67 and a shear of 125.
    const arma::vec stress{416.667, 291.667, 291.667, 125, 0, 0};
    // What the elastic strain leaves over: the shear is 0.004 - 125 / G = 0.002375. The lateral
    // parts are minus half of the axial one, as plastic flow keeps the volume. The multiplier is
    // (615.38 - 250) / (3 G) = 0.00158333.
    const arma::vec plastic{7.9167e-4, -3.9583e-4, -3.9583e-4, 2.375e-3, 0, 0};
    for (const char* algorithm : {"1", "2"}) {
        Point p;
        ASSERT_TRUE(p.load("testVonMises", vonMises({{"returnAlgorithm", algorithm}}))) << p.model.log();
        arma::mat D;
        ASSERT_TRUE(p.call(strain, D)) << algorithm;
        const arma::vec s = p.get(P::newStress), ep = p.attr(EP::PlasticStrain);
        EXPECT_LT(arma::abs(s - stress).max(), 1e-3) << algorithm << s.t();
        EXPECT_LT(arma::abs(ep - plastic).max(), 1e-8) << algorithm << ep.t();
        EXPECT_NEAR(p.attrScalar(EP::Multiplier), 0.00158333, 1e-8) << algorithm;
        EXPECT_LT(arma::norm(s - p.De() * (strain - ep)), 1e-8) << algorithm;
        EXPECT_EQ(p.scalar(P::newState), 1.0);
    }
}

TEST(SolidFemPhysicsElastoplastic, ImplicitElasticStepsAndTheLockedState)
{
    Point p;
    ASSERT_TRUE(p.load("testVonMises", vonMises())) << p.model.log();
    arma::mat D;
    // The sum s0 + De eps + r has q of about 36, far below Sy, so the step stays elastic. The
    // nonzero old values serve to show which outputs are carried over and which are reset.
    const arma::vec s0{10, 20, 30, 5, 0, 0}, r{1, 1, 1, 0, 0, 0}, eps{1e-4, 0, 0, 2e-4, 0, 0};
    p.set(P::oldStress, s0);
    p.set(P::residualStress, r);
    p.setAttr(EP::OldPlasticStrain, arma::vec{1e-3, 0, 0, 0, 0, 0});
    p.setAttrScalar(EP::OldHardening, 7.0);
    p.setAttrScalar(EP::Multiplier, 0.5);
    // An elastic step keeps the old state 0 as 0 and 2 as 2, and the update is the same for both.
    for (double oldState : {0.0, 2.0}) {
        p.setScalar(P::oldState, oldState);
        ASSERT_TRUE(p.call(eps, D));
        EXPECT_LT(arma::norm(D - p.De()), 1e-6);
        // The stress goes on from the old stress by the increment plus the residual stress. The
        // old plastic strain of 1e-3 takes no part, since s0 already contains its effect.
        const arma::vec s = s0 + p.De() * eps + r;
        EXPECT_LT(arma::norm(p.get(P::newStress) - s), 1e-9);
        EXPECT_EQ(p.scalar(P::newState), oldState == 0.0 ? 0.0 : 2.0);
        // The implicit return clears the multiplier of an elastic step, while hardening and
        // plastic strain are copied from their old values. The semi-implicit return leaves the
        // multiplier alone, as the probe test checks.
        EXPECT_EQ(p.attrScalar(EP::Multiplier), 0.0);
        EXPECT_EQ(p.attrScalar(EP::Hardening), 7.0);
        EXPECT_EQ(p.attr(EP::PlasticStrain)(0), 1e-3);
        EXPECT_NEAR(p.scalar(P::newYSR), TestVonMises::q(s, 63) / Sy, 1e-12);
    }
    // A locked point: zero stress and tangent whatever the increment.
    p.setScalar(P::oldState, 3.0);
    ASSERT_TRUE(p.call(shear(0.05), D));
    EXPECT_EQ(arma::norm(D), 0.0);
    EXPECT_EQ(arma::norm(p.get(P::newStress)), 0.0);
    EXPECT_EQ(p.scalar(P::newState), 3.0);
    EXPECT_EQ(p.scalar(P::newYSR), 1.0);
}

TEST(SolidFemPhysicsElastoplastic, CountersOnlyWhenAllThreeAreBound)
{
    Point p;
    // Empty keys leave returnMappingInfo out, so the iteration accessor is null and the return has
    // to skip its counters yet reach the same stress.
    ASSERT_TRUE(p.load("testVonMises", vonMises(), "3D", "")) << p.model.log();
    EXPECT_EQ(p.mp->savedAc(P::iteration), nullptr);
    arma::mat D;
    EXPECT_TRUE(p.call(shear(0.01), D));
    EXPECT_NEAR(p.get(P::newStress)(3), 250.0 / std::sqrt(3.0), 1e-9);
}

TEST(SolidFemPhysicsElastoplastic, PlaneStressTangentKeepsTheUnitZz)
{
    Point p;
    ASSERT_TRUE(p.load("testVonMises", vonMises(), "PlaneStress")) << p.model.log();
    arma::mat D;
    ASSERT_TRUE(p.call(arma::vec{0, 0, 0, 0.01}, D));
    EXPECT_EQ(p.scalar(P::newState), 1.0);
    // In plane stress zz carries no stress, and its diagonal holds a plain 1 instead of a
    // stiffness. The comparison is exact, so the plastic correction must not touch that entry.
    EXPECT_EQ(D(2, 2), 1.0);
}

// ---- substeps ----------------------------------------------------------------

TEST(SolidFemPhysicsElastoplastic, SubstepSizeControl)
{
    using O = EP::SubstepOutcome;
    // W is the substep just tried, Z the part of the increment done and k its iteration count. A
    // plastic substep is scaled by f = sqrt(8 / k), held at 0.5 or above: k = 2 doubles it, and k
    // = 50 would give 0.4 but takes 0.5. An elastic one grows as if k were 1. A next of -1 stands
    // for whatever negative result signals giving up.
    const struct {
        double W, Z;
        int k;
        O outcome;
        double next;
    } cases[] = {
        {0.1, 0.2, 2, O::Plastic, 0.2},      // f = 2
        {0.1, 0.2, 8, O::Plastic, 0.1},      // f = 1
        {0.1, 0.2, 32, O::Plastic, 0.05},    // f = 0.5
        {0.1, 0.2, 50, O::Plastic, 0.05},
        {0.1, 0.9, 2, O::Plastic, 0.1},      // cut to the remainder
        {0.1, 0.2, 0, O::Elastic, 0.1 * std::sqrt(8.0)},
        {0.1, 0.2, 0, O::Failed, 0.05},
        {1.5e-4, 0.2, 0, O::Failed, -1},     // halved below 1e-4
        {1.5e-4, 0.2, 32, O::Plastic, -1},   // slowed below 1e-4
        // A slowed substep before a remainder of 5e-5 completes the increment.
        {0.1, 1 - 5e-5, 32, O::Plastic, 5e-5},
        {0.1, 1 - 1e-16, 32, O::Plastic, 0},
        {0.5, 1.0, 2, O::Plastic, 0},
        {0.5, 1.0, 0, O::Elastic, 0},
    };
    // The tolerance is relative to the expected size, so an expected 0 must be met exactly. A
    // remainder at rounding level, as with Z = 1 - 1e-16, therefore has to count as a finished
    // increment.
    for (const auto& c : cases) {
        const double next = EP::nextSubstepSize(c.W, c.Z, c.k, c.outcome);
        if (c.next < 0)
            EXPECT_LT(next, 0) << c.W << " " << c.Z << " " << c.k;
        else
            EXPECT_NEAR(next, c.next, 1e-9 * c.next) << c.W << " " << c.Z << " " << c.k;
    }
}

TEST(SolidFemPhysicsElastoplastic, ANonFiniteFlowGradientForcesSubsteps)
{
    {
        // Radial: the substeps reach the one-step return.
        Point p;
        // The whole step has a trial q of 1332 and half of it 666, both above the qSwitch of 600,
        // while a quarter gives 333. Because the loading is proportional, the smaller steps must
        // add up to the same stress and the same total multiplier.
        ASSERT_TRUE(p.load("testVonMises", vonMises({{"qSwitch", "600"}, {"substepping", "1"}}))) << p.model.log();
        arma::mat D;
        ASSERT_TRUE(p.call(shear(0.01), D));
        EXPECT_NEAR(p.get(P::newStress)(3), 250.0 / std::sqrt(3.0), 1e-8);
        EXPECT_NEAR(p.attrScalar(EP::Multiplier), 0.00469017, 1e-8);
        EXPECT_GT(p.scalar(P::substep), 0.0);
    }
    {
        // Without substeps the first failure fails the call, writing nothing.
        Point p;
        ASSERT_TRUE(p.load("testVonMises", vonMises({{"qSwitch", "600"}}))) << p.model.log();
        arma::mat D;
        EXPECT_FALSE(p.call(shear(0.01), D));
        EXPECT_EQ(arma::norm(p.get(P::newStress)), 0.0);
        EXPECT_EQ(p.scalar(P::iteration), 0.0);
        // The state is set even though the call failed: it already reads 1, while stress and
        // counters keep their initial zeros.
        EXPECT_EQ(p.scalar(P::newState), 1.0);
    }
    {
        // Every plastic substep fails: halving ends below 1e-4.
        Point p;
        // qSwitch = 100 lies below Sy = 250, so a stress that reaches yield is beyond the switch
        // however small the substep is. Elastic substeps done before that must not leave a partial
        // stress behind.
        ASSERT_TRUE(p.load("testVonMises", vonMises({{"qSwitch", "100"}, {"substepping", "1"}}))) << p.model.log();
        arma::mat D;
        EXPECT_FALSE(p.call(shear(0.01), D));
        EXPECT_EQ(arma::norm(p.get(P::newStress)), 0.0);
        EXPECT_EQ(p.attrScalar(EP::Multiplier), 0.0);
    }
}

// ---- tangents against finite differences -----------------------------------

TEST(SolidFemPhysicsElastoplastic, TangentsAreTheDerivativesOfTheReturn)
{
    const arma::vec combined{0.002, -0.0005, 0.0003, 0.004, -0.001, 0.0007};
    {
        Point p;
        // A stress error r shows up in the difference quotient as up to r / 1e-7. With the default
        // tolerances an error of 1e-6 would become several units of stiffness, too much for the
        // relative bound of 1e-6.
        ASSERT_TRUE(p.load("testVonMises", vonMises({{"FTol", "1e-10"}, {"STol", "1e-12"}}))) << p.model.log();
        arma::mat D;
        ASSERT_TRUE(p.call(combined, D));
        const arma::mat Dfd = p.finiteDifferences(combined, 1e-7);
        EXPECT_LT(arma::norm(D - Dfd) / arma::norm(D), 1e-6) << D << Dfd;
    }
    {
        // Chained through the substeps the switch forces.
        Point p;
        // The combined strain has a trial q of about 653, above the switch at 400, so one step is
        // not enough. The tangent then has to carry the derivative of each substep's start stress
        // as well as that of its own strain.
        ASSERT_TRUE(p.load("testVonMises", vonMises({{"qSwitch", "400"}, {"substepping", "1"}, {"FTol", "1e-10"},
                                                      {"STol", "1e-12"}})))
            << p.model.log();
        arma::mat D;
        ASSERT_TRUE(p.call(combined, D));
        EXPECT_GT(p.scalar(P::substep), 1.0);
        const arma::mat Dfd = p.finiteDifferences(combined, 1e-7);
        EXPECT_LT(arma::norm(D - Dfd) / arma::norm(D), 1e-6) << D << Dfd;
    }
    // The ellipse from an initial stress inside, three increments outside.
    const arma::vec s0{-100, -100, -100, 0, 0, 0};
    const arma::vec increments[] = {{-0.0004, -0.0004, -0.0004, 0.0002, 0, 0},
                                    {0.0003, -0.0001, 0.0002, 0.0004, 0.0001, -0.0002},
                                    {-0.0002, 0.0001, 0, 0, 0.0015, 0}};
    // The directions differ on purpose: mainly compressive, mixed with all shears, and shear
    // dominated.
    for (const arma::vec& eps : increments) {
        Point p;
        ASSERT_TRUE(p.load("testEllipse", ellipse())) << p.model.log();
        p.set(P::oldStress, s0);
        arma::mat D;
        ASSERT_TRUE(p.call(eps, D)) << eps.t();
        EXPECT_EQ(p.scalar(P::newState), 1.0);
        // Unlike the radial return, this one takes several passes, so the comparison covers a
        // tangent taken at the end of a real iteration.
        EXPECT_GT(p.scalar(P::iteration), 1.0);
        const arma::mat Dfd = p.finiteDifferences(eps, 1e-7);
        EXPECT_LT(arma::norm(D - Dfd) / arma::norm(D), 1e-6) << eps.t() << D << Dfd;
    }
}

// ---- the merit ---------------------------------------------------------------

// One trial stress from an initial stress or from an elastic history: the
// same return, whatever the line search.
TEST(SolidFemPhysicsElastoplastic, TheMeritVanishesAtTheReturnWhateverTheHistory)
{
    // Both histories apply the same increment eps to the same old stress s0. In the second the old
    // strain is the elastic strain Ce s0 instead of zero, so the total strains differ while the
    // trial stress is the same.
    const arma::vec s0{-100, -100, -100, 0, 0, 0}, eps{-0.0008, -0.0002, -0.0004, 0.0006, 0, 0};
    for (const char* code : {"0", "1", "2", "3"}) {
        arma::vec stress[2];
        double multiplier[2], iterations[2];
        for (int history = 0; history < 2; ++history) {
            Point p;
            ASSERT_TRUE(p.load("testEllipse", ellipse({{"lineSearch", code}}))) << p.model.log();
            arma::mat Ce(6, 6, arma::fill::zeros);
            OvpMechanicalUtils::elasticCompliance(Ce, E, nu, 63, false);
            const arma::vec old = history ? arma::vec(Ce * s0) : arma::vec(6, arma::fill::zeros);
            p.set(P::oldStress, s0);
            p.set(P::oldStrain, old);
            arma::mat D;
            ASSERT_TRUE(p.call(old + eps, D)) << code << " " << history;
            stress[history] = p.get(P::newStress);
            multiplier[history] = p.attrScalar(EP::Multiplier);
            iterations[history] = p.scalar(P::iteration);
            // The stress has to lie on the surface within 1e-9, the FTol that ellipse() sets.
            EXPECT_NEAR(p.m->yieldCriterion(p.e, stress[history], nullptr, 0, 63), 0.0, 1e-9);
        }
        EXPECT_LT(arma::norm(stress[0] - stress[1]), 1e-8) << code;
        EXPECT_NEAR(multiplier[0], multiplier[1], 1e-12) << code;
        // Equal pass counts show that the merit steers both runs alike. A merit built on the total
        // strain could still end at the same stress by another path.
        EXPECT_EQ(iterations[0], iterations[1]) << code;
    }
}

// ---- semi-implicit return ------------------------------------------------------

TEST(SolidFemPhysicsElastoplastic, SemiImplicitBranchesAndNonConvergence)
{
    Point p;
    ASSERT_TRUE(p.load("testProbe", vonMises({{"returnAlgorithm", "1"}, {"FTol", "1e-6"}}))) << p.model.log();
    const arma::vec eps{1e-4, 0, 0, 0, 0, 0};
    const arma::vec trial = p.De() * eps;
    arma::mat D;
    // Never below FTol: false after 20 passes, the last pass's values kept.
    TestProbe::yield = 1.0;
    EXPECT_FALSE(p.call(eps, D));
    EXPECT_EQ(p.scalar(P::newState), 1.0);
    // Each pass adds f / De(0, 0) = 1 / 269230.8 along component 0, so 20 passes leave 20 times
    // that, about 7.43e-5. The failed semi-implicit return thus stores its values, while the
    // failed implicit one does not.
    EXPECT_NEAR(p.attr(EP::PlasticStrain)(0), 20 * 1.0 / p.De()(0, 0), 1e-15);
    EXPECT_NEAR(p.attrScalar(EP::Multiplier), 20 * 1.0 / p.De()(0, 0), 1e-15);
    // Just inside: elastic whatever FTol, the multiplier left as it was.
    TestProbe::yield = -1e-12;
    p.setAttrScalar(EP::Multiplier, 0.5);
    ASSERT_TRUE(p.call(eps, D));
    EXPECT_EQ(p.scalar(P::newState), 0.0);
    EXPECT_LT(arma::norm(D - p.De()), 1e-6);
    EXPECT_EQ(p.attrScalar(EP::Multiplier), 0.5);
    // Between 0 and FTol: plastic, the stress unmoved, the continuum tangent.
    TestProbe::yield = 1e-8;
    ASSERT_TRUE(p.call(eps, D));
    EXPECT_EQ(p.scalar(P::newState), 1.0);
    EXPECT_LT(arma::norm(p.get(P::newStress) - trial), 1e-9);
    const arma::mat De = p.De();
    // De - (De n)(n De) / (n De n) for a flow direction along component 0. Its first row and
    // column vanish, so the tangent has no stiffness left in that direction.
    const arma::mat expected = De - De.col(0) * De.row(0) / De(0, 0);
    EXPECT_LT(arma::norm(D - expected), 1e-6);
    // The value is shared by the whole process, so it is put back for the tests that run after
    // this one.
    TestProbe::yield = 1.0;
}

// ---- line searches ---------------------------------------------------------------

struct Search {
    // Calls the line searches directly, without a return around them. Stress and trial are zero
    // and the step is 1 in component 0, so a trial length t puts the stress at (t, 0, 0, 0, 0, 0).
    // Ce is the identity, as no elastic law is wanted here.
    Point p;
    arma::mat Ce = arma::eye(6, 6);
    arma::vec stress = arma::vec(6, arma::fill::zeros), step = arma::vec(6, arma::fill::zeros),
              trial = arma::vec(6, arma::fill::zeros);
    // The step lengths at which the merit profile was evaluated, in order; profile() and run()
    // clear it, so it describes one search at a time.
    std::vector<double> points;

    bool load(const QByteArray& code = "1")
    {
        step(0) = 1.0;
        return p.load("testProbe", vonMises({{"lineSearch", code}}));
    }
    void profile(std::function<double(double)> f)
    {
        points.clear();
        // The stored function records its argument before it evaluates f. It captures this, so it
        // must not outlive the Search object.
        TestProbe::profile = [this, f](double t) {
            points.push_back(t);
            return f(t);
        };
    }
    // Method 0 goes through lineSearch(), which chooses by the lineSearch property; 1, 2 and the
    // rest call golden section, quadratic and cubic interpolation directly, whatever the property
    // says.
    double run(int method)
    {
        points.clear();
        const EP* m = p.m;
        switch (method) {
        case 0:
            return m->lineSearch(p.e, Ce, stress, step, trial, p.mp, &p.nat, 0, 0, 63, false);
        case 1:
            return m->goldenSectionMethod(p.e, Ce, stress, step, trial, p.mp, &p.nat, 0, 0, 63, false);
        case 2:
            return m->quadraticInterpolation(p.e, Ce, stress, step, trial, p.mp, &p.nat, 0, 0, 63, false);
        default:
            return m->cubicInterpolation(p.e, Ce, stress, step, trial, p.mp, &p.nat, 0, 0, 63, false);
        }
    }
    // Clears the static profile, which would otherwise keep a pointer to this destroyed object and
    // be called by a later test.
    ~Search() { TestProbe::profile = nullptr; }
};

TEST(SolidFemPhysicsElastoplastic, LineSearchesOnChosenProfiles)
{
    Search s;
    ASSERT_TRUE(s.load()) << s.p.model.log();
    // psi0 = 0.1, g = -0.2, psi(1) = 0.5.
    s.profile([](double t) { return (t - 0.3) * (t - 0.3) + 0.01; });
    EXPECT_NEAR(s.run(1), 0.3, 1e-6);
    // The slope is taken as -2 psi0 = -0.2, not as the profile's own -0.6. The parabola through
    // psi0 = 0.1 and psi(1) = 0.5 has its minimum at 0.2 / (2 (0.5 - 0.1 + 0.2)) = 1/6, which
    // lowers the merit enough to be taken. Golden section needs no slope and finds the true
    // minimum at 0.3.
    EXPECT_NEAR(s.run(2), 1.0 / 6.0, 1e-12);
    EXPECT_NEAR(s.run(3), 1.0 / 6.0, 1e-12);
    // Sufficient decrease at the full step: exactly 1.
    s.profile([](double t) { return 1.0 - 0.9 * t; });
    for (int method : {1, 2, 3})
        EXPECT_EQ(s.run(method), 1.0) << method;
    // A merit that falls short everywhere: every step at least a tenth of
    // the one before, none above 1.
    s.profile([](double t) { return 1.0 + 1000.0 * t * t; });
    for (int method : {2, 3}) {
        const double t = s.run(method);
        ASSERT_GE(s.points.size(), 3u);
        for (size_t i = 3; i < s.points.size(); ++i) {
            EXPECT_GE(s.points[i], 0.1 * s.points[i - 1] * (1 - 1e-12)) << method;
            EXPECT_LE(s.points[i], 1.0);
        }
        // A search that finds no sufficient decrease still returns its last tried length, which is
        // no smaller than about 1e-5, and not zero or an error.
        EXPECT_EQ(t, s.points.back());
        EXPECT_GE(t, 1e-5 * (1 - 1e-12));
    }
    // A quadratic merit of slope -2 psi0 (the cubic's A = 0): the parabola's
    // minimum -g / (2 B).
    s.profile([](double t) { return 1.0 - 2.0 * t + 50.0 * t * t; });
    EXPECT_NEAR(s.run(3), 0.02, 1e-12);
}

TEST(SolidFemPhysicsElastoplastic, LineSearchCodesOutsideTheMethodsTakeTheFullStep)
{
    for (const char* code : {"0", "9", "7"}) {
        Search s;
        ASSERT_TRUE(s.load(code)) << s.p.model.log();
        s.profile([](double t) { return (t - 0.3) * (t - 0.3) + 0.01; });
        EXPECT_EQ(s.run(0), 1.0) << code;
        // No merit evaluation at all: the step of 1 is returned without the cost of a search.
        EXPECT_TRUE(s.points.empty());
    }
    Search s;
    ASSERT_TRUE(s.load("2")) << s.p.model.log();
    s.profile([](double t) { return (t - 0.3) * (t - 0.3) + 0.01; });
    // Code 2 must reach the interpolation: 1/6 differs from both golden section's 0.3 and the full
    // step's 1.
    EXPECT_NEAR(s.run(0), 1.0 / 6.0, 1e-12);
}

// ---- options -----------------------------------------------------------------

TEST(SolidFemPhysicsElastoplastic, OptionDefaultsAndValues)
{
    Point p;
    ASSERT_TRUE(p.load("testVonMises", vonMises())) << p.model.log();
    EXPECT_EQ(p.m->returnAlgorithm(p.e, nullptr, 0), 2.0);
    EXPECT_FALSE(p.m->substepping(p.e, nullptr, 0));
    EXPECT_EQ(p.m->lineSearchStrategy(p.e, nullptr, 0), 1.0);
    EXPECT_EQ(p.m->yieldTolerance(p.e, nullptr, 0), 1e-6);
    EXPECT_EQ(p.m->stressTolerance(p.e, nullptr, 0), 1e-6);
    EXPECT_EQ(p.m->hardeningTolerance(p.e, nullptr, 0), 1e-6);
    const auto properties = p.m->materialMetaDataMap()->value("properties").value<OvpFemPhysicsCommon::ValueList>();
    // The first ten property positions belong to the base class, in this order; a model's own
    // properties, such as Sy, come behind them. Code that reaches a property by index depends on
    // this order.
    const char* ids[] = {"E", "nu", "De", "K0", "returnAlgorithm", "substepping", "lineSearch", "FTol", "STol", "HTol"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(properties.value(i).name, ids[i]);
    EXPECT_EQ(properties.value(7).unit, " ");
    const auto saved = p.m->materialMetaDataMap()->value("savedGaussAttributes").value<OvpFemPhysicsCommon::IntList>();
    EXPECT_EQ(saved, (OvpFemPhysicsCommon::IntList{1, 3}));
    EXPECT_EQ(p.m->materialMetaDataMap()->value("savedGaussAttributesPrefix").toString(), "FEM_MEC");

    // Substepping is on for values above zero: -1 counts as off, and 0.5 as on although it would
    // truncate to 0 as an integer.
    for (const auto& c : std::vector<std::pair<const char*, bool>>{{"0", false}, {"-1", false}, {"0.5", true}}) {
        Point q;
        ASSERT_TRUE(q.load("testVonMises", vonMises({{"substepping", c.first}}))) << q.model.log();
        EXPECT_EQ(q.m->substepping(q.e, nullptr, 0), c.second) << c.first;
    }
}

// Codes outside the table fail silently without writing, codes the model
// does not offer fail with a message.
TEST(SolidFemPhysicsElastoplastic, ReturnAlgorithmCodesTheModelDoesNotOffer)
{
    Point p;
    ASSERT_TRUE(p.load("testVonMises", vonMises({{"returnAlgorithm", "2"}}))) << p.model.log();
    // Writes the code straight into the loaded property. This passes by the check at load, which
    // refuses values such as 6 and 2.5, and so reaches the check inside the call itself.
    auto* code = p.m->propertyAc(EP::ReturnAlgorithm);
    const arma::vec marker(6, arma::fill::value(3.0));
    for (double value : {2.5, 6.0, 0.0, 3.0, 4.0, 5.0}) {
        ASSERT_TRUE(code->setScalarValue(p.e, value)) << value;
        // A recognisable stress of 3 in all components: had the failed call written zeros or a
        // trial stress, the marker would be gone.
        p.set(P::newStress, marker);
        arma::mat D;
        EXPECT_FALSE(p.call(shear(0.01), D)) << value;
        EXPECT_LT(arma::norm(p.get(P::newStress) - marker), 1e-12) << value;
        const QString message =
            QStringLiteral("testVonMises: Return algorithm %1 is not available for this material.").arg(value);
        // The value is part of the message, so entries logged by earlier turns of the loop cannot
        // satisfy a later one.
        EXPECT_EQ(p.model.logged(message), value == 0.0 || (value >= 3.0 && value <= 5.0)) << value << p.model.log();
    }
    // The multi-surface base offers none of the six.
    for (int value = 0; value <= 5; ++value) {
        Point q;
        ASSERT_TRUE(q.load("testMultiSurface", vonMises({{"returnAlgorithm", QByteArray::number(value)}})))
            << q.model.log();
        arma::mat D;
        EXPECT_FALSE(q.call(shear(0.01), D)) << value;
        EXPECT_TRUE(q.model.logged(QStringLiteral("testMultiSurface: Return algorithm %1 is not available for this "
                                                  "material.")
                                       .arg(value)));
        const auto properties =
            q.m->materialMetaDataMap()->value("properties").value<OvpFemPhysicsCommon::ValueList>();
        EXPECT_EQ(properties.size(), 10);
    }
}

TEST(SolidFemPhysicsElastoplastic, BadPropertiesAreRefusedAtLoad)
{
    // The expressions 0/0 and 1/0 are evaluated in the model text and give NaN and infinity. For
    // these the expected message is just its tail, as the printed form of such values varies. NaN
    // compares false with everything, so a test like "Bf < 0" alone would let it pass; the last
    // case guards that.
    const struct {
        const char* material;
        Constants constants;
        const char* message;
    } cases[] = {
        {"testVonMises", vonMises({{"returnAlgorithm", "6"}}),
         "testVonMises: Error invalid value 6 of property 'returnAlgorithm'."},
        {"testVonMises", vonMises({{"returnAlgorithm", "2.5"}}),
         "testVonMises: Error invalid value 2.5 of property 'returnAlgorithm'."},
        {"testVonMises", vonMises({{"FTol", "0"}}), "testVonMises: Error invalid value 0 of property 'FTol'."},
        {"testVonMises", vonMises({{"STol", "0/0"}}), "of property 'STol'."},
        {"testVonMises", vonMises({{"substepping", "1/0"}}), "of property 'substepping'."},
        {"testVonMises", {{"E", "200000"}, {"nu", "0.6"}, {"Sy", "250"}}, "Error Poisson's coeficient"},
        {"porousElastic", {{"E", "1e4"}, {"nu", "0.3"}}, "(ksc)"},
        {"fluid", {{"E", "1e4"}}, "(Bf)"},
        {"fluid", {{"Bf", "-1"}}, "fluid: Error fluid compressibility must not be negative."},
        {"fluid", {{"Bf", "0/0"}}, "fluid: Error fluid compressibility must not be negative."},
    };
    for (const auto& c : cases) {
        Point p;
        EXPECT_FALSE(p.load(c.material, c.constants)) << c.message;
        // When loading fails, load() returns before it touches the element or the material, so the
        // model's log is still there to be read.
        EXPECT_TRUE(p.model.logged(c.message)) << c.message << "\n" << p.model.log();
    }
}

// ---- porous elastic and fluid ------------------------------------------------------

TEST(SolidFemPhysicsPorousElastic, ThePlainElasticUpdateAndItsPorosity)
{
    Point p;
    ASSERT_TRUE(p.load("porousElastic", {{"E", "200"}, {"nu", "0.25"}, {"ksc", "0.05"}, {"K0", "{0.5, 0.6}"}}, "3D",
                       ", K0ManualDeterminat = true"))
        << p.model.log();
    EXPECT_EQ(p.material->typeIndex(), 18);
    const auto* porous = dynamic_cast<const OvpMechanicalMaterialPorousElastic*>(p.material);
    ASSERT_NE(porous, nullptr);
    EXPECT_EQ(porous->swellingCompressionCoefficient(p.e, nullptr, 0), 0.05);
    const arma::vec s0{1, 2, -10, 1, 2, 3};
    p.set(P::oldStress, s0);
    arma::mat D;
    // The increment is zero, so the stored stress has to be the old one unchanged, although K0 is
    // given in the model.
    ASSERT_TRUE(p.call(arma::vec(6, arma::fill::zeros), D));
    // No K0 scaling, unlike "elastic".
    EXPECT_LT(arma::norm(p.get(P::newStress) - s0), 1e-12);
    // E (1 - nu) / ((1 + nu)(1 - 2 nu)) = 200 * 0.75 / (1.25 * 0.5) = 240.
    EXPECT_NEAR(D(0, 0), 240.0, 1e-9);
    // "Pht" has a current and a previous state.
    ASSERT_EQ(p.material->numGaussAttrAc(), 2);
    ASSERT_TRUE(p.material->gaussAttrAc(0)->setScalarValue(p.e, 0, 0.4));
    EXPECT_EQ(p.material->gaussAttrAc(0)->info()->history(), 2);
    EXPECT_NE(p.material->gaussAttrAc(1), nullptr);

    Point incompressible;
    ASSERT_TRUE(incompressible.load("porousElastic", {{"E", "200"}, {"nu", "0.5"}, {"ksc", "0.05"}}))
        << incompressible.model.log();
    // nu = 0.5 is accepted at load, but 1 - 2 nu = 0 leaves no finite stiffness, so it is the call
    // that reports failure.
    EXPECT_FALSE(incompressible.call(arma::vec(6, arma::fill::zeros), D));
}

TEST(SolidFemPhysicsFluid, BulkStiffnessOnly)
{
    // The bulk modulus is 1 / Bf. Bf = 0, an incompressible fluid, gives the large finite value
    // 1e25 instead of a division by zero.
    const struct {
        const char* Bf;
        double K;
    } cases[] = {{"1e-6", 1e6}, {"1e-3", 1000}, {"0", 1e25}};
    for (const auto& c : cases) {
        Point p;
        ASSERT_TRUE(p.load("fluid", {{"Bf", c.Bf}}, "PlaneStrain")) << p.model.log();
        EXPECT_EQ(p.material->typeIndex(), 22);
        const arma::vec s0{1, 2, 3, 4}, r{0.5, 0.5, 0.5, 0.5};
        p.set(P::oldStress, s0);
        p.set(P::residualStress, r);
        arma::mat D;
        // Pure shear: the old and residual stress only.
        ASSERT_TRUE(p.call(arma::vec{0, 0, 0, 0.01}, D));
        arma::mat expected(4, 4, arma::fill::zeros);
        // Pressure couples the three normal components equally and a fluid has no shear stiffness,
        // so the shear row and column stay zero.
        expected.submat(0, 0, 2, 2).fill(c.K);
        // The bound scales with K, because at 1e25 rounding alone is far larger than a fixed
        // absolute tolerance.
        EXPECT_LT(arma::abs(D - expected).max(), 1e-9 * c.K) << c.Bf << D;
        EXPECT_LT(arma::norm(p.get(P::newStress) - (s0 + r)), 1e-9);
        EXPECT_EQ(p.scalar(P::newYSR), 1.0);
        // The derived pass's tangent is the same matrix.
        arma::mat T;
        p.material->tangentModulus(p.e, T, p.mp, &p.nat, p.mask, p.ps);
        EXPECT_LT(arma::abs(T - expected).max(), 1e-9 * c.K);
    }
    Point p;
    ASSERT_TRUE(p.load("fluid", {{"Bf", "1e-6"}}, "PlaneStress")) << p.model.log();
    arma::mat D;
    ASSERT_TRUE(p.call(arma::vec{1e-3, 1e-3, 0, 0}, D));
    arma::mat expected(4, 4, arma::fill::zeros);
    // With zz free of stress the fluid cannot hold a pressure, so despite the volume strain in the
    // call no bulk stiffness is left, just the unit placeholder for zz.
    expected(2, 2) = 1.0;
    EXPECT_LT(arma::norm(D - expected), 1e-12) << D;
}

// ---- solved models -----------------------------------------------------------

// A unit hex8 of von Mises under oedometric compression: no lateral
// displacement, the base held, the top pressed by P in load steps of a
// quarter. Past yield q stays Sy and the hydrostatic part grows with K:
//   sigma_zz = K eps_zz - 2 Sy / 3, sigma_xx = K eps_zz + Sy / 3.
const double kPressure = 1000.0;

// Takes the load as a positive pressure and returns a negative strain. M is the confined modulus,
// 269230.8, and yield starts at q = 2 G |eps| = Sy, which is a load of 437.5. Both branches give
// -0.001625 there. A load of 1000 gives (-1000 + 166.67) / 166666.67 = -0.005.
double oedometricStrain(double load)
{
    const double M = K + 4.0 * G / 3.0, yield = M * Sy / (2.0 * G);
    return load <= yield ? -load / M : (-load + 2.0 * Sy / 3.0) / K;
}

QByteArray oedometerModel(const QByteArray& options)
{
    Fixture f;
    f.dim = 3;
    f.cellType = "hex8";
    f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
    f.physicsType = "3D";
    f.properties = "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'Sy', unit = 'kPa' }, { id = 'returnAlgorithm' }, "
                   "{ id = 'lineSearch' }";
    // The options are plain constants of the material, so properties above has to declare
    // returnAlgorithm and lineSearch as well.
    f.constants = "E = 200000, nu = 0.3, Sy = 250, " + options;
    // The top face has unit area, so a quarter of the pressure on each of its four nodes is a
    // uniform load.
    const QByteArray force = number(-kPressure / 4);
    // The default of 1e20 marks a displacement as not prescribed. Nodes 5 to 8 list just ux and
    // uy, so their uz falls back to it and the top is free to move down.
    f.extra = "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
              "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 }},"
              " nodeValues = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, 0}, {6, 0, 0},"
              " {7, 0, 0}, {8, 0, 0}} }\n"
              "BoundaryCondition{ id = 'load', type = 'node concentrated forces', mesh = 'm', properties = {"
              "{ id = 'f', unit = 'kN', dim = 3 }}, nodeValues = {{5, {0, 0, " + force + "}}, {6, {0, 0, " +
              force + "}}, {7, {0, 0, " + force + "}}, {8, {0, 0, " + force + "}}} }\n";
    f.physicsKeys = ", boundaryConditions = { 'fix', 'load' }";
    return f.text().replace("materials = 'elastic'", "materials = 'testVonMises'");
}

// Steps first .. last of the load; "save" writes a state after step 2 to
// file, "restore" reads it before step 3.
QByteArray oedometerScript(int first, int last, const char* mode, const QString& file)
{
    // The load rises by 250 a step and yield is at 437.5, so step 1 is elastic and the state saved
    // after step 2 is already plastic. The tolerance of 1e-11 is this tight because results are
    // compared to 1e-12. An empty mode neither saves nor restores, and a step that does not
    // converge raises an error, which makes run() fail.
    return "local s = fem.init('p', 'ns', { type = 'static nonlinear', incrementsStrategy = 'load control',"
           " iterationsStrategy = 'load control', newtonRaphsonMode = 'full', loadPredictorIncrement = 0.25,"
           " loadMaxIncrement = 0.25, tolerance = 1e-11 })\n"
           "local function dump(mode)\n"
           "  local d = StateDump{ mode = mode, file = '" + file.toUtf8() + "', saveAndRestore = mode == 'file' or nil }\n"
           "  d:addGroupItem(modelData:mesh('m'))\n"
           "  d:addGroupItem(s)\n"
           "  return d\n"
           "end\n"
           "if '" + QByteArray(mode) + "' == 'restore' then\n"
           "  local d = dump('restore')\n"
           "  if not (d:init() and d:load()) then error('no state restored') end\n"
           "end\n"
           "for step = " + QByteArray::number(first) + ", " + QByteArray::number(last) + " do\n"
           "  local t, converged = fem.step(s, step)\n"
           "  if not converged then error('step ' .. step .. ' did not converge') end\n"
           "  if '" + QByteArray(mode) + "' == 'save' and step == 2 then\n"
           "    local d = dump('file')\n"
           "    if not (d:init() and d:save()) then error('no state saved') end\n"
           "    d:flush()\n"
           "  end\n"
           "end\n"
           "fem.release(s)\n";
}

struct Solved {
    arma::vec top, stress, plastic;
    double hardening = 0, multiplier = 0;
};

Solved solved(Model& model)
{
    Solved out;
    // Node index 6, counted from zero, is the top corner (1, 1, 1).
    out.top = model.nodeValue("u", 6);
    const OvElement* e = element(model, 0);
    const auto* m = dynamic_cast<const OvpMechanicalMaterial*>(model.physics()->material(e));
    OvpMechanicPoint* mp = model.physics()->mechanicPoint();
    // Strain and stress are uniform in this problem, so integration point 0 speaks for the whole
    // element.
    out.stress = arma::vec(mp->savedAc(P::newStress)->valueAt(e, 0, nullptr), 6);
    out.plastic = arma::vec(m->gaussAttrAc(EP::PlasticStrain)->valueAt(e, 0, nullptr), 6);
    out.hardening = m->gaussAttrAc(EP::Hardening)->scalarValueAt(e, 0, nullptr);
    out.multiplier = m->gaussAttrAc(EP::Multiplier)->scalarValueAt(e, 0, nullptr);
    return out;
}

TEST(SolidFemPhysicsElastoplastic, NonlinearSolvesReachTheOedometricClosedForm)
{
    // Needed here because these tests load their models without Point::load(), which otherwise
    // registers the materials.
    registerModels();
    // This is -0.005, so the lateral stress is K eps + Sy / 3 = -833.33 + 83.33 = -750, and q =
    // 1000 - 750 = Sy.
    const double eps = oedometricStrain(kPressure);
    for (const char* algorithm : {"1", "2"}) {
        for (const char* search : {"0", "1", "2", "3"}) {
            Model model;
            const QByteArray options = QByteArray("returnAlgorithm = ") + algorithm + ", lineSearch = " + search;
            ASSERT_TRUE(model.load(oedometerModel(options), oedometerScript(1, 4, "", ""))) << model.log();
            ASSERT_TRUE(model.run()) << options.constData() << model.log();
            const Solved s = solved(model);
            EXPECT_NEAR(s.top(2), eps, 1e-12) << options.constData();
            EXPECT_NEAR(s.stress(2), -kPressure, 1e-6) << options.constData();
            EXPECT_NEAR(s.stress(0), K * eps + Sy / 3.0, 1e-6) << options.constData();
            EXPECT_NEAR(s.stress(1), K * eps + Sy / 3.0, 1e-6) << options.constData();
            // Plastic strain: what the elastic strain of the stress leaves.
            EXPECT_NEAR(s.plastic(2), eps - (s.stress(2) - nu * (s.stress(0) + s.stress(1))) / E, 1e-12);
        }
    }
}

// Dumped after step 2 and restored in a fresh run, the last two steps
// end where the uninterrupted run does, without initial conditions again.
TEST(SolidFemPhysicsElastoplastic, ARestoredRunGoesOnFromItsPlasticState)
{
    registerModels();
    QTemporaryDir dir;
    const QString file = dir.filePath("oedometer.dmp");
    const QByteArray model = oedometerModel("returnAlgorithm = 2, lineSearch = 1");
    Solved whole;
    {
        Model m;
        ASSERT_TRUE(m.load(model, oedometerScript(1, 4, "", ""))) << m.log();
        // Reset after loading and just before the run, so the counter covers the run alone. The
        // check that it rises here gives meaning to the zero expected of the restored run.
        TestVonMises::initialized = 0;
        ASSERT_TRUE(m.run()) << m.log();
        EXPECT_GT(TestVonMises::initialized, 0);
        whole = solved(m);
    }
    {
        // The inner scope destroys this model before the file is read, so the restored run can get
        // its state from the file alone.
        Model m;
        ASSERT_TRUE(m.load(model, oedometerScript(1, 2, "save", file))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
    }
    Model m;
    // Starts at step 3 in a new model; without the dump it would begin from an unstressed, elastic
    // point.
    ASSERT_TRUE(m.load(model, oedometerScript(3, 4, "restore", file))) << m.log();
    TestVonMises::initialized = 0;
    ASSERT_TRUE(m.run()) << m.log();
    EXPECT_EQ(TestVonMises::initialized, 0);
    const Solved restored = solved(m);
    EXPECT_LT(arma::norm(restored.top - whole.top), 1e-12);
    EXPECT_LT(arma::norm(restored.stress - whole.stress), 1e-12 * kPressure);
    EXPECT_LT(arma::norm(restored.plastic - whole.plastic), 1e-12);
    EXPECT_EQ(restored.hardening, whole.hardening);
    EXPECT_NEAR(restored.multiplier, whole.multiplier, 1e-12);
    // Ties the uninterrupted run to the closed form, as two equal runs could otherwise both be
    // wrong.
    EXPECT_NEAR(whole.top(2), oedometricStrain(kPressure), 1e-12);
}

}  // namespace
