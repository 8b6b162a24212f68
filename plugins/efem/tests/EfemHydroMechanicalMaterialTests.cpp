// The hydro-mechanical material at load: a property no kernel reads any
// longer is named in a warning.

#include "tests/EfemModelFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One coupled quad4 of material 'poroElastic', its property row given.
QByteArray siwModel(const QByteArray& siw)
{
    return "Simulation{ name = 'siw', options = { maxThreads = 0 } }\n"
           "StateVar{ id = 'u', unit = 'm', dim = 2 }\nStateVar{ id = 'a1', unit = 'm', dim = 2 }\n"
           "StateVar{ id = 'P', unit = 'kPa' }\nStateVar{ id = 'Pa1', unit = 'kPa' }\n"
           "StateVar{ id = 'Pf', unit = 'kPa', affectedNodes = 'both' }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
           "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'K', unit = 'm/s' }, "
           "{ id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, { id = 'Kww', unit = 'kPa' }, "
           "{ id = 'SPMax', unit = 'kPa' }, { id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, "
           "{ id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' }, { id = 'Ufw', unit = 'kPa*s' }, "
           "{ id = 'Lkt', unit = 'm/(kPa*s)' }, { id = 'Lkb', unit = 'm/(kPa*s)' }" +
           (siw.isEmpty() ? QByteArray() : QByteArray(", { id = 'Siw' }")) +
           "}, values = {{ id = 'one', E = 1000, nu = 0.25, h = 0.5, K = 1e-5, gw = 10, Pht = 0.2, "
           "Kww = 2.2e6, SPMax = 100, Kn = 1e6, Ks = 1e5, Gf = 0.1, Gap = 1e-3, Ufw = 1e-6, Lkt = 0, Lkb = 0" +
           (siw.isEmpty() ? QByteArray() : ", Siw = " + siw) +
           " }} }\n"
           "Mesh{ id = 'e', typeName = 'Efem.mesh', useGhostNodes = true, stateVars = { 'u', 'a1', 'P', 'Pa1', "
           "'Pf' }, coordinateDim = 2, coordinateUnit = 'm', cellProperties = { 'mat' }, "
           "nodeData = {{0,0},{1,0},{1,1},{0,1},{2,0},{2,1}}, cellData = {{ cellType = 'quad4', cellGroup = 'all', "
           "mat = 1, cellList = {{1,2,3,4},{2,5,6,3}} }} }\n"
           "PhysicalMethod{ id = 'p', typeName = 'Efem.HydroMechanic', type = 'fem', mesh = 'e', "
           "materials = 'poroElastic' }\n";
}

int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A stored model that still sets "Siw" loads, with one warning that names
// the property and the material however many elements use it; without it
// nothing is said.
TEST_F(EfemMeshModel, UnreadInitialSaturationIsNamedOnceAtLoad)
{
    const std::string warning =
        "Efem: Material 'poroElastic': property 'Siw' (initial water saturation) is not read; the saturation "
        "follows from the retention law alone.";
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(siwModel("0.3"), ""))) << model.log();
    EXPECT_EQ(count(model.log(), warning), 1) << model.log();

    OvModelHarness plain(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(plain.loadModel(OvModelHarness::withScript(siwModel(""), ""))) << plain.log();
    EXPECT_EQ(count(plain.log(), "'Siw'"), 0) << plain.log();
}

}  // namespace
