// The joint materials at one point of a loaded interface element, against
// closed forms of their laws and central differences of their tractions,
// their load checks, and solved joints. Its own program: the real joint
// names create the real materials here.

#include "OvpTestMaterials.h"

#include "materials/OvpCohesiveExponentialSoftening.h"
#include "materials/OvpElasticInterface.h"
#include "materials/OvpInterfaceMohrCoulomb.h"
#include "materials/OvpMaterialFiberStrainHardening.h"
#include "materials/OvpMaterialCohesivePotentialSoftening.h"
#include "materials/OvpMechanicalUtils.h"
#include "mechanics/OvpMechanicalInterface.h"
#include "mechanics/OvpMechanicalReinforcedInterface.h"
#include "shape/OvShape.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using namespace solidtest;
using P = OvpMechanicPoint;

typedef std::vector<std::pair<QByteArray, QByteArray>> Constants;

// The unit each joint property is declared with.
QByteArray unitOf(const QByteArray& id)
{
    if (id == "E")
        return ", unit = 'kPa'";
    if (id == "Kn" || id == "Ks" || id == "Kt" || id == "Kfs")
        return ", unit = 'kPa/m'";
    if (id == "Gap" || id == "ed" || id == "h")
        return ", unit = 'm'";
    if (id == "Sn" || id == "Ts" || id == "Tt" || id == "Cf" || id == "Tcut" || id == "Sy0")
        return ", unit = 'kPa'";
    if (id == "Phif" || id == "Psif")
        return ", unit = 'rad'";
    if (id == "Gn" || id == "Gs")
        return ", unit = 'kN/m'";
    return "";
}

// A horizontal joint 1 m long (int2dl4) or a unit square one (int3dl8).
Fixture jointFixture(const Constants& constants, int dim)
{
    Fixture f;
    f.dim = dim;
    if (dim == 2) {
        f.cellType = "int2dl4";
        f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}};
        f.cells = {{0, 1, 2, 3}};
    } else {
        f.cellType = "int3dl8";
        f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
    }
    f.physicsType = "Interface";
    f.properties = "";
    f.constants = "";
    Constants all = constants;
    if (dim == 2)
        all.push_back({"h", "1"});
    for (const auto& c : all) {
        f.properties += "{ id = '" + c.first + "'" + unitOf(c.first) + " }, ";
        f.constants += c.first + " = " + c.second + ", ";
    }
    return f;
}

QByteArray modelText(const char* name, const Fixture& f)
{
    return f.text().replace("materials = 'elastic'", "materials = '" + QByteArray(name) + "'");
}

// Point 0 of the joint, its material called directly with local vectors.
struct Joint {
    Model model;
    const OvpInterfaceMaterial* material = nullptr;
    const OvElement* e = nullptr;
    OvpMechanicPoint* mp = nullptr;
    arma::vec nat;
    unsigned int mask = 15;
    int n = 4, m = 2;

    bool load(const char* name, const Constants& constants, int dim = 2)
    {
        if (!model.load(modelText(name, jointFixture(constants, dim))))
            return false;
        e = element(model, 0);
        mp = model.mechanical()->mechanicPoint();
        mp->ip = 0;
        material = dynamic_cast<const OvpInterfaceMaterial*>(model.mechanical()->material(e));
        mask = model.mechanical()->stress_state();
        n = OvpMechanicalUtils::componentCount(mask);
        m = n / 2;
        nat.zeros(e->shape()->numNaturalCoord());
        return material != nullptr;
    }
    template <class M>
    const M* as() const
    {
        return dynamic_cast<const M*>(material);
    }
    arma::vec full(const arma::vec& local) const
    {
        arma::vec f(n, arma::fill::zeros), l = local;
        material->splitJoinTensorToInterface(e, f, l, false);
        return f;
    }
    void set(int code, const arma::vec& local) { ASSERT_TRUE(mp->savedAc(code)->setValue(e, 0, full(local).memptr())); }
    arma::vec get(int code) const
    {
        arma::vec f(mp->savedAc(code)->valueAt(e, 0, nullptr), n), l(m);
        material->splitJoinTensorToInterface(e, f, l, true);
        return l;
    }
    double scalar(int code) const { return mp->savedAc(code)->scalarValueAt(e, 0, nullptr); }
    void setScalar(int code, double v) { ASSERT_TRUE(mp->savedAc(code)->setScalarValue(e, 0, v)); }
    arma::vec attr(int i, int size) const { return arma::vec(material->gaussAttrAc(i)->valueAt(e, 0, nullptr), size); }
    double attrScalar(int i) const { return material->gaussAttrAc(i)->scalarValueAt(e, 0, nullptr); }
    void setAttr(int i, const arma::vec& v) { ASSERT_TRUE(material->gaussAttrAc(i)->setValue(e, 0, v.memptr())); }
    bool init() { return material->setInitialConditions(e, mp, &nat, mask); }
    // The current values become the converged ones: the jump, the traction
    // and the given pairs (current, previous) of Gauss attributes.
    void commit(const std::vector<std::pair<int, int>>& history)
    {
        set(P::oldStrain, get(P::newStrain));
        set(P::oldStress, get(P::newStress));
        for (const auto& h : history)
            ASSERT_TRUE(material->gaussAttrAc(h.second)->setValue(e, 0, material->gaussAttrAc(h.first)->valueAt(e, 0, nullptr)));
    }
    // The traction at a new jump; D the tangent.
    arma::vec call(const arma::vec& jump, arma::mat& D)
    {
        set(P::newStrain, jump);
        D.zeros(m, m);
        EXPECT_TRUE(material->mechanicalConstitutiveModel(e, D, mp, &nat, mask));
        return get(P::newStress);
    }
    arma::vec call(const arma::vec& jump)
    {
        arma::mat D;
        return call(jump, D);
    }
    // Central differences of the traction over the jump.
    arma::mat finiteDifferences(const arma::vec& jump, double h)
    {
        arma::mat Dfd(m, m);
        for (int j = 0; j < m; ++j) {
            arma::vec plus = jump, minus = jump;
            plus(j) += h;
            minus(j) -= h;
            Dfd.col(j) = (call(plus) - call(minus)) / (2 * h);
        }
        return Dfd;
    }
};

// base with the entries of extra, replacing those of the same name.
Constants with(Constants base, const Constants& extra)
{
    for (const auto& x : extra) {
        auto it = std::find_if(base.begin(), base.end(), [&](const auto& b) { return b.first == x.first; });
        if (it != base.end())
            it->second = x.second;
        else
            base.push_back(x);
    }
    return base;
}

// ---- the base ---------------------------------------------------------------

TEST(SolidFemPhysicsInterfaceBase, MacaulayEffectiveJumpSplitAndJoin)
{
    const OvLogCategory logger(QStringLiteral("test.interface"));
    const LinearJoint j(0, QStringLiteral("testLinearJoint"), logger);
    EXPECT_EQ(j.getMacaulayValue(nullptr, -0.3), 0.0);
    EXPECT_EQ(j.getMacaulayValue(nullptr, 0.0), 0.0);
    EXPECT_EQ(j.getMacaulayValue(nullptr, 0.25), 0.25);
    const struct {
        arma::vec delta;
        double expected;
    } jumps[] = {{{3, -4}, 3}, {{3, 4}, 5}, {{1, 2, 2}, 3}, {{1, 2, -2}, std::sqrt(5.0)}, {{7}, 0}, {{1, 2, 3, 4}, 0}};
    for (const auto& c : jumps)
        EXPECT_NEAR(j.getEffectiveDisplacement(nullptr, c.delta), c.expected, 1e-12 * std::abs(c.expected))
            << c.delta.t();

    arma::vec full{1, 2, 3, 4}, local(2);
    ASSERT_TRUE(j.splitJoinTensorToInterface(nullptr, full, local, true));
    EXPECT_EQ(arma::norm(local - arma::vec{4, 2}), 0.0);
    local = {7, 8};
    ASSERT_TRUE(j.splitJoinTensorToInterface(nullptr, full, local, false));
    EXPECT_EQ(arma::norm(full - arma::vec{0, 8, 0, 7}), 0.0);
    arma::vec full3{1, 2, 3, 4, 5, 6}, local3(3);
    ASSERT_TRUE(j.splitJoinTensorToInterface(nullptr, full3, local3, true));
    EXPECT_EQ(arma::norm(local3 - arma::vec{5, 6, 3}), 0.0);
    local3 = {7, 8, 9};
    ASSERT_TRUE(j.splitJoinTensorToInterface(nullptr, full3, local3, false));
    EXPECT_EQ(arma::norm(full3 - arma::vec{0, 0, 9, 0, 7, 8}), 0.0);
    for (int length : {3, 5}) {
        arma::vec f = arma::regspace(1, length), l{-1, -2};
        const arma::vec f0 = f, l0 = l;
        EXPECT_FALSE(j.splitJoinTensorToInterface(nullptr, f, l, true));
        EXPECT_FALSE(j.splitJoinTensorToInterface(nullptr, f, l, false));
        EXPECT_EQ(arma::norm(f - f0) + arma::norm(l - l0), 0.0);
    }
    // The base leaves the point alone.
    OvpMechanicPoint mp;
    EXPECT_TRUE(j.OvpInterfaceMaterial::setInitialConditions(nullptr, &mp, nullptr, 15));
}

// ---- elastic interface ------------------------------------------------------

Constants elastic(const Constants& extra = {}) { return with({{"Kn", "1000"}, {"Ks", "100"}}, extra); }

TEST(SolidFemPhysicsElasticInterface, ClosureCodesAndThePenaltyOverTheIncrement)
{
    // Absent, 0, 3, 0.7, -0.5: linear; 1.9: the penalty while closed.
    const struct {
        const char* closure;
        double normalTangent;
    } cases[] = {{nullptr, 1000}, {"0", 1000}, {"3", 1000}, {"0.7", 1000}, {"-0.5", 1000}, {"1.9", 1e6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closure ? c.closure : "absent");
        Joint j;
        ASSERT_TRUE(j.load("elasticInterface", c.closure ? elastic({{"Closure", c.closure}}) : elastic()))
            << j.model.log();
        arma::mat D;
        const arma::vec t = j.call({0.01, -0.002}, D);
        EXPECT_NEAR(D(0, 0), 100, 1e-10);
        EXPECT_NEAR(D(1, 1), c.normalTangent, 1e-12 * std::abs(c.normalTangent));
        EXPECT_NEAR(D(0, 1) + D(1, 0), 0, 1e-10);
        EXPECT_NEAR(t(0), 1.0, 1e-12);
        EXPECT_NEAR(t(1), -0.002 * c.normalTangent, 1e-9);
    }
    // From 1e4 kPa at 0.01 m open to -1e-6 m closed: Kn up to contact,
    // 1000 Kn past it, not 1000 Kn over the whole increment.
    Joint j;
    ASSERT_TRUE(j.load("elasticInterface", {{"Kn", "1e6"}, {"Ks", "100"}, {"Closure", "1"}})) << j.model.log();
    j.set(P::oldStrain, {0, 0.01});
    j.set(P::oldStress, {0, 1e4});
    arma::mat D;
    EXPECT_NEAR(j.call({0, -1e-6}, D)(1), -1000, 1e-6);
    EXPECT_NEAR(D(1, 1), 1e9, 0.001);
    EXPECT_NEAR(j.call({0, 0}, D)(1), 0, 1e-6);
    EXPECT_NEAR(D(1, 1), 1e6, 1e-06);
}

TEST(SolidFemPhysicsElasticInterface, BartonBandisClosure)
{
    Joint j;
    ASSERT_TRUE(j.load("elasticInterface", elastic({{"Gap", "0.001"}, {"Closure", "2"}}))) << j.model.log();
    // Vm from the initial normal stress: the larger root of
    // Vm^2 - Gap Vm + Gap s / Kn = 0.
    const struct {
        double s, vm;
    } roots[] = {{0, 0.001}, {-100, 0.0105125}, {0.2, 0.001}, {1e3, 0.001}};
    for (const auto& r : roots) {
        j.set(P::oldStress, {0, r.s});
        ASSERT_TRUE(j.init());
        EXPECT_NEAR(j.attrScalar(OvpElasticInterface::MaximumClosure), r.vm, 1e-7) << r.s;
    }
    j.set(P::oldStress, {0, 0});
    ASSERT_TRUE(j.init());
    // Vm = Gap = 0.001, Kn = 1000: twice the linear increment at half the gap.
    arma::mat D;
    EXPECT_NEAR(j.call({0, -0.0005}, D)(1), -1.0, 1e-12);
    EXPECT_NEAR(D(1, 1), 4000, 1e-9);
    EXPECT_EQ(D(0, 0), 100);
    // Past 99 % of the maximum closure the tangent stays 1e4 Kn.
    EXPECT_NEAR(j.call({0, -0.0011}, D)(1), -1199, 1e-9);
    EXPECT_NEAR(D(1, 1), 1e7, 1e-6);
    // Open: linear.
    EXPECT_NEAR(j.call({0.01, 0.002}, D)(1), 2.0, 1e-12);
    EXPECT_EQ(D(1, 1), 1000);
    // The traction is the integral of the tangent in every branch and
    // across them: its differences are the tangent.
    for (double w0 : {0.002, 0.0, -0.0005, -0.00099, -0.0012})
        for (double w : {0.001, -0.0003, -0.0008, -0.002}) {
            j.set(P::oldStrain, {0, w0});
            j.set(P::oldStress, {0, 3.0});
            const double h = 1e-9;
            const double fd = (j.call({0, w + h})(1) - j.call({0, w - h})(1)) / (2 * h);
            j.call({0, w}, D);
            EXPECT_NEAR(fd, D(1, 1), 1e-5 * D(1, 1)) << w0 << " " << w;
            // Back to the start: the increments add up to nothing.
            const double tw = j.call({0, w})(1);
            j.set(P::oldStrain, {0, w});
            j.set(P::oldStress, {0, tw});
            EXPECT_NEAR(j.call({0, w0})(1), 3.0, 1e-9 * std::max(1.0, std::abs(D(1, 1)) * 1e-3));
        }
}

TEST(SolidFemPhysicsElasticInterface, ThreeDimensionsUseKt)
{
    Joint j;
    ASSERT_TRUE(j.load("elasticInterface", elastic({{"Kt", "50"}}), 3)) << j.model.log();
    arma::mat D;
    const arma::vec t = j.call({0.1, 0.2, 0.003}, D);
    EXPECT_LT(arma::norm(t - arma::vec{10, 10, 3}), 1e-12);
    EXPECT_LT(arma::norm(D - arma::diagmat(arma::vec{100, 50, 1000})), 1e-12);
}

TEST(SolidFemPhysicsElasticInterface, LoadChecks)
{
    const struct {
        Constants constants;
        int dim;
        const char* message;
    } cases[] = {
        {{{"Ks", "100"}}, 2, "Kn"},
        {elastic({{"Kn", "0"}}), 2, "elasticInterface: Error invalid value 0 of property 'Kn'."},
        {{{"Kn", "1000"}, {"Ks", "0/0"}}, 2, "property 'Ks'."},
        {elastic({{"Gap", "-1"}}), 2, "elasticInterface: Error invalid value -1 of property 'Gap'."},
        {elastic({{"Closure", "2"}}), 2, "elasticInterface: Barton-Bandis closure needs a positive initial gap."},
        {elastic(), 3, "Kt"},
        {elastic({{"Kt", "-5"}}), 3, "elasticInterface: Error invalid value -5 of property 'Kt'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Joint j;
        EXPECT_FALSE(j.load("elasticInterface", c.constants, c.dim) && j.model.run());
        EXPECT_TRUE(j.model.logged(c.message)) << j.model.log();
    }
}

// ---- cohesive softening -----------------------------------------------------

using CL = OvpCohesiveLinearSoftening;
const std::vector<std::pair<int, int>> kCohesiveHistory = {{CL::Damage, CL::OldDamage}, {CL::Internal, CL::OldInternal}};

// Kn = Ks = 1e6, Sn = Ts = 1000, "ed" 0.009: delta0 = 0.001, deltaF = 0.01.
Constants cohesive(const Constants& extra = {})
{
    return with({{"Kn", "1e6"}, {"Ks", "1e6"}, {"Kt", "1e6"}, {"Sn", "1000"}, {"Ts", "1000"}, {"Tt", "1000"},
                 {"ed", "0.009"}},
                extra);
}

// The area under the traction of a monotonic opening (component 1) or
// slip (0) up to to, every step converged.
double fractureEnergy(Joint& j, int component, int steps, double to = 0.011,
                      const std::vector<std::pair<int, int>>& history = kCohesiveHistory)
{
    double area = 0.0, w0 = 0.0, t0 = 0.0;
    for (int k = 1; k <= steps; ++k) {
        arma::vec jump(j.m, arma::fill::zeros);
        jump(component) = to * k / steps;
        const double t = j.call(jump)(component);
        area += 0.5 * (t + t0) * (jump(component) - w0);
        w0 = jump(component);
        t0 = t;
        j.commit(history);
    }
    return area;
}

TEST(SolidFemPhysicsCohesive, FractureEnergyIsTheAreaUnderTheLaw)
{
    const double linear = 0.5 * 1000 * 0.01;
    const double exponential = 2.238947105843262;  // 1/2 Sn d0 + Sn (dF - d0) (1/a - e^-a / (1 - e^-a)), a = 5
    const struct {
        const char* name;
        Constants extra;
        int component;
        double area;
    } cases[] = {{"cohesiveLinearSoftening", {}, 1, linear},
                 {"cohesiveLinearSoftening", {}, 0, linear},
                 {"cohesiveExponentialSoftening", {{"alpha", "5"}}, 1, exponential},
                 {"cohesiveExponentialSoftening", {{"alpha", "5"}}, 0, exponential},
                 {"cohesiveExponentialSoftening", {{"alpha", "0"}}, 1, linear}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.component));
        Joint j;
        ASSERT_TRUE(j.load(c.name, cohesive(c.extra))) << j.model.log();
        EXPECT_NEAR(fractureEnergy(j, c.component, 2200), c.area, 2e-6 * c.area);
        EXPECT_EQ(j.scalar(P::newState), CL::Separated);
        EXPECT_EQ(j.attrScalar(CL::Damage), 1.0);
    }
}

TEST(SolidFemPhysicsCohesive, InitiationDamageUnloadingAndSeparation)
{
    Joint j;
    ASSERT_TRUE(j.load("cohesiveLinearSoftening",
                       {{"Kn", "1e5"}, {"Ks", "1e5"}, {"Sn", "1000"}, {"Ts", "1000"}, {"ed", "0.09"}}))
        << j.model.log();
    // Below the strength: elastic, the criterion's largest value kept.
    arma::mat D;
    j.call({0, 0.008}, D);
    EXPECT_EQ(j.scalar(P::newState), CL::Undamaged);
    EXPECT_NEAR(j.attr(CL::Internal, 2)(0), 0.64, 1e-12);
    j.setAttr(CL::OldInternal, {0.9, 0});
    j.call({0, 0.008}, D);
    EXPECT_NEAR(j.attr(CL::Internal, 2)(0), 0.9, 1e-12);
    EXPECT_LT(arma::norm(D - arma::diagmat(arma::vec{1e5, 1e5})), 1e-9);
    // F = 1.44 at 0.012: delta0 = 0.01, deltaF = 0.1.
    j.setAttr(CL::OldInternal, {0, 0});
    const arma::vec t = j.call({0, 0.012}, D);
    const double damage = 0.1 * 0.002 / (0.012 * 0.09);
    EXPECT_NEAR(damage, 0.185185, 1e-6);
    EXPECT_NEAR(j.attrScalar(CL::Damage), damage, 1e-12);
    EXPECT_NEAR(j.attr(CL::Internal, 2)(1), 0.01, 1e-15);
    EXPECT_NEAR(t(1), (1 - damage) * 1e5 * 0.012, 1e-9);
    EXPECT_EQ(j.scalar(P::newState), CL::Softening);
    // Unloading after damage 0.5: half the elastic traction and stiffness.
    j.setAttr(CL::OldInternal, {1, 0.01});
    j.setScalar(P::oldState, 4);
    ASSERT_TRUE(j.material->gaussAttrAc(CL::OldDamage)->setScalarValue(j.e, 0, 0.5));
    const arma::vec half = j.call({0.001, 0.005}, D);
    EXPECT_EQ(j.scalar(P::newState), CL::Secant);
    EXPECT_LT(arma::norm(half - arma::vec{50, 250}), 1e-9);
    EXPECT_LT(arma::norm(D - arma::diagmat(arma::vec{5e4, 5e4})), 1e-9);
    // Just short of deltaF the damage counts as complete; from then on the
    // point is separated: nothing while open, the normal stiffness closed.
    ASSERT_TRUE(j.material->gaussAttrAc(CL::OldDamage)->setScalarValue(j.e, 0, 0.2));
    j.call({0, 0.1 - 1e-7}, D);
    EXPECT_EQ(j.attrScalar(CL::Damage), 1.0);
    j.commit(kCohesiveHistory);
    EXPECT_LT(arma::norm(j.call({0.01, 0.02}, D)), 1e-15);
    EXPECT_EQ(arma::abs(D).max(), 0.0);
    EXPECT_EQ(j.scalar(P::newState), CL::Separated);
    // Closed, the separated faces still slide freely.
    const arma::vec closed = j.call({0.01, -0.001}, D);
    EXPECT_LT(arma::norm(closed - arma::vec{0, -100}), 1e-9);
    EXPECT_LT(arma::norm(D - arma::diagmat(arma::vec{0, 1e5})), 1e-9);
}

TEST(SolidFemPhysicsCohesive, InitialApertureAndTheClosedPenalty)
{
    // sigma_n0 = -500, Kn = 1e5: "Afo" = -0.005 carries -500 at zero jump,
    // whatever the penalty; the penalty acts on closure beyond it only.
    for (double p : {1.0, 1e6}) {
        SCOPED_TRACE(p);
        Joint j;
        ASSERT_TRUE(j.load("cohesiveLinearSoftening", {{"Kn", "1e5"}, {"Ks", "1e5"}, {"Sn", "1000"}, {"Ts", "1000"},
                                                       {"ed", "0.09"}, {"Closure", p == 1.0 ? "0" : "1"}}))
            << j.model.log();
        j.set(P::oldStress, {0, -500});
        ASSERT_TRUE(j.init());
        EXPECT_NEAR(j.attrScalar(CL::ApertureShift), -0.005, 1e-15);
        arma::mat D;
        EXPECT_NEAR(j.call({0, 0}, D)(1), -500, 1e-9);
        EXPECT_EQ(j.scalar(P::newState), CL::Undamaged);
        // Fully damaged and closed.
        ASSERT_TRUE(j.material->gaussAttrAc(CL::OldDamage)->setScalarValue(j.e, 0, 1.0));
        EXPECT_NEAR(j.call({0, 0}, D)(1), -500, 1e-9);
        EXPECT_EQ(D(1, 1), 1e5);
        EXPECT_NEAR(j.call({0, -1e-6}, D)(1), -500.1 - (p - 1) * 0.1, 1e-6 * p);
        EXPECT_EQ(D(1, 1), p * 1e5);
    }
}

TEST(SolidFemPhysicsCohesive, SmallAlphaIsTheLinearLaw)
{
    Joint linear, exponential;
    ASSERT_TRUE(linear.load("cohesiveLinearSoftening", cohesive())) << linear.model.log();
    ASSERT_TRUE(exponential.load("cohesiveExponentialSoftening", cohesive({{"alpha", "1e-8"}})))
        << exponential.model.log();
    for (double w : {0.002, 0.005, 0.0099}) {
        EXPECT_NEAR(exponential.call({0, w})(1), linear.call({0, w})(1), 1e-6 * 1000) << w;
        EXPECT_NEAR(exponential.attrScalar(CL::Damage), linear.attrScalar(CL::Damage), 1e-6) << w;
    }
}

TEST(SolidFemPhysicsCohesive, TangentsAreTheDerivativesOfTheTraction)
{
    const struct {
        const char* name;
        int dim;
        arma::vec jump;
        double oldDamage;
    } cases[] = {
        // Loading on from a stored delta0, open, mixed mode.
        {"cohesiveLinearSoftening", 2, {0.003, 0.004}, 0.2},
        {"cohesiveExponentialSoftening", 2, {-0.002, 0.003}, 0.2},
        {"cohesiveLinearSoftening", 3, {0.002, -0.003, 0.004}, 0.2},
        {"cohesiveExponentialSoftening", 3, {0.002, 0.001, 0.003}, 0.2},
        // Loading while closed: the normal row has no slip terms.
        {"cohesiveLinearSoftening", 3, {0.003, 0.004, -0.001}, 0.2},
        {"cohesiveLinearSoftening", 2, {0.004, -0.001}, 0.2},
        // Unloading below the damage reached.
        {"cohesiveLinearSoftening", 2, {0.001, 0.001}, 0.6},
        {"cohesiveExponentialSoftening", 3, {0.001, 0.0005, 0.001}, 0.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.dim));
        Joint j;
        ASSERT_TRUE(j.load(c.name, cohesive({{"alpha", "5"}}), c.dim)) << j.model.log();
        ASSERT_TRUE(j.material->gaussAttrAc(CL::OldDamage)->setScalarValue(j.e, 0, c.oldDamage));
        j.setAttr(CL::OldInternal, arma::join_cols(arma::vec{1, 0.001}, arma::vec(c.dim - 2, arma::fill::zeros)));
        arma::mat D;
        j.call(c.jump, D);
        const int state = int(j.scalar(P::newState));
        EXPECT_EQ(state, c.oldDamage > 0.5 ? CL::Secant : CL::Softening);
        const arma::mat Dfd = j.finiteDifferences(c.jump, 1e-8);
        EXPECT_LT(arma::abs(D - Dfd).max(), 1e-5 * arma::abs(D).max()) << D << Dfd;
    }
}

TEST(SolidFemPhysicsCohesive, LoadChecks)
{
    const struct {
        const char* name;
        Constants constants;
        const char* message;
    } cases[] = {
        {"cohesiveLinearSoftening", {{"Kn", "1e6"}, {"Ks", "1e6"}, {"Ts", "1000"}, {"ed", "0.009"}}, "Sn"},
        {"cohesiveLinearSoftening", cohesive({{"ed", "0"}}),
         "cohesiveLinearSoftening: Error invalid value 0 of property 'ed'."},
        {"cohesiveLinearSoftening", cohesive({{"Sn", "-1"}}),
         "cohesiveLinearSoftening: Error invalid value -1 of property 'Sn'."},
        {"cohesiveExponentialSoftening", cohesive({{"alpha", "1/0"}}), "property 'alpha'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Joint j;
        EXPECT_FALSE(j.load(c.name, c.constants) && j.model.run());
        EXPECT_TRUE(j.model.logged(c.message)) << j.model.log();
    }
}

// ---- potential-based cohesive law --------------------------------------------

using PPR = OvpMaterialCohesivePotentialSoftening;
const std::vector<std::pair<int, int>> kPotentialHistory = {{PPR::MaximumSeparation, PPR::OldMaximumSeparation}};
// The final separations of the constants below, by hand.
const double kDn = 2.29355e-4, kDt = 3.05807e-4;

Constants potential(const Constants& extra = {})
{
    return with({{"Gn", "0.1"}, {"Gs", "0.2"}, {"Sn", "1000"}, {"Ts", "1500"}, {"alpha", "3"}, {"beta", "3"},
                 {"Ln", "0.1"}, {"Ls", "0.1"}},
                extra);
}

TEST(SolidFemPhysicsPotentialCohesive, EnergiesPeaksAndTheInitialStiffness)
{
    // Mode I and II areas are Gn and Gs whichever energy is larger.
    const struct {
        const char* Gn;
        const char* Gs;
        int component;
        double area;
    } cases[] = {{"0.1", "0.2", 1, 0.1}, {"0.1", "0.2", 0, 0.2}, {"0.2", "0.1", 1, 0.2},
                 {"0.2", "0.1", 0, 0.1}, {"0.15", "0.15", 1, 0.15}, {"0.15", "0.15", 0, 0.15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Gn) + " " + c.Gs + " " + std::to_string(c.component));
        Joint j;
        ASSERT_TRUE(j.load("cohesivePotentialSoftening", potential({{"Gn", c.Gn}, {"Gs", c.Gs}}))) << j.model.log();
        // Past the final separations: both at most 6.2e-4 for these energies.
        EXPECT_NEAR(fractureEnergy(j, c.component, 40000, 8e-4, kPotentialHistory), c.area, 1e-5 * c.area);
        EXPECT_EQ(arma::norm(j.get(P::newStress)), 0.0);
    }
    Joint j;
    ASSERT_TRUE(j.load("cohesivePotentialSoftening", potential())) << j.model.log();
    // The peaks at the initial-slope points.
    EXPECT_NEAR(j.call({0, 0.1 * kDn})(1), 1000, 1e-3);
    EXPECT_NEAR(j.call({0.1 * kDt, 0})(0), 1500, 1e-3);
    EXPECT_NEAR(j.call({-0.1 * kDt, 0})(0), -1500, 1e-3);
    // Both sides of zero opening: the slope of compression and of opening.
    arma::mat D;
    const double h = 1e-12;
    EXPECT_LT(arma::norm(j.call({0, 0}, D)), 1e-9);
    EXPECT_NEAR(D(1, 1), 2.82299e8, 1e3);
    EXPECT_NEAR(j.call({0, h})(1) / h, 2.82299e8, 1e3);
    EXPECT_NEAR(j.call({0, -h}, D)(1) / -h, 2.82299e8, 1e3);
    EXPECT_EQ(D(1, 0), 0.0);
    // Just past the final separations: separated.
    j.call({0, 1.0001 * kDn}, D);
    EXPECT_EQ(j.scalar(P::newState), PPR::Separated);
    EXPECT_EQ(arma::norm(j.get(P::newStress)) + arma::abs(D).max(), 0.0);
    j.call({1.0001 * kDt, 0.5 * kDn}, D);
    EXPECT_EQ(j.scalar(P::newState), PPR::Separated);
    EXPECT_EQ(arma::norm(j.get(P::newStress)), 0.0);
}

TEST(SolidFemPhysicsPotentialCohesive, SecantUnloadingAndTangents)
{
    Joint j;
    ASSERT_TRUE(j.load("cohesivePotentialSoftening", potential())) << j.model.log();
    // Half the largest separation of one mode: half its traction, along the secant.
    for (int component : {1, 0}) {
        SCOPED_TRACE(component);
        Joint one;
        ASSERT_TRUE(one.load("cohesivePotentialSoftening", potential())) << one.model.log();
        arma::vec jump(2, arma::fill::zeros);
        jump(component) = 0.4 * (component == 1 ? kDn : kDt);
        const double peak = one.call(jump)(component);
        EXPECT_EQ(one.scalar(P::newState), PPR::Loading);
        one.commit(kPotentialHistory);
        EXPECT_NEAR(one.attr(PPR::OldMaximumSeparation, 2)(component), jump(component), 1e-15);
        const double half = one.call(0.5 * jump)(component);
        EXPECT_NEAR(half, 0.5 * peak, 1e-9 * std::abs(peak));
        if (component == 1) {
            EXPECT_EQ(one.scalar(P::newState), PPR::Secant);
        }
        // The largest separation stays.
        EXPECT_NEAR(one.attr(PPR::MaximumSeparation, 2)(component), jump(component), 1e-15);
    }
    j.call({0.2 * kDt, 0.4 * kDn});
    j.commit(kPotentialHistory);
    // Tangents against differences: loading (history below), secant.
    for (const arma::vec& jump : {arma::vec{0.3 * kDt, 0.5 * kDn}, arma::vec{-0.25 * kDt, 0.45 * kDn},
                                  arma::vec{0.1 * kDt, 0.2 * kDn}, arma::vec{-0.12 * kDt, 0.1 * kDn}}) {
        arma::mat D;
        j.call(jump, D);
        const arma::mat Dfd = j.finiteDifferences(jump, 1e-11);
        EXPECT_LT(arma::abs(D - Dfd).max(), 1e-4 * arma::abs(D).max()) << jump.t() << D << Dfd;
    }
}

TEST(SolidFemPhysicsPotentialCohesive, LoadChecks)
{
    const struct {
        Constants constants;
        int dim;
        const char* message;
    } cases[] = {
        {potential({{"Tt", "1500"}}), 3, "cohesivePotentialSoftening supports plane interfaces only."},
        {potential({{"alpha", "1"}}), 2, "cohesivePotentialSoftening: Invalid shape or slope parameters."},
        {potential({{"Ln", "0.6"}}), 2, "cohesivePotentialSoftening: Invalid shape or slope parameters."},
        {potential({{"Ls", "0"}}), 2, "cohesivePotentialSoftening: Invalid shape or slope parameters."},
        {potential({{"Gn", "0"}}), 2, "cohesivePotentialSoftening: Error invalid value 0 of property 'Gn'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Joint j;
        EXPECT_FALSE(j.load("cohesivePotentialSoftening", c.constants, c.dim) && j.model.run());
        EXPECT_TRUE(j.model.logged(c.message)) << j.model.log();
    }
}

// ---- interface Mohr-Coulomb ------------------------------------------------

using MC = OvpInterfaceMohrCoulomb;

// Kn = Ks = 1e6, c = 10, phi = 30 degrees, Tcut = 5, psi given in degrees.
Constants mohrCoulomb(double psiDegrees = 0.0)
{
    return {{"Kn", "1e6"}, {"Ks", "1e6"}, {"Kt", "1e6"}, {"Cf", "10"}, {"Phif", number(M_PI / 6)},
            {"Psif", number(psiDegrees * M_PI / 180)}, {"Tcut", "5"}};
}

// The jump whose elastic trial from rest is the traction t.
arma::vec trialJump(const arma::vec& t) { return t / 1e6; }

TEST(SolidFemPhysicsInterfaceMohrCoulomb, PlaneReturnsAgainstHandValues)
{
    const struct {
        double psi;
        arma::vec trial, traction;
        arma::mat D;
        double state;
    } cases[] = {
        {0, {5, -20}, {5, -20}, {{1e6, 0}, {0, 1e6}}, 0},
        {0, {50, -20}, {21.5470, -20}, {{0, -577350.3}, {0, 1e6}}, 1},
        {10, {50, -20}, {24.1760, -24.5535}, {{92396.3, -524005.3}, {-160035.0, 907603.7}}, 1},
        {10, {-50, -20}, {-24.1760, -24.5535}, {{92396.3, 524005.3}, {160035.0, 907603.7}}, 1},
        {0, {2, 20}, {2, 5}, {{1e6, 0}, {0, 0}}, 1},
        {0, {20, 20}, {7.11325, 5}, {{0, 0}, {0, 0}}, 1},
        {0, {-20, 20}, {-7.11325, 5}, {{0, 0}, {0, 0}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.psi) + " " + std::to_string(c.trial(0)) + " " + std::to_string(c.trial(1)));
        Joint j;
        ASSERT_TRUE(j.load("interfaceMohrCoulomb", mohrCoulomb(c.psi))) << j.model.log();
        arma::mat D;
        const arma::vec t = j.call(trialJump(c.trial), D);
        EXPECT_LT(arma::abs(t - c.traction).max(), 1e-4) << t.t();
        EXPECT_LT(arma::abs(D - c.D).max(), 0.1) << D;
        EXPECT_EQ(j.scalar(P::newState), c.state);
        // The plastic jump takes up the rest of the trial.
        const arma::vec ep = j.attr(MC::PlasticJump, 4), expected = (c.trial - t) / 1e6;
        arma::vec stored(2);
        j.material->splitJoinTensorToInterface(j.e, const_cast<arma::vec&>(ep), stored, true);
        EXPECT_LT(arma::abs(stored - expected).max(), 1e-12) << stored.t();
        // The shear return's tangent is the derivative of the return.
        if (c.state == 1 && std::abs(c.trial(1)) == 20 && c.trial(1) < 0) {
            const arma::mat Dfd = j.finiteDifferences(trialJump(c.trial), 1e-9);
            EXPECT_LT(arma::abs(D - Dfd).max(), 1e-3 * arma::abs(D).max()) << Dfd;
        }
    }
}

TEST(SolidFemPhysicsInterfaceMohrCoulomb, TangentsOfTheCutOffAndTheCorner)
{
    // Tension and corner returns: the differences of the tractions.
    for (const arma::vec& trial : {arma::vec{2, 20}, arma::vec{20, 20}, arma::vec{-3, 30}}) {
        Joint j;
        ASSERT_TRUE(j.load("interfaceMohrCoulomb", mohrCoulomb(10))) << j.model.log();
        arma::mat D;
        j.call(trialJump(trial), D);
        const arma::mat Dfd = j.finiteDifferences(trialJump(trial), 1e-9);
        EXPECT_LT(arma::abs(D - Dfd).max(), 1e-3) << trial.t() << D << Dfd;
    }
}

TEST(SolidFemPhysicsInterfaceMohrCoulomb, ThreeDimensionalReturns)
{
    Joint j;
    ASSERT_TRUE(j.load("interfaceMohrCoulomb", mohrCoulomb(10), 3)) << j.model.log();
    // Shear return: strength c - sigma_n tan(phi) along the trial direction.
    const arma::vec trial{30, 40, -20};
    arma::mat D;
    const arma::vec t = j.call(trialJump(trial), D);
    const double tau = std::hypot(t(0), t(1));
    EXPECT_NEAR(tau, 10 - t(2) * std::tan(M_PI / 6), 1e-9);
    EXPECT_NEAR(t(0) / tau, 0.6, 1e-12);
    EXPECT_EQ(j.scalar(P::newState), 1.0);
    // Along the shear direction and the normal the tangent is the
    // derivative; across the shear it is the Part's Ks-scaled projector.
    const arma::mat Dfd = j.finiteDifferences(trialJump(trial), 1e-9);
    const arma::vec along{0.6, 0.8, 0}, normal{0, 0, 1};
    for (const arma::vec& dir : {along, normal})
        EXPECT_LT(arma::norm((D - Dfd) * dir), 1e-3 * arma::abs(D).max()) << D << Dfd;
    const arma::vec across{-0.8, 0.6, 0};
    EXPECT_NEAR(arma::dot(across, Dfd * across), 1e6 * tau / 50, 1.0);
    // Corner (no dilation): the tractions on the edge, D = Ks times the
    // projector across the shear.
    Joint corner;
    ASSERT_TRUE(corner.load("interfaceMohrCoulomb", mohrCoulomb(0), 3)) << corner.model.log();
    const arma::vec tc = corner.call(trialJump({60, 80, 20}), D);
    const double tauC = 10 - 5 * std::tan(M_PI / 6);
    EXPECT_LT(arma::norm(tc - arma::vec{0.6 * tauC, 0.8 * tauC, 5}), 1e-9);
    const arma::mat projector = 1e6 * arma::mat{{0.64, -0.48, 0}, {-0.48, 0.36, 0}, {0, 0, 0}};
    EXPECT_LT(arma::abs(D - projector).max(), 1e-6) << D;
    // A plastic point without trial shear slides along the first axis.
    Joint apex;
    ASSERT_TRUE(apex.load("interfaceMohrCoulomb", with(mohrCoulomb(0), {{"Tcut", "20"}}), 3)) << apex.model.log();
    const arma::vec ta = apex.call(trialJump({0, 0, 18}), D);
    EXPECT_EQ(apex.scalar(P::newState), 1.0);
    EXPECT_NEAR(ta(0), 10 - 18 * std::tan(M_PI / 6), 1e-9);
    EXPECT_EQ(ta(1), 0.0);
    EXPECT_TRUE(D.is_finite());
}

TEST(SolidFemPhysicsInterfaceMohrCoulomb, YieldRatioAndLoadChecks)
{
    Joint j;
    ASSERT_TRUE(j.load("interfaceMohrCoulomb", mohrCoulomb())) << j.model.log();
    j.setScalar(P::newYSR, 0.0);
    j.call(trialJump({5, -20}));
    const double ratio = 5 / (10 + 20 * std::tan(M_PI / 6));
    EXPECT_NEAR(j.scalar(P::newYSR), ratio, 1e-12);
    // Above 0.99 it stays.
    j.setScalar(P::newYSR, 0.995);
    j.call(trialJump({5, -20}));
    EXPECT_EQ(j.scalar(P::newYSR), 0.995);
    const struct {
        Constants constants;
        const char* message;
    } cases[] = {
        {with(mohrCoulomb(), {{"Phif", number(M_PI / 2)}}), "property 'Phif'."},
        {with(mohrCoulomb(), {{"Cf", "-1"}}), "interfaceMohrCoulomb: Error invalid value -1 of property 'Cf'."},
        {with(mohrCoulomb(), {{"Tcut", "-0.5"}}), "property 'Tcut'."},
        {{{"Kn", "1e6"}, {"Ks", "1e6"}, {"Cf", "10"}, {"Phif", "0.5"}, {"Psif", "0"}}, "Tcut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Joint bad;
        EXPECT_FALSE(bad.load("interfaceMohrCoulomb", c.constants) && bad.model.run());
        EXPECT_TRUE(bad.model.logged(c.message)) << bad.model.log();
    }
}

// ---- fibres -----------------------------------------------------------------

using FS = OvpMaterialFiberStrainHardening;

// Point 0 of one bar2 fibre of a dim-dimensional mesh, called with mask 1.
struct Fibre {
    Model model;
    const OvpMechanicalMaterial* material = nullptr;
    const OvElement* e = nullptr;
    OvpMechanicPoint* mp = nullptr;
    arma::vec nat;

    bool load(const Constants& constants, int dim = 2)
    {
        Fixture f;
        f.dim = dim;
        f.cellType = "bar2";
        f.nodes = {{0, 0, 0}, {1, 0, 0}};
        f.cells = {{0, 1}};
        f.physicsType = "Bar";
        f.properties = "";
        f.constants = "";
        Constants all = with(constants, {{"A", "1e-4"}});
        if (dim == 2)
            all.push_back({"h", "1"});
        for (const auto& c : all) {
            f.properties += "{ id = '" + c.first + "'" + unitOf(c.first) + (c.first == "A" ? ", unit = 'm2'" : "") + " }, ";
            f.constants += c.first + " = " + c.second + ", ";
        }
        if (!model.load(f.text().replace("materials = 'elastic'", "materials = 'fiberStrainHardening'")))
            return false;
        e = element(model, 0);
        mp = model.mechanical()->mechanicPoint();
        mp->ip = 0;
        material = dynamic_cast<const OvpMechanicalMaterial*>(model.mechanical()->material(e));
        nat.zeros(1);
        return material != nullptr;
    }
    // The axial stress at the axial strain eps; D the tangent.
    double call(double eps, double& D)
    {
        arma::vec strain(2 * model.mechanical()->nodeDim(), arma::fill::zeros);
        strain(0) = eps;
        EXPECT_TRUE(mp->savedAc(P::newStrain)->setValue(e, 0, strain.memptr()));
        arma::mat Dm(1, 1, arma::fill::zeros);
        EXPECT_TRUE(material->mechanicalConstitutiveModel(e, Dm, mp, &nat, arma::vec{0, 0}, 1, true));
        D = Dm(0, 0);
        return stress()(0);
    }
    arma::vec stress() const
    {
        return arma::vec(mp->savedAc(P::newStress)->valueAt(e, 0, nullptr), 2 * model.mechanical()->nodeDim());
    }
    double rupture() const { return material->gaussAttrAc(FS::Rupture)->scalarValueAt(e, 0, nullptr); }
};

const Constants kFibre = {{"Kfs", "1e5"}, {"Sy0", "500"}};

TEST(SolidFemPhysicsFiber, ElasticUntilItRupturesForGood)
{
    Fibre f;
    ASSERT_TRUE(f.load(kFibre)) << f.model.log();
    double D = 0;
    EXPECT_NEAR(f.call(0.004, D), 400, 1e-9);
    EXPECT_EQ(D, 1e5);
    EXPECT_EQ(f.rupture(), 0.0);
    EXPECT_EQ(f.mp->savedAc(P::newState)->scalarValueAt(f.e, 0, nullptr), 0.0);
    // Compression never ruptures it.
    EXPECT_NEAR(f.call(-0.1, D), -1e4, 1e-9);
    EXPECT_EQ(D, 1e5);
    // Sy0 exactly ruptures (the intact test is strict).
    EXPECT_EQ(f.call(0.005, D), 0.0);
    EXPECT_EQ(D, 0.0);
    EXPECT_EQ(f.rupture(), 1.0);
    // A converged rupture stays, whatever the strain.
    ASSERT_TRUE(f.material->gaussAttrAc(FS::OldRupture)->setScalarValue(f.e, 0, 1.0));
    EXPECT_EQ(f.call(0.001, D), 0.0);
    EXPECT_EQ(D, 0.0);
    EXPECT_EQ(f.rupture(), 1.0);
    // Initial conditions: intact in both states.
    ASSERT_TRUE(f.material->setInitialConditions(f.e, f.mp, &f.nat, 1));
    EXPECT_EQ(f.material->gaussAttrAc(FS::OldRupture)->scalarValueAt(f.e, 0, nullptr), 0.0);
    EXPECT_NEAR(f.call(0.001, D), 100, 1e-9);
}

TEST(SolidFemPhysicsFiber, StressVectorsOfTheModelDimension)
{
    for (int dim : {2, 3}) {
        Fibre f;
        ASSERT_TRUE(f.load(kFibre, dim)) << f.model.log();
        double D = 0;
        f.call(0.002, D);
        const arma::vec s = f.stress();
        ASSERT_EQ(s.n_elem, arma::uword(2 * dim));
        EXPECT_NEAR(s(0), 200, 1e-9);
        EXPECT_EQ(arma::norm(s.tail(2 * dim - 1)), 0.0);
    }
}

TEST(SolidFemPhysicsFiber, LoadChecks)
{
    const struct {
        Constants constants;
        const char* message;
    } cases[] = {
        {{{"Kfs", "1e5"}}, "Sy0"},
        {{{"Kfs", "1e5"}, {"Sy0", "0"}}, "fiberStrainHardening: Error invalid value 0 of property 'Sy0'."},
        {{{"Kfs", "-1"}, {"Sy0", "500"}}, "fiberStrainHardening: Error invalid value -1 of property 'Kfs'."},
        {with(kFibre, {{"E", "-3"}, {"nu", "0.2"}}), "fiberStrainHardening: Error invalid value -3 of property 'E'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The bar physics does not check its materials: the check called here
        // is the one the reinforced joint calls on its fibres.
        Fibre f;
        if (f.load(c.constants)) {
            EXPECT_FALSE(f.material->checkLoadedData(f.e));
        }
        EXPECT_TRUE(f.model.logged(c.message)) << f.model.log();
    }
}

// ---- the reinforced joint -------------------------------------------------------

struct ReinforcedCase {
    const char* type;
    int dim;
    std::vector<std::array<double, 3>> nodes;
    std::array<double, 3> crossing;
};

// Horizontal joints over [0, 1] (x [0, 1] in 3D); the fibre crosses at
// the middle of the face.
const ReinforcedCase kReinforced[] = {
    {"int2dl4", 2, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {0.5, 0, 0}},
    {"int2dl6", 2, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0.5, 0, 0}, {0.5, 0, 0}}, {0.5, 0, 0}},
    {"int2dq6", 2, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0.5, 0, 0}, {0.5, 0, 0}}, {0.5, 0, 0}},
    {"int3dl8", 3,
     {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
     {0.5, 0.5, 0}},
    {"int3dl6", 3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0.25, 0.25, 0}},
};

// A joint ("elasticInterface", Kn = 1000, Ks = 100) crossed by one fibre
// (Kfs = 1e5, Sy0 = 500, A = 1e-4) whose first node is at the crossing.
QByteArray reinforcedModel(const ReinforcedCase& c, const QByteArray& fibreMaterial = "fiberStrainHardening",
                           const QByteArray& area = "1e-4", const QByteArray& fibres = "{{{1, 2}}}")
{
    QByteArray n, cell;
    auto point = [&](const std::array<double, 3>& p) {
        n += "{" + number(p[0]) + "," + number(p[1]) + (c.dim == 3 ? "," + number(p[2]) : QByteArray()) + "},";
    };
    for (const auto& p : c.nodes)
        point(p);
    point(c.crossing);
    point({c.crossing[0], c.crossing[1] + (c.dim == 2 ? 0.1 : 0.0), c.crossing[2] + (c.dim == 3 ? 0.1 : 0.0)});
    for (size_t i = 0; i < c.nodes.size(); ++i)
        cell += QByteArray::number(int(i) + 1) + ",";
    const int a = int(c.nodes.size()) + 1;
    const QByteArray fibreIndex = fibreMaterial == "fiberStrainHardening" ? "34" : fibreMaterial == "elastic" ? "0" : "33";
    return "StateVar{ id = 'u', unit = 'm', dim = " + QByteArray::number(c.dim) + " }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
           "{ id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Kt', unit = 'kPa/m' },"
           " { id = 'h', unit = 'm' }, { id = 'material' }, { id = 'Kfs', unit = 'kPa/m' }, { id = 'Sy0', unit = 'kPa' },"
           " { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'A', unit = 'm2' }}, values = {"
           "{ id = 'joint', Kn = 1000, Ks = 100, Kt = 100, h = 1, material = 2, Kfs = 1, Sy0 = 1, E = 1, nu = 0, A = 1 },"
           " { id = 'fibre', Kn = 1, Ks = 1, Kt = 1, h = 1, material = " + fibreIndex +
           ", Kfs = 1e5, Sy0 = 500, E = 1e5, nu = 0, A = " + area + " }} }\n"
           "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = " + QByteArray::number(c.dim) +
           ", coordinateUnit = 'm', stateVars = { 'u' }, cellProperties = { 'mat' }, nodeData = {" + n +
           "}, cellData = {{ cellType = '" + c.type + "', cellGroup = 'joint', mat = 1, cellList = {{" + cell +
           "}} }, { cellType = '" + (c.dim == 2 ? "bar2" : "bar3d2") + "', cellGroup = 'fibres', mat = 2,"
           " cellList = {{" + QByteArray::number(a) + "," + QByteArray::number(a + 1) + "}} }} }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'p', typeName = 'SolidFemPhysics.ReinforcedInterface', type = 'fem', mesh = 'm',"
           " materials = { 'elasticInterface', '" + fibreMaterial + "' }, elementGroups = { 'joint' },"
           " embeddedElementData = " + fibres + " }\n";
}

OvpMechanicalReinforcedInterface* reinforced(const Model& model)
{
    return dynamic_cast<OvpMechanicalReinforcedInterface*>(model.mechanical());
}

// The condensation matrix of the model's one fibre.
bool condensation(Model& model, arma::mat& T)
{
    auto* p = reinforced(model);
    const OvElement* e = element(model, 0);
    const OvElement* fe = element(model, 1);
    arma::mat X, Xmid, Xf;
    e->fillNodeMatrix(p->nodeAc(), X, false, FILL_NODES);
    fe->fillNodeMatrix(p->nodeAc(), Xf, false, FILL_NODES);
    p->fillMiddleCoordinates(e, X, Xmid);
    const int d = p->nodeDim();
    T.zeros(2 * d, e->numNodes() * d);
    return p->fillCondensationMatrix(T, Xmid, Xf, e->shape(), e->numNodes(), 2);
}

TEST(SolidFemPhysicsReinforcedInterface, CondensedJumpIsTheJointsJumpAtTheCrossing)
{
    // R T = B0 at the crossing: the joints here are horizontal, so their
    // jump matrix B is B0 itself; every face node takes part.
    for (const auto& c : kReinforced) {
        SCOPED_TRACE(c.type);
        Model model;
        ASSERT_TRUE(model.load(reinforcedModel(c))) << model.log();
        auto* p = reinforced(model);
        ASSERT_TRUE(p);
        arma::mat T;
        ASSERT_TRUE(condensation(model, T)) << model.log();
        const int d = c.dim;
        arma::mat R(d, 2 * d, arma::fill::zeros);
        R.cols(0, d - 1) = -arma::eye(d, d);
        R.cols(d, 2 * d - 1) = arma::eye(d, d);
        const OvElement* e = element(model, 0);
        arma::mat X, Xmid, J, B(d, e->numNodes() * d);
        e->fillNodeMatrix(p->nodeAc(), X, false, FILL_NODES);
        p->fillMiddleCoordinates(e, X, Xmid);
        // The crossings lie at the natural centre, or at (1/4, 1/4) of the triangle.
        arma::vec nat, N;
        e->shape()->naturalCenter(nat);
        if (std::string(c.type) == "int3dl6")
            nat = {0.25, 0.25};
        e->shape()->shapeValues(nat, N);
        e->shape()->jacobian(nat, Xmid, J, true);
        B.zeros();
        p->fillBuMatrix(e, e->shape(), nat, Xmid, N, J, B);
        EXPECT_LT(arma::abs(R * T - B).max(), 1e-12) << R * T << B;
    }
}

TEST(SolidFemPhysicsReinforcedInterface, AFibreAddsItsForceAndStiffness)
{
    // Opening 1e-3 of the upper face: eps = 1e-3, 100 kPa over 1e-4 m2 =
    // 0.01 kN; the stiffness gains A Kfs = 10 kN/m for opening and sliding.
    for (const auto& c : kReinforced) {
        SCOPED_TRACE(c.type);
        const int d = c.dim, nodes = int(c.nodes.size()), ndof = nodes * d;
        arma::vec forces[2];
        arma::mat stiffness[2];
        for (int withFibre : {0, 1}) {
            QByteArray script = "local u = modelData:mesh('m'):nodeValueAccessor('u')\n";
            for (int i = 0; i < nodes; ++i)
                if (c.dim == 2 ? (i == 2 || i == 3 || i == 5) : i >= nodes / 2)
                    script += "u:setValue(" + QByteArray::number(i + 1) + ", " + QByteArray::number(d) + ", 1e-3)\n";
            Model model;
            ASSERT_TRUE(model.load(reinforcedModel(c, "fiberStrainHardening", "1e-4", withFibre ? "{{{1, 2}}}" : "{}"),
                                   script))
                << model.log();
            ASSERT_TRUE(model.run()) << model.log();
            ElementSets sets(ndof, true);
            ASSERT_EQ(model.mechanical()->fillElementData(element(model, 0), sets.matrices, sets.vectors),
                      OvpFemPhysics::FemOk)
                << model.log();
            forces[withFibre] = sets.vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR).head(ndof);
            stiffness[withFibre] = sets.matrices.matrix(OVP_FEM_K_MATRIX).submat(0, 0, ndof - 1, ndof - 1);
        }
        const arma::vec dF = forces[1] - forces[0];
        const arma::mat dK = stiffness[1] - stiffness[0];
        // The upper face's modes: moved along the normal, and along x.
        arma::vec opening(ndof, arma::fill::zeros), sliding(ndof, arma::fill::zeros);
        for (int i = 0; i < nodes; ++i)
            if (c.dim == 2 ? (i == 2 || i == 3 || i == 5) : i >= nodes / 2) {
                opening(i * d + d - 1) = 1;
                sliding(i * d) = 1;
            }
        EXPECT_NEAR(arma::dot(opening, dF), 0.01, 1e-12);
        EXPECT_NEAR(arma::sum(dF), 0.0, 1e-12);
        EXPECT_NEAR(arma::dot(opening, dK * opening), 10, 1e-9);
        EXPECT_NEAR(arma::dot(sliding, dK * sliding), 10, 1e-9);
    }
}

// A joint of face area 1 (Kn = 1000) with its lower face held and a normal
// force F on the upper one, crossed at the middle by a fibre (A Kfs = 10):
// the opening F / (Kn + A Kfs), so the fibre's stored strain and its axial
// force A Kfs F / (Kn + A Kfs) after the solve, not the ones assembled before.
TEST(SolidFemPhysicsReinforcedInterface, ASolveStoresTheFibresForceAtTheSolvedOpening)
{
    const double F = 1.01, A = 1e-4, Kfs = 1e5, opening = F / (1000 + A * Kfs);
    for (const ReinforcedCase* c : {&kReinforced[0], &kReinforced[3]}) {
        SCOPED_TRACE(c->type);
        const int d = c->dim, faceNodes = int(c->nodes.size()) / 2;
        QByteArray fixed, loads;
        for (int i = 0; i < faceNodes; ++i) {
            fixed += "{" + QByteArray::number(i + 1) + (d == 2 ? ", 0, 0}," : ", 0, 0, 0},");
            loads += "{" + QByteArray::number(faceNodes + i + 1) + (d == 2 ? ", {0, " : ", {0, 0, ") +
                     number(F / faceNodes) + "}},";
        }
        const QByteArray bcs =
            "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
            "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 }}, nodeValues = {" +
            fixed + "} }\n"
            "BoundaryCondition{ id = 'P', type = 'node concentrated forces', mesh = 'm',"
            " properties = {{ id = 'f', dim = " + QByteArray::number(d) + " }}, nodeValues = {" + loads + "} }\n";
        QByteArray text = reinforcedModel(*c);
        text.replace("NumericalSolver{", bcs + "NumericalSolver{");
        text.replace("embeddedElementData =", "boundaryConditions = { 'fix', 'P' }, embeddedElementData =");
        Model model;
        ASSERT_TRUE(model.load(text, "fem.solve('p', 'ns')\n")) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        EXPECT_NEAR(model.nodeValue("u", faceNodes)(d - 1), opening, 1e-12);
        const OvElement* fe = element(model, 1);
        OvpMechanicPoint* mp = model.mechanical()->mechanicPoint();
        EXPECT_NEAR(mp->savedAc(P::newStrain)->valueAt(fe, 0, nullptr)[0], opening, 1e-12);
        EXPECT_NEAR(A * mp->savedAc(P::newStress)->valueAt(fe, 0, nullptr)[0], A * Kfs * F / (1000 + A * Kfs),
                    1e-12);
    }
}

// The same joint, plain ("Interface") and crossed by the fibre, after a
// linear solve: each point of the joint keeps the solved jump and the
// traction Kn times the opening, no shear (not the zeros assembled before).
TEST(SolidFemPhysicsInterface, ASolveStoresTheJointTractionAtTheSolvedOpening)
{
    const double F = 1.01, Kn = 1000, A = 1e-4, Kfs = 1e5;
    for (const ReinforcedCase* c : {&kReinforced[0], &kReinforced[3]})
        for (bool fibre : {false, true}) {
            SCOPED_TRACE(std::string(c->type) + (fibre ? " with a fibre" : ""));
            const double opening = F / (Kn + (fibre ? A * Kfs : 0.0));
            const int d = c->dim, faceNodes = int(c->nodes.size()) / 2;
            QByteArray fixed, loads;
            for (int i = 0; i < faceNodes; ++i) {
                fixed += "{" + QByteArray::number(i + 1) + (d == 2 ? ", 0, 0}," : ", 0, 0, 0},");
                loads += "{" + QByteArray::number(faceNodes + i + 1) + (d == 2 ? ", {0, " : ", {0, 0, ") +
                         number(F / faceNodes) + "}},";
            }
            QByteArray text = reinforcedModel(*c);
            text.replace("NumericalSolver{",
                         "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
                         "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 }},"
                         " nodeValues = {" + fixed + "} }\n"
                         "BoundaryCondition{ id = 'P', type = 'node concentrated forces', mesh = 'm',"
                         " properties = {{ id = 'f', dim = " + QByteArray::number(d) + " }}, nodeValues = {" + loads +
                         "} }\nNumericalSolver{");
            text.replace("embeddedElementData =", "boundaryConditions = { 'fix', 'P' }, embeddedElementData =");
            if (!fibre)
                text.replace("SolidFemPhysics.ReinforcedInterface", "SolidFemPhysics.Interface")
                    .replace(", embeddedElementData = {{{1, 2}}}", "");
            Model model;
            ASSERT_TRUE(model.load(text, "fem.solve('p', 'ns')\n")) << model.log();
            ASSERT_TRUE(model.run()) << model.log();
            ASSERT_NEAR(model.nodeValue("u", faceNodes)(d - 1), opening, 1e-12);
            const OvElement* e = element(model, 0);
            const auto* m = dynamic_cast<const OvpInterfaceMaterial*>(model.mechanical()->material(e));
            ASSERT_TRUE(m);
            OvpMechanicPoint* mp = model.mechanical()->mechanicPoint();
            const int points = mp->savedAc(P::newStress)->numPoints(e);
            ASSERT_GT(points, 0);
            for (int ip = 0; ip < points; ++ip) {
                arma::vec full(mp->savedAc(P::newStress)->valueAt(e, ip, nullptr), 2 * d), tau(d), jump(d);
                ASSERT_TRUE(m->splitJoinTensorToInterface(e, full, tau, true));
                arma::vec strain(mp->savedAc(P::newStrain)->valueAt(e, ip, nullptr), 2 * d);
                ASSERT_TRUE(m->splitJoinTensorToInterface(e, strain, jump, true));
                EXPECT_NEAR(jump(d - 1), opening, 1e-12) << ip;
                EXPECT_NEAR(tau(d - 1), Kn * opening, 1e-9) << ip;
                EXPECT_LT(arma::abs(tau.head(d - 1)).max(), 1e-9) << ip;
            }
        }
}

TEST(SolidFemPhysicsReinforcedInterface, RuptureRefusalsAndTheFibreNodes)
{
    const ReinforcedCase& c = kReinforced[0];
    const QByteArray open = "local u = modelData:mesh('m'):nodeValueAccessor('u')\nu:setValue(3, 2, 5e-3)\n"
                            "u:setValue(4, 2, 5e-3)\nu:setValue(3, 1, 2e-3)\nu:setValue(4, 1, 2e-3)\n";
    {
        // eps = |(2e-3, 5e-3)| > Sy0 / Kfs: the fibre ruptures and carries nothing.
        Model model;
        ASSERT_TRUE(model.load(reinforcedModel(c), open)) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        ElementSets sets(8, true);
        ASSERT_EQ(model.mechanical()->fillElementData(element(model, 0), sets.matrices, sets.vectors),
                  OvpFemPhysics::FemOk);
        const OvElement* fe = element(model, 1);
        OvpMechanicPoint* mp = model.mechanical()->mechanicPoint();
        EXPECT_EQ(mp->savedAc(P::newStress)->valueAt(fe, 0, nullptr)[0], 0.0);
        EXPECT_EQ(mp->savedAc(P::newState)->scalarValueAt(fe, 0, nullptr), 1.0);
        EXPECT_NEAR(mp->savedAc(P::newStrain)->valueAt(fe, 0, nullptr)[0], std::hypot(2e-3, 5e-3), 1e-15);
        // The fibre nodes follow the faces at the crossing.
        ASSERT_TRUE(model.mechanical()->calcDerivedResults(false));
        EXPECT_LT(arma::norm(model.nodeValue("u", 4)), 1e-15);
        EXPECT_LT(arma::norm(model.nodeValue("u", 5) - arma::vec{2e-3, 5e-3}), 1e-15);
    }
    {
        // Solved with the upper face held open: the fibre nodes follow the faces.
        Model model;
        const QByteArray fix = "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
                               "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }}, nodeValues = {{1, 0, 0},"
                               " {2, 0, 0}, {3, 1e-3, 2e-3}, {4, 1e-3, 2e-3}} }\n";
        QByteArray text = reinforcedModel(c);
        text.replace("NumericalSolver{", fix + "NumericalSolver{");
        text.replace("embeddedElementData =", "boundaryConditions = { 'fix' }, embeddedElementData =");
        ASSERT_TRUE(model.load(text, "fem.solve('p', 'ns')\n")) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        EXPECT_LT(arma::norm(model.nodeValue("u", 4)), 1e-15);
        EXPECT_LT(arma::norm(model.nodeValue("u", 5) - arma::vec{1e-3, 2e-3}), 1e-15);
    }
    // Refused at the assembly: "elastic" fibres, areas <= 0, a crossing off the joint.
    const struct {
        QByteArray material, area;
        std::array<double, 3> crossing;
        const char* message;
    } refused[] = {
        {"elastic", "1e-4", {0.5, 0, 0}, "OvpMechanicalReinforcedInterface: Unsuported fiber material."},
        {"fiberStrainHardening", "0", {0.5, 0, 0},
         "OvpMechanicalReinforcedInterface: Cross-sectional area must be greather than Zero."},
        {"fiberStrainHardening", "-1", {0.5, 0, 0},
         "OvpMechanicalReinforcedInterface: Cross-sectional area must be greather than Zero."},
        {"fiberStrainHardening", "1e-4", {1.5, 0, 0},
         "OvpMechanicalReinforcedInterface: Error evaluating fillCondensationMatrix in CartesianToNatural."},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.message);
        ReinforcedCase moved = c;
        moved.crossing = r.crossing;
        Model model;
        ASSERT_TRUE(model.load(reinforcedModel(moved, r.material, r.area))) << model.log();
        ElementSets sets(8, true);
        ASSERT_TRUE(model.mechanical()->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
        EXPECT_EQ(model.mechanical()->fillElementData(element(model, 0), sets.matrices, sets.vectors),
                  OvpFemPhysics::FemError);
        EXPECT_TRUE(model.logged(r.message)) << model.log();
    }
    // Refused at load: a fibre index that is no bar, or no cell of the mesh.
    const struct {
        QByteArray fibres;
        const char* message;
    } atLoad[] = {
        {"{{{1, 1}}}", "SolidFemPhysics: Fibre element 1 of interface element 1 is not a two-node bar of the mesh."},
        {"{{{1, 7}}}", "SolidFemPhysics: Error loading additional data in checkAndLoadPrivateData()."},
    };
    for (const auto& r : atLoad) {
        SCOPED_TRACE(r.message);
        Model model;
        EXPECT_FALSE(model.load(reinforcedModel(c, "fiberStrainHardening", "1e-4", r.fibres)) && model.run());
        EXPECT_TRUE(model.logged(r.message)) << model.log();
    }
    // The fibre's material is checked on its bar cell.
    Model model;
    EXPECT_FALSE(model.load(reinforcedModel(c).replace("Sy0 = 500", "Sy0 = 0")) && model.run());
    EXPECT_TRUE(model.logged("fiberStrainHardening: Error invalid value 0 of property 'Sy0'.")) << model.log();
}

// ---- restart ------------------------------------------------------------------

// One horizontal joint, the lower face fixed, the upper face's component
// (1 x, 2 y) moved by step each step, the other free.
QByteArray restartModel(const char* material, const Constants& constants, int component)
{
    Fixture f = jointFixture(constants, 2);
    const QByteArray free = "1e20", moved = "0";
    const QByteArray upper = component == 1 ? moved + ", " + free : free + ", " + moved;
    f.extra = "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
              "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }}, nodeValues = {{1, 0, 0}, {2, 0, 0},"
              " {3, " + upper + "}, {4, " + upper + "}} }\n";
    f.physicsKeys = ", boundaryConditions = { 'fix' }";
    return modelText(material, f);
}

// The reinforced int2dl4 joint of the fibre tests held in the same way, its
// upper face moved along y.
QByteArray reinforcedRestartModel()
{
    QByteArray text = reinforcedModel(kReinforced[0]);
    text.replace("NumericalSolver{",
                 "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
                 "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }}, nodeValues = {{1, 0, 0}, {2, 0, 0},"
                 " {3, 1e20, 0}, {4, 1e20, 0}} }\nNumericalSolver{");
    text.replace("embeddedElementData =", "boundaryConditions = { 'fix' }, embeddedElementData =");
    return text;
}

// Steps first .. last out to twice step and back to step and half of it:
// "save" writes the state after step 2, the peak, "restore" reads it
// before step 3. A run that lost the history would reach a smaller one
// there.
QByteArray restartScript(int first, int last, int component, double step, const char* mode, const QString& file)
{
    const QByteArray c = component == 1 ? "ux" : "uy";
    return "local s = fem.init('p', 'ns', { type = 'static nonlinear', incrementsStrategy = 'load control',"
           " iterationsStrategy = 'load control', newtonRaphsonMode = 'full', loadPredictorIncrement = 1.0,"
           " loadMaxIncrement = 0.0, tolerance = 1e-11 })\n"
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
           "local bc = modelData:boundaryCondition('fix')\n"
           "local ac = bc:propertyAccessor('" + c + "')\n"
           "for step = " + QByteArray::number(first) + ", " + QByteArray::number(last) + " do\n"
           "  local v = ({1, 2, 1, 0.5})[step] * " + number(step) + "\n"
           "  for _, line in ipairs({3, 4}) do ac:setValue(line, v); bc:reloadNodeBoundaryData(line) end\n"
           "  fem.update(s, 'fixedBcsChanged')\n"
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

// The joint's traction, the stress and the history attribute of the cell
// (the joint, or the fibre) and every node's displacement at the end.
arma::vec finalState(Model& model, int cell, int history, int size)
{
    OvpMechanicPoint* mp = model.mechanical()->mechanicPoint();
    auto stress = [&](const OvElement* e) { return arma::vec(mp->savedAc(P::newStress)->valueAt(e, 0, nullptr), 4); };
    const OvElement* e = element(model, cell);
    auto* m = model.mechanical()->material(e);
    arma::vec out = stress(element(model, 0));
    if (cell != 0)
        out = arma::join_cols(out, stress(e));
    out = arma::join_cols(out, arma::vec(m->gaussAttrAc(history)->valueAt(e, 0, nullptr), size));
    for (int node = 0; node < model.mesh()->numNodes(); ++node)
        out = arma::join_cols(out, model.nodeValue("u", node));
    return out;
}

TEST(SolidFemPhysicsInterfaceRestart, ARestoredJointGoesOnFromItsHistory)
{
    // The fibre (rupture strain 5e-3) ruptures at 6e-3: only its restored
    // history keeps it from carrying 300 kPa at 3e-3.
    const struct {
        const char* name;
        QByteArray model;
        int component;
        double step;
        int cell, history, size;
    } cases[] = {
        {"cohesiveLinearSoftening", restartModel("cohesiveLinearSoftening", cohesive(), 2), 2, 0.0015, 0,
         CL::Damage, 1},
        {"cohesiveLinearSoftening", restartModel("cohesiveLinearSoftening", cohesive(), 2), 2, 0.0015, 0,
         CL::Internal, 2},
        {"interfaceMohrCoulomb", restartModel("interfaceMohrCoulomb", mohrCoulomb(10), 1), 1, 8e-6, 0,
         MC::PlasticJump, 4},
        {"cohesiveExponentialSoftening", restartModel("cohesiveExponentialSoftening", cohesive({{"alpha", "5"}}), 2), 2,
         0.0015, 0, CL::Damage, 1},
        {"cohesivePotentialSoftening", restartModel("cohesivePotentialSoftening", potential(), 2), 2, 5e-5, 0,
         PPR::MaximumSeparation, 2},
        {"ruptured fibre", reinforcedRestartModel(), 2, 0.003, 1, FS::Rupture, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("joint.dmp");
        arma::vec whole, saved;
        {
            Model m;
            ASSERT_TRUE(m.load(c.model, restartScript(1, 4, c.component, c.step, "", ""))) << m.log();
            ASSERT_TRUE(m.run()) << m.log();
            whole = finalState(m, c.cell, c.history, c.size);
        }
        {
            Model m;
            ASSERT_TRUE(m.load(c.model, restartScript(1, 2, c.component, c.step, "save", file))) << m.log();
            ASSERT_TRUE(m.run()) << m.log();
            saved = finalState(m, c.cell, c.history, c.size);
        }
        Model m;
        ASSERT_TRUE(m.load(c.model, restartScript(3, 4, c.component, c.step, "restore", file))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        const arma::vec restored = finalState(m, c.cell, c.history, c.size);
        EXPECT_LT(arma::abs(restored - whole).max(), 1e-12 * std::max(1.0, arma::abs(whole).max())) << restored.t()
                                                                                                   << whole.t();
        // The history did grow (softened, slipped or ruptured) and was unloaded from.
        const arma::uword first = c.cell == 0 ? 4 : 8;
        EXPECT_GT(arma::abs(whole.subvec(first, first + c.size - 1)).max(), 0.0);
        if (c.cell != 0) {
            // Ruptured before the dump; the end carries nothing.
            EXPECT_EQ(saved(first), 1.0);
            EXPECT_EQ(arma::norm(whole.subvec(4, 7)), 0.0);
        }
    }
}

}  // namespace
