// "MultiPhaseFlow" on a unit square: the water-and-fluid flow blocks at the
// fixed saturation 0.1, the storage of the water block alone, the gravity
// supply and the surface flow on the water rows, against hand values. No registry entry creates a
// "multiPhaseFlow" material, so this program registers the Brooks-Corey
// material under that name; its own program, so that no other test sees
// the added entry.

#include "OvpFlowTestModel.h"

#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpHydraulicMaterialBrooksCorey.h"
#include "plugin/OvpFlowFemPhysicsFactory.h"

#include <gtest/gtest.h>

namespace {

using namespace flowtest;

// Swr 0, Sgr 0.8: Sw 0.1 is Se 0.5, krw = Se^4 = 0.0625, krg = (1 - Se)^2 (1 - Se^2) = 0.1875.
Fixture multiPhaseSquare(bool consistent, bool gravity)
{
    Fixture f = unitCell();
    f.stateVars = {"P", "Pc"};
    f.physicsType = "MultiPhaseFlow";
    f.material = "multiPhaseFlow";
    f.constants = "K = 1e-12, Pht = 0.3, Uw = 1e-6, Ug = 2e-6, R = 8.314e-3, T = 293.15, Mg = 0.029, "
                  "Rhow = 1000, Rhog = 1.2, Swr = 0, Sgr = 0.8, Lambda = 2, Pd = 10, Bp = 1e-5, Kww = 2e6, "
                  "gr = 9.81, h = 1";
    f.properties = "{ id = 'K', unit = 'm2' }, { id = 'Pht' }, { id = 'Uw', unit = 'kPa*s' }, "
                   "{ id = 'Ug', unit = 'kPa*s' }, { id = 'R', unit = 'kJ/(mol*K)' }, { id = 'T', unit = 'K' }, "
                   "{ id = 'Mg', unit = 'kg/mol' }, { id = 'Rhow', unit = 'kg/m3' }, "
                   "{ id = 'Rhog', unit = 'kg/m3' }, { id = 'Swr' }, { id = 'Sgr' }, { id = 'Pd', unit = 'kPa' }, "
                   "{ id = 'Lambda' }, { id = 'Bp', unit = '1/kPa' }, { id = 'Kww', unit = 'kPa' }, "
                   "{ id = 'gr', unit = 'm/s2' }, { id = 'h', unit = 'm' }";
    if (!consistent)
        f.physicsKeys += ", useConsistentMatrix = false";
    if (gravity)
        f.physicsKeys += ", enabledGravity = true";
    return f;
}

// Puts "multiPhaseFlow" into the plugin's registry (built by a first model).
void registerMultiPhaseMaterial()
{
    Model model;
    ASSERT_TRUE(model.load(unitCell().text())) << model.log();
    auto* registry =
        const_cast<OvpFemPhysicsCommonMaterialFactory*>(OvpFlowFemPhysicsFactory::materialFactory(model.data()));
    ASSERT_NE(registry, nullptr);
    if (registry->typeIndex("multiPhaseFlow") < 0)
        registry->registerMaterial(registry->numMaterialTypes(), "multiPhaseFlow",
                                   &OvpHydraulicMaterialBrooksCorey::instance, false);
}

TEST(FlowFemPhysicsMultiPhase, ElementBlocksOfAUnitSquare)
{
    registerMultiPhaseMaterial();
    const double kw = 1e-12 * 0.0625 / 1e-6, kg = 1e-12 * 0.1875 / 2e-6;
    // phi / Kw + cs.
    const double cww = 0.3 / 2e6 + 1e-5;
    const arma::uvec w{0, 2, 4, 6}, c{1, 3, 5, 7};
    for (const bool consistent : {true, false}) {
        SCOPED_TRACE(consistent);
        Model model;
        ASSERT_TRUE(model.load(multiPhaseSquare(consistent, true).text())) << model.log();
        const arma::vec pw{3, -1, 7, 2}, pc{10, 12, 9, 4};
        model.setNodeValues("P", pw);
        model.setNodeValues("Pc", pc);
        ElementSets sets(8, true, true, true, true);
        ASSERT_EQ(model.physics()->fillElementData(model.element(0), sets.matrices, sets.vectors),
                  OvpFemPhysics::FemOk)
            << model.log();
        const arma::mat K = sets.H(), C = sets.S();
        // Ht = (kw + kg) L, Hc = Hf = kg L.
        EXPECT_LT(arma::abs(arma::mat(K(w, w)) - (kw + kg) * L4).max(), 1e-9 * kw);
        EXPECT_LT(arma::abs(arma::mat(K(w, c)) - kg * L4).max(), 1e-9 * kg);
        EXPECT_LT(arma::abs(arma::mat(K(c, w)) - kg * L4).max(), 1e-9 * kg);
        EXPECT_LT(arma::abs(arma::mat(K(c, c)) - kg * L4).max(), 1e-9 * kg);
        // Storage of the water block only.
        const arma::mat M = consistent ? M4 : arma::mat(arma::eye(4, 4) * 0.25);
        EXPECT_LT(arma::abs(arma::mat(C(w, w)) - cww * M).max(), 1e-12 * cww);
        EXPECT_EQ(arma::abs(arma::mat(C(w, c))).max(), 0.0);
        EXPECT_EQ(arma::abs(arma::mat(C(c, w))).max(), 0.0);
        EXPECT_EQ(arma::abs(arma::mat(C(c, c))).max(), 0.0);
        arma::vec u(8);
        u(w) = pw;
        u(c) = pc;
        EXPECT_LT(arma::abs(sets.internal() - K * u).max(), 1e-9 * kw * 10);
        // Gravity (0, -9.81), densities in g/cm3: the integral of B^T over the
        // square gives +-1/2 on the bottom and top nodes.
        const double gw = (1.0 * kw + 1.2e-3 * kg) * 9.81 / 2, gc = 1.2e-3 * kg * 9.81 / 2;
        const double sign[] = {1, 1, -1, -1};
        const arma::vec F = sets.external();
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(F(2 * k), sign[k] * gw, 1e-9 * gw) << k;
            EXPECT_NEAR(F(2 * k + 1), sign[k] * gc, 1e-9 * gc) << k;
        }
    }
}

TEST(FlowFemPhysicsMultiPhase, SurfaceFlowReachesTheWaterRowsOnly)
{
    registerMultiPhaseMaterial();
    Fixture f = multiPhaseSquare(true, false);
    addSurfaceFlow(f, "2");
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    OvpHydraulic* p = model.physics();
    ElementSets sets(8, false, false, true, false);
    ASSERT_EQ(p->fillElementDataForBc(model.element(0), p->boundaryCondition(OvpHydraulic::SurfacePoreFlow), 0, 0, 0,
                                      sets.matrices, sets.vectors),
              OvpFemPhysics::FemOk)
        << model.log();
    // q = 2 on edge 0-1 of length 1: -1 on each of its nodes' water rows.
    EXPECT_LT(arma::abs(sets.external() - arma::vec{-1, 0, -1, 0, 0, 0, 0, 0}).max(), 1e-14) << sets.external().t();
}

}  // namespace
