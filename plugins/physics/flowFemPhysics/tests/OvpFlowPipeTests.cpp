// "Pipe" and its material "pipeFlow": Hagen-Poiseuille flow while laminar,
// the Darcy-Weisbach conductivity with Colebrook-White friction and its
// tangent once turbulent, the regime threshold, the friction factor against
// tabulated values, and the refusals at load.

#include "OvpFlowTestModel.h"

#include "hydraulics/OvpHydraulicPipe.h"
#include "materials/OvpMaterialPipeFlow.h"
#include "model/OvGaussAccessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace flowtest;

// A bar2 pipe of length L along x: D, uf 1e-6 kPa s, gw 9.81, rhow 1000, wr.
Fixture pipe(double L, double D, double wr = 1e-4, const char* type = "bar2")
{
    Fixture f;
    f.cellType = type;
    if (QByteArray(type) == "bar2") {
        f.nodes = {{0, 0, 0}, {L, 0, 0}};
        f.cells = {{0, 1}};
    } else {
        f.nodes = {{0, 0, 0}, {L, 0, 0}, {L / 2, 0, 0}};
        f.cells = {{0, 1, 2}};
    }
    f.physicsType = "Pipe";
    f.material = "pipeFlow";
    f.constants = "Dp = " + number(D) + ", uf = 1e-6, gw = 9.81, wr = " + number(wr) + ", rhow = 1000, h = 1";
    f.properties = "{ id = 'Dp', unit = 'm' }, { id = 'uf', unit = 'kPa*s' }, { id = 'gw', unit = 'kN/m3' }, "
                   "{ id = 'wr', unit = 'm' }, { id = 'rhow', unit = 'kg/m3' }, { id = 'h', unit = 'm' }";
    return f;
}

const OvpMaterialPipeFlow* pipeMaterialOf(Model& model)
{
    return dynamic_cast<const OvpMaterialPipeFlow*>(model.physics()->material(model.element(0)));
}

void setAll(const OvpMaterialPipeFlow* m, const OvElement* e, int attribute, double v)
{
    for (int ip = 0; ip < 2; ++ip)
        ASSERT_TRUE(m->gaussAttrAc(attribute)->setValue(e, ip, &v));
}

// The internal flow of the element at nodal pressures p.
arma::vec internalFlow(Model& model, const arma::vec& p)
{
    model.setNodeValues("P", p);
    ElementSets sets(int(p.n_elem), true, true, false, true);
    EXPECT_EQ(model.physics()->fillElementData(model.element(0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk)
        << model.log();
    return sets.internal();
}

TEST(FlowFemPhysicsPipe, LaminarFlowIsHagenPoiseuilles)
{
    // D 0.01 m, mu 1e-6 kPa s, 0.01 kPa over 1 m: Q = pi D^4 dp / (128 mu L)
    // = 2.45437e-6 m3/s, Re = 4 Q / (pi D nu) = 312.5 with nu = 1e-6 m2/s.
    Model model;
    ASSERT_TRUE(model.load(pipe(1.0, 0.01).text())) << model.log();
    const arma::vec F = internalFlow(model, {0.01, 0.0});
    EXPECT_NEAR(F(0), 2.45437e-6, 1e-11);
    EXPECT_NEAR(F(1), -F(0), 1e-18);
    const OvpMaterialPipeFlow* m = pipeMaterialOf(model);
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(m->gaussAttrAc(OvpMaterialPipeFlow::Reynolds)->scalarValueAt(model.element(0), 0, nullptr), 312.5,
                1e-9);
    EXPECT_EQ(m->gaussAttrAc(OvpMaterialPipeFlow::Regime)->scalarValueAt(model.element(0), 1, nullptr), 0.0);
    EXPECT_NEAR(model.physics()->gaussAttrAc(OvpHydraulicPipe::GaussDiameter)->scalarValueAt(model.element(0), 0,
                                                                                             nullptr),
                0.01, 0.0);
}

TEST(FlowFemPhysicsPipe, TurbulentFlowFollowsColebrookWhite)
{
    // D 0.1 m over L 10 m, 9.81 kPa (1 m of head), eps 1e-4 m, turbulent
    // since the last state: k = 0.0247212 m4/(kPa s), Q = k dp / L.
    Model model;
    ASSERT_TRUE(model.load(pipe(10.0, 0.1).text())) << model.log();
    const OvpMaterialPipeFlow* m = pipeMaterialOf(model);
    const OvElement* e = model.element(0);
    setAll(m, e, OvpMaterialPipeFlow::OldRegime, 1.0);
    OvGaussAccessor* D = model.physics()->gaussAttrAc(OvpHydraulicPipe::GaussDiameter);
    const arma::vec p{9.81, 0.0}, swapped{0.0, 9.81};
    const double k = m->pipeConductivity(e, nullptr, 0, D, p, 10.0);
    const double kt = m->pipeTangentConductivity(e, nullptr, 0, D, p, 10.0);
    EXPECT_NEAR(k, 0.0247212, 1e-7);
    EXPECT_NEAR(kt, 0.0126276, 1e-7);
    EXPECT_NEAR(m->pipeConductivity(e, nullptr, 0, D, swapped, 10.0), k, 1e-12 * std::abs(k));
    EXPECT_NEAR(m->pipeTangentConductivity(e, nullptr, 0, D, swapped, 10.0), kt, 1e-15);
    // The tangent is d(k dh) / d dh.
    const double h = 1e-6;
    auto flow = [&](double dp) { return m->pipeConductivity(e, nullptr, 0, D, arma::vec{dp, 0.0}, 10.0) * dp; };
    EXPECT_NEAR((flow(9.81 + h) - flow(9.81 - h)) / (2 * h), kt, 1e-7);
    const double Q = internalFlow(model, p)(0);
    EXPECT_NEAR(Q, 0.0242515, 1e-7);
    // V, Re and f = 2 g D dh / (L V^2) satisfy Colebrook-White.
    const double V = Q / (M_PI * 0.01 / 4), Re = V * 0.1 / 1e-6, f = 2 * 9.81 * 0.1 * 1.0 / (10.0 * V * V);
    EXPECT_NEAR(V, 3.08780, 1e-5);
    EXPECT_NEAR(m->gaussAttrAc(OvpMaterialPipeFlow::Reynolds)->scalarValueAt(e, 0, nullptr), Re, 1e-6 * Re);
    EXPECT_NEAR(f, 0.0205779, 1e-7);
    EXPECT_NEAR(1 / std::sqrt(f), -2 * std::log10(1e-4 / (3.7 * 0.1) + 2.51 / (Re * std::sqrt(f))), 1e-12);
    EXPECT_EQ(m->gaussAttrAc(OvpMaterialPipeFlow::Regime)->scalarValueAt(e, 0, nullptr), 1.0);
    // No head difference: the laminar values instead of an unbounded one.
    const double laminar = M_PI * 1e-4 / 128e-6;
    EXPECT_NEAR(m->pipeConductivity(e, nullptr, 0, D, arma::vec{3.0, 3.0}, 10.0), laminar, 1e-12 * laminar);
    EXPECT_NEAR(m->pipeTangentConductivity(e, nullptr, 0, D, arma::vec{3.0, 3.0}, 10.0), laminar, 1e-12 * laminar);
}

TEST(FlowFemPhysicsPipe, TheRegimeTurnsAboveReynolds2200)
{
    Model model;
    ASSERT_TRUE(model.load(pipe(1.0, 0.01).text())) << model.log();
    const OvpMaterialPipeFlow* m = pipeMaterialOf(model);
    OvGaussAccessor* D = model.physics()->gaussAttrAc(OvpHydraulicPipe::GaussDiameter);
    // Q = Re pi D nu / 4.
    for (const double re : {2200.0 * (1 - 1e-12), 2200.0 * (1 + 1e-9)}) {
        m->ckeckFlowRegime(model.element(0), nullptr, 0, D, arma::vec{-re * M_PI * 0.01 * 1e-6 / 4});
        EXPECT_EQ(m->gaussAttrAc(OvpMaterialPipeFlow::Regime)->scalarValueAt(model.element(0), 0, nullptr),
                  re > 2200.0 ? 1.0 : 0.0);
    }
}

TEST(FlowFemPhysicsPipe, TheRegimeActsAfterAStateChange)
{
    // D 0.1 m over 10 m, 9.81 kPa held across it. The first step, from the
    // laminar state, carries Hagen-Poiseuille's Q = pi D^4 dp / (128 uf L)
    // = 2.40764 m3/s, far above Re 2200; from the next state on the pipe is
    // turbulent: Colebrook-White's Q = 0.0242515 m3/s.
    const double laminar = M_PI * 1e-4 / 128e-6 * 9.81 / 10.0;
    for (const auto& c : {std::make_pair(1, laminar), std::make_pair(2, 0.0242515), std::make_pair(3, 0.0242515)}) {
        SCOPED_TRACE(c.first);
        Fixture f = pipe(10.0, 0.1);
        f.extra = fixedPressures({{0, 9.81}, {1, 0.0}});
        f.physicsKeys = ", boundaryConditions = { 'fix' }";
        Model model;
        ASSERT_TRUE(model.load(f.text(), "local s = fem.init('p', 'ns', { type = 'transient nonlinear', "
                                         "tolerance = 1e-10, iterationsMax = 50 })\n"
                                         "for i = 1, " + QByteArray::number(c.first) +
                                             " do local _, converged = fem.step(s, 1)\n"
                                             "  assert(converged) end"))
            << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        const OvpMaterialPipeFlow* m = pipeMaterialOf(model);
        ASSERT_NE(m, nullptr);
        for (int ip = 0; ip < 2; ++ip) {
            EXPECT_NEAR(m->gaussAttrAc(OvpMaterialPipeFlow::Flow)->scalarValueAt(model.element(0), ip, nullptr),
                        c.second, 1e-6 * c.second);
            EXPECT_EQ(m->gaussAttrAc(OvpMaterialPipeFlow::Regime)->scalarValueAt(model.element(0), ip, nullptr), 1.0);
        }
    }
}

TEST(FlowFemPhysicsPipe, FrictionFactorOfColebrooksLaw)
{
    // Re 1e5, eps / D 1e-4: 0.0185208 (1 / sqrt f = 1.14 - 2 log10(eps / D
    // + 9.35 / (Re sqrt f)); the standard Colebrook form gives 0.0185139,
    // Blasius 0.0177925). A smooth wall: the larger of Blasius and Newton.
    for (const double wr : {1e-5, 0.0}) {
        SCOPED_TRACE(wr);
        Model model;
        ASSERT_TRUE(model.load(pipe(1.0, 0.1, wr).text())) << model.log();
        const OvpMaterialPipeFlow* m = pipeMaterialOf(model);
        setAll(m, model.element(0), OvpMaterialPipeFlow::Reynolds, 1e5);
        const double f = m->frictionFactor(model.element(0), nullptr, 0, 0.1);
        const double a = wr / 0.1;
        EXPECT_NEAR(1 / std::sqrt(f), 1.14 - 2 * std::log10(a + 9.35 / (1e5 * std::sqrt(f))), 1e-9);
        if (wr > 0) {
            EXPECT_NEAR(f, 0.0185208, 1e-7);
        }
        EXPECT_GE(f, 0.0177925);
    }
}

TEST(FlowFemPhysicsPipe, BadDefinitionsAreRefusedAtLoad)
{
    Fixture saturated = pipe(1.0, 0.01);
    saturated.material = "saturated";
    saturated.constants += ", K = 1e-6, Pht = 0.3";
    saturated.properties += ", { id = 'K' }, { id = 'Pht' }";
    Fixture corners = pipe(1.0, 0.01, 1e-4, "bar3");
    corners.physicsKeys = ", isoParametric = false";
    const struct {
        Fixture f;
        const char* text;
    } cases[] = {
        {saturated, "FlowFemPhysics: Pipe element 1 needs a pipeFlow material."},
        {corners, "FlowFemPhysics: Pipe elements of type bar3 need isoParametric true."},
        {pipe(1.0, 0.0), "FlowFemPhysics: Property 'Dp' of 'pipeFlow' is out of range (0)."},
        {pipe(1.0, 0.01, -1e-3), "FlowFemPhysics: Property 'wr' of 'pipeFlow' is out of range (-0.001)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Model model;
        EXPECT_FALSE(model.load(c.f.text()));
        EXPECT_TRUE(model.logged(c.text)) << model.log();
    }
    // A bar3 of the default isoParametric true loads.
    Model bar3;
    EXPECT_TRUE(bar3.load(pipe(1.0, 0.01, 1e-4, "bar3").text())) << bar3.log();
}

}  // namespace
