// The single-surface, cap and plastic-damage returns allocate nothing: a
// plastic call at a material point, after a first one, asks the heap for no
// block (operator new or an aligned matrix block), as the elastic call does
// not.

#include "OvpAlignedAllocationCounter.h"
#include "OvpMaterialPointFixture.h"

#include "testsupport/OvAllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

using namespace solidtest;

// A running total, so only the difference of two readings means anything: loading the model and
// filling the point have their own blocks in it.
long heapBlocks() { return OvAllocationCount() + OvpAlignedAllocationCount(); }

// One row of the table, run on a point of its own. Several rows share a material, so name, not
// material, tells them apart in a failure trace and in the printed line.
struct ReturnCase {
    const char* name;
    const char* material;
    Constants constants;
    arma::vec strain;
    arma::vec oldStress;  // empty: from rest
    // Written to the point only together with a non-empty oldStress; in the other rows the value
    // is ignored.
    double oldHardening;
    // This step runs before oldStress and oldHardening are written. Cam-Clay leaves it false: its
    // initial conditions are refused until the old hardening is negative.
    bool initialise = false;  // the material's initial conditions first
};

// A loading strain that yields each surface from rest (or from the old
// stress given), as the benchmarks call them.
std::vector<ReturnCase> returnCases()
{
    // 17 significant digits, so that the text reads back as the same double.
    const QByteArray deg30 = QByteArray::number(M_PI / 6, 'g', 17);
    const Constants frictional{{"E", "2e5"}, {"nu", "0.25"}, {"Coh", "50"}, {"Phi", deg30}, {"Psi", deg30}};
    // Not a pure shear: the normal strains sum to -0.0018, so the frictional surfaces are reached
    // under compression.
    const arma::vec shear{-0.002, 0.0005, -0.0003, 0.001, -0.0004, 0.0002};
    // A hydrostatic compaction beyond each cap from its initial position.
    const arma::vec compaction{-3e-3, -3e-3, -3e-3, 0, 0, 0};
    // With E = 2e5 and nu = 0.25 the bulk modulus is 133333, so the compaction above, a volume
    // strain of -0.009, has an elastic mean stress of -1200.
    const Constants cap{{"E", "2e5"},        {"nu", "0.25"},        {"Alpha", "1000"},       {"Beta", "1e-4"},
                        {"Lambda", "800"},   {"Theta", "0.1"},      {"InitialCenter", "-1000"}, {"Ratio", "2"},
                        {"CutOff", "1000"},  {"MaxVolStrain", "0.05"}, {"VolStrainRate", "1e-4"}};
    // Both plastic-damage rows use this set and the strain alone picks the branch. The bulk
    // modulus is 1.667e7: the cracking row's volume strain of 2.4e-4 gives an elastic mean stress
    // of +4000, the crushing row's -1.65e-3 gives -27500.
    const Constants plasticDamage{
        {"E", "3e7"},     {"nu", "0.2"},   {"Fcm", "30000"},  {"Rcm", "0.0022"},  {"Ft0", "3000"},
        {"Fbt", "3480"},  {"Ftc", "12000"}, {"Fc0", "10000"}, {"Fbc", "34800"},   {"Rho", "0.6"},
        {"Gf", "0.1"},    {"Gc", "20"},    {"Lch", "0.1"},    {"Coh", "3000"},    {"Phi", "0.5"},
        {"Psi", "0.3"},   {"Alpha", "1"},  {"Beta", "0.9"},   {"Gamma", "0.2"},   {"A", "10"},
        {"InitialCenter", "-1e4"}, {"Ratio", "2"}, {"MaxVolStrain", "0.05"}, {"VolStrainRate", "1e-4"}};
    // A strain must carry its row well past yield. In the first vonMises row G = 2e5 / 2.6 =
    // 76923, so a shear strain of 0.01 gives an elastic shear stress of 769 and an equivalent
    // stress of 1332, against Sy0 = 250.
    return {
        {"elastic", "elastic", {{"E", "200"}, {"nu", "0.25"}}, {1e-4, 0, 0, 1e-4, 0, 0}, {}, 0.0},
        {"vonMises", "vonMises", {{"E", "2e5"}, {"nu", "0.3"}, {"Sy0", "250"}, {"K", "1e4"}},
         {0, 0, 0, 0.01, 0, 0}, {}, 0.0},
        {"vonMises perfect", "vonMises", {{"E", "2e5"}, {"nu", "0.3"}, {"Sy0", "250"}}, shear, {}, 0.0},
        {"druckerPrager implicit", "druckerPrager", with(frictional, {{"returnAlgorithm", "2"}}), shear, {}, 0.0},
        {"druckerPrager closed form", "druckerPrager", with(frictional, {{"returnAlgorithm", "5"}}), shear, {}, 0.0},
        {"mohrCoulomb", "mohrCoulomb", with(frictional, {{"Psi", "0"}, {"returnAlgorithm", "2"}}), shear, {}, 0.0},
        {"modifiedMohrCoulomb", "modifiedMohrCoulomb", with(frictional, {{"Psi", "0"}, {"returnAlgorithm", "2"}}),
         shear, {}, 0.0},
        {"extendedDruckerPrager", "extendedDruckerPrager",
         {{"E", "2e5"}, {"nu", "0.25"}, {"Coh", "50"}, {"Phi", "0.5"}, {"Psi", "0.2"}, {"K", "0.8"}}, shear, {}, 0.0},
        {"ladeKim", "ladeKim", frictional, shear, {}, 0.0},
        {"generalYieldSurface", "generalYieldSurface",
         {{"E", "1e5"}, {"nu", "0.3"}, {"Coh", "10"}, {"Phi", "0.5"}, {"Psi", "0.2"}, {"Alpha", "1"}, {"Beta", "0.9"},
          {"Gamma", "0.2"}, {"A", "5"}},
         {0, 0, 0, 0.002, 0, 0}, {}, 0.0},
        {"modifiedCamClay", "modifiedCamClay",
         {{"E", "1e4"}, {"nu", "0.3"}, {"M", "1.2"}, {"l", "0.2"}, {"k", "0.04"}, {"e0", "1"}}, shear,
         {-200, -200, -200, 0, 0, 0}, -200.0},
        {"capModel implicit", "capModel", with(cap, {{"returnAlgorithm", "2"}}), compaction, {}, 0.0, true},
        {"capModel complementarity", "capModel", with(cap, {{"returnAlgorithm", "4"}}), compaction, {}, 0.0, true},
        {"capModel Newton-Krylov", "capModel", with(cap, {{"returnAlgorithm", "3"}}), compaction, {}, 0.0, true},
        {"capGeneralYieldSurface", "capGeneralYieldSurface",
         {{"E", "2e5"}, {"nu", "0.25"}, {"Coh", "100"}, {"Phi", "0.3"}, {"Psi", "0.3"}, {"Alpha", "1"},
          {"Beta", "0.9"}, {"Gamma", "0.2"}, {"A", "10"}, {"InitialCenter", "-1000"}, {"Ratio", "2"},
          {"MaxVolStrain", "0.05"}, {"VolStrainRate", "1e-4"}},
         compaction, {}, 0.0, true},
        {"capMohrCoulomb", "capMohrCoulomb",
         {{"E", "1e5"}, {"nu", "0.3"}, {"Coh", "10"}, {"Phi", "0.5"}, {"Psi", "0.2"}, {"Pa", "300"}, {"R", "2"}},
         compaction, {}, 0.0, true},
        {"crackingCrushingPlasticDamage cracking", "crackingCrushingPlasticDamage", plasticDamage,
         {2.25e-4, 0.45e-4, -0.3e-4, 0.75e-4, 0.15e-4, -0.45e-4}, {}, 0.0, true},
        {"crackingCrushingPlasticDamage crushing", "crackingCrushingPlasticDamage", plasticDamage,
         {-6e-4, -5e-4, -5.5e-4, 1e-4, 0, 0.5e-4}, {}, 0.0, true},
    };
}

TEST(SolidFemPhysicsReturns, APlasticCallAllocatesNothing)
{
    for (const ReturnCase& c : returnCases()) {
        SCOPED_TRACE(c.name);
        Point p;
        // A failed ASSERT leaves the whole test, so the rows after it do not run.
        ASSERT_TRUE(p.load(c.material, c.constants)) << p.model.log();
        if (c.initialise) {
            ASSERT_TRUE(p.material->setInitialConditions(p.e, p.mp, &p.nat, p.mask));
        }
        if (!c.oldStress.is_empty()) {
            p.set(OvpMechanicPoint::oldStress, c.oldStress);
            p.setAttrScalar(OvpMaterialElastoplastic::OldHardening, c.oldHardening);
        }
        arma::mat D;
        // The call that may allocate. It also leaves D at its full size: 36 entries are more than
        // the 16 Armadillo keeps inside the object, so sizing D later would be counted.
        ASSERT_TRUE(p.call(c.strain, D)) << p.model.log();
        // Copied before the counter is read, to stay out of the measured span.
        const arma::vec first = p.get(OvpMechanicPoint::newStress);
        const long before = heapBlocks();
        // No strain is passed: the model works from the one the first call left at the point. The
        // two-entry vector fits inside its object and takes no block.
        const bool ok = p.material->mechanicalConstitutiveModel(p.e, D, p.mp, &p.nat, arma::vec{0, 0}, p.mask, p.ps);
        const long blocks = heapBlocks() - before;
        // Checked only after the second reading, since assertions and printing may allocate
        // themselves.
        ASSERT_TRUE(ok);
        std::printf("%s: %ld heap blocks\n", c.name, blocks);
        EXPECT_EQ(blocks, 0);
        // The same call gives the same state: the point was not changed.
        EXPECT_TRUE(arma::approx_equal(p.get(OvpMechanicPoint::newStress), first, "reldiff", 1e-14));
        // Guards the count above: a strain that stayed elastic would also give 0 blocks and prove
        // nothing about the return. The std::string makes this a comparison of text, not of
        // pointers.
        if (std::string(c.material) != "elastic") {
            EXPECT_EQ(p.scalar(OvpMechanicPoint::newState), 1.0) << "the call was not plastic";
        }
    }
}

}  // namespace
