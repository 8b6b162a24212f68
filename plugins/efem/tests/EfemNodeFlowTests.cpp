// The nodal flows of the enriched hydro-mechanics (volumeFluxMode = 'node'):
// at a held pressure, "vFm" (the P rows, both phases) and "vFnw" (the Pa2
// rows, the non-wetting phase) are the phase's inflow there.

#include "tests/EfemModelFixture.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <vector>

namespace {

// A 1 x 3 column of unit quad4 cells (plane width 0.5 m), its base held and
// fed q = 1e-6 m3/s at each base node ("node pore flow" is an extraction,
// hence -q), its top (nodes 7, 8) drained; two-phase, both phases are fed
// and the column starts at the top's pc = 500 kPa, where the retention
// law's capacity is small and a few steps reach the steady state.
// Saturated (topPc = -20, below the entry pressure, no non-wetting feed) only
// the wetting phase is fed.
QByteArray column(bool twoPhase, const QByteArray& topPc = "500")
{
    const bool saturated = topPc.startsWith('-');
    const QByteArray vars = twoPhase ? "'u', 'a1', 'P', 'Pa1', 'Pf', 'Pa2', 'Pa3', 'Pfnw'" : "'u', 'a1', 'P', 'Pa1', 'Pf'";
    const QByteArray top = twoPhase ? "{ id = 'P' }, { id = 'Pa2' } }, nodeValues = { { 7, 0, " + topPc + " }, { 8, 0, " +
                                          topPc + " } }"
                                    : "{ id = 'P' } }, nodeValues = { { 7, 0 }, { 8, 0 } }";
    const QByteArray qn = saturated ? "0" : "-1e-6";
    const QByteArray feed = twoPhase ? "{ id = 'qw' }, { id = 'qa2' } }, nodeValues = { { 1, -1e-6, " + qn +
                                           " }, { 2, -1e-6, " + qn + " } }"
                                     : "{ id = 'qw' } }, nodeValues = { { 1, -1e-6 }, { 2, -1e-6 } }";
    return "Simulation{ name = 'flows', options = { maxThreads = 0 } }\n"
           "StateVar{ id = 'u', unit = 'm', dim = 2 }\nStateVar{ id = 'a1', unit = 'm', dim = 2 }\n"
           "StateVar{ id = 'P', unit = 'kPa' }\nStateVar{ id = 'Pa1', unit = 'kPa' }\n"
           "StateVar{ id = 'Pf', unit = 'kPa', affectedNodes = 'both' }\nStateVar{ id = 'Pa2', unit = 'kPa' }\n"
           "StateVar{ id = 'Pa3', unit = 'kPa' }\nStateVar{ id = 'Pfnw', unit = 'kPa', affectedNodes = 'both' }\n"
           "PropertySet{ id = 'rock', typeName = 'OrvaPropertySet.ps', properties = {"
           " { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'K', unit = 'm/s' },"
           " { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, { id = 'Kww', unit = 'kPa' }, { id = 'SPMax', unit = 'kPa' },"
           " { id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Gf', unit = 'kPa*m' },"
           " { id = 'Gap', unit = 'm' }, { id = 'Ufw', unit = 'kPa*s' }, { id = 'Lkt', unit = 'm/(kPa*s)' },"
           " { id = 'Lkb', unit = 'm/(kPa*s)' }, { id = 'Cf', unit = 'kPa' }, { id = 'Phif', unit = 'rad' },"
           " { id = 'Psif', unit = 'rad' }, { id = 'Tcut', unit = 'kPa' }, { id = 'Srw' }, { id = 'Pbb', unit = 'kPa' },"
           " { id = 'Ufnw', unit = 'kPa*s' }, { id = 'gnw', unit = 'kN/m3' }, { id = 'Kim', unit = 'm2' } },"
           " values = { { id = 'rock', E = 1e6, nu = 0.25, h = 0.5, K = 1e-5, gw = 10, Pht = 0.2, Kww = 2.2e6,"
           " SPMax = 100, Kn = 1e6, Ks = 1e5, Gf = 0.1, Gap = 1e-3, Ufw = 1e-6, Lkt = 0, Lkb = 0, Cf = 10, Phif = 0.5,"
           " Psif = 0, Tcut = 50, Srw = 0.2, Pbb = 10, Ufnw = 2e-5, gnw = 8, Kim = 1e-12 } } }\n"
           "Mesh{ id = 'e', typeName = 'Efem.mesh', coordinateDim = 2, coordinateUnit = 'm', useGhostNodes = true,"
           " stateVars = { " + vars + " }, cellProperties = { 'rock' },"
           " nodeData = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 }, { 0, 2 }, { 1, 2 }, { 0, 3 }, { 1, 3 } },"
           " cellData = { { cellType = 'quad4', cellGroup = 'rock', rock = 1,"
           " cellList = { { 1, 2, 4, 3 }, { 3, 4, 6, 5 }, { 5, 6, 8, 7 } } } }" +
           (twoPhase ? ", gaussAttributes = { { id = 'Sw' } }" : "") + " }\n"
           "BoundaryCondition{ id = 'base', type = 'node displacements', mesh = 'e', properties = {"
           " { id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 } }, nodeValues = { { 1, 0, 0 }, { 2, 0, 0 } } }\n"
           "BoundaryCondition{ id = 'top', type = 'node pore pressure', mesh = 'e', properties = { " + top + " }\n"
           "BoundaryCondition{ id = 'feed', type = 'node pore flow', mesh = 'e', properties = { " + feed + " }\n"
           "PhysicalMethod{ id = 'p', typeName = 'Efem.HydroMechanic', type = 'fem', mesh = 'e', materials = 'poroElastic',"
           " boundaryConditions = { 'base', 'top', 'feed' }, volumeFluxMode = 'node'" +
           (twoPhase ? ", gaussAttributes = { Sw = 'Sw' }" : "") + " }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n";
}

// Newton's load criterion does not reach 1e-5 at these steps in this
// unloaded column; the steps at the steady state take no iteration.
QByteArray script(bool twoPhase, const QByteArray& topPc = "500")
{
    return "local s = efem.init('p', 'ns', { type = 'transient nonlinear', tolerance = 1e-3, iterationsMax = 20 },"
           " { noPostProcessing = true" + QByteArray(twoPhase ? ", multiPhasic = true" : "") + " })\n"
           "local mesh = modelData:mesh('e')\n" +
           (twoPhase ? "local pc = mesh:nodeValueAccessor('Pa2')\nfor i = 1, 8 do pc:setValue(i, " + topPc + ") end\n" : "") +
           R"(
for step = 1, 6 do
  local _, _, converged = efem.step(s, 1e4, true)
  if converged ~= 1 then error('step ' .. step .. ' did not converge') end
end
local both, nw = mesh:nodeValueAccessor('vFm'), mesh:nodeValueAccessor('vFnw')
local line = 'flows:'
for _, n in ipairs({ 7, 8 }) do
  line = line .. string.format(' %.17g %.17g', both:value(n)(1), nw and nw:value(n) or 0)
end
print(line)
print(nw and 'vFnw bound' or 'no vFnw')
)";
}

// At the steady state the top lets out what the base takes in: each top
// node's vFm is -q; two-phase, the non-wetting phase carries it all (its
// vFnw -q too, the wetting one at rest). Without Pa2 there is no vFnw,
// whose rows would otherwise be the displacement's.
TEST(EfemNodeFlows, HeldTopLetsOutTheSteadyInflow)
{
    const double q = 1e-6;
    for (const bool twoPhase : {false, true}) {
        SCOPED_TRACE(twoPhase ? "two-phase" : "single-phase");
        OvModelHarness model(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(column(twoPhase), script(twoPhase)))) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        EXPECT_TRUE(model.logged(twoPhase ? "vFnw bound" : "no vFnw")) << model.log();
        std::vector<double> v;
        for (const QString& line : QString::fromStdString(model.log()).split('\n')) {
            if (!line.contains(QStringLiteral("flows:")))
                continue;
            for (const QString& w : line.mid(line.indexOf(QStringLiteral("flows:")) + 6).split(' ', Qt::SkipEmptyParts))
                v.push_back(w.toDouble());
        }
        ASSERT_EQ(v.size(), 4u) << model.log();
        for (int node = 0; node < 2; ++node) {
            EXPECT_NEAR(v[size_t(2 * node)], -q, 1e-6 * q) << node;
            if (twoPhase) {
                EXPECT_NEAR(v[size_t(2 * node + 1)], -q, 1e-6 * q) << node;
            }
        }
    }
}

// Held saturated, at pc = -20 below the entry pressure, the top lets out
// the wetting phase alone: vFnw is 0 there, not the saturation's
// extension below the entry pressure.
TEST(EfemNodeFlows, TopHeldBelowTheEntryPressureLetsOutNoNonWettingPhase)
{
    const double q = 1e-6;
    OvModelHarness model(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(column(true, "-20"), script(true, "-20")))) << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    std::vector<double> v;
    for (const QString& line : QString::fromStdString(model.log()).split('\n'))
        if (line.contains(QStringLiteral("flows:")))
            for (const QString& w : line.mid(line.indexOf(QStringLiteral("flows:")) + 6).split(' ', Qt::SkipEmptyParts))
                v.push_back(w.toDouble());
    ASSERT_EQ(v.size(), 4u) << model.log();
    for (int node = 0; node < 2; ++node) {
        EXPECT_NEAR(v[size_t(2 * node)], -q, 1e-6 * q) << node;
        EXPECT_LE(std::abs(v[size_t(2 * node + 1)]), 1e-12 * q) << node;
    }
}

}  // namespace
