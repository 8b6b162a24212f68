// The hydro-mechanical continuum as model files meet it: a solid and a flow
// sub-physics under one coupled physics, loaded through the driver, against
// the closed forms of Biot's poro-elasticity.

#include "coupling/OvpHydroMechanical.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpPorousElasticMaterial.h"
#include "plugin/OvpHmCoupledFemPhysicsFactory.h"

#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvElementDof.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "testsupport/OvModelHarness.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Model : public OvModelHarness
{
public:
    Model() : OvModelHarness(ORVA_PLUGIN_DIR) {}
    arma::vec node(const char* id, int n) const
    {
        auto* m = dynamic_cast<OvElementMesh*>(mesh("m"));
        std::unique_ptr<OvValueAccessor> acc(m->nodeValueAccessor(id, Unit(), m->logger()));
        return arma::vec(acc->value(n), acc->info()->size());
    }
    OvpHydroMechanical* physics() const
    {
        return dynamic_cast<OvpHydroMechanical*>(data()->solutionData()->physics().value("hm"));
    }
};

// A unit cube of one hex8, rollers on x = 0, y = 0, z = 0, the pressure
// load P on the three other faces, sealed: an isotropic undrained load.
// The constants name "E", "nu", "Pht", "K", "gw" and any of "Kss", "Kww".
QByteArray cube(const QByteArray& constants, const QByteArray& keys = "")
{
    return QByteArray("Simulation{ name = 'hm', options = { maxThreads = 0 } }\n") +
           "StateVar{ id = 'u', unit = 'm', dim = 3 }\n"
           "StateVar{ id = 'P', unit = 'kPa' }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { { id = 'E', unit = 'kPa' }, "
           "{ id = 'nu' }, { id = 'Pht' }, { id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }" +
           QByteArray(constants.contains("Kss") ? ", { id = 'Kss', unit = 'kPa' }" : "") +
           (constants.contains("Kww") ? ", { id = 'Kww', unit = 'kPa' }" : "") + " }, values = {{ id = 'one', " +
           constants +
           " }} }\n"
           "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', "
           "stateVars = { 'u', 'P' }, cellProperties = { 'mat' }, nodeData = { {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, "
           "{0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1} }, cellData = {{ cellType = 'hex8', "
           "cellGroup = 'all', mat = 1, cellList = { {1, 2, 3, 4, 5, 6, 7, 8} } }}, nodeSetData = { "
           "{ id = 'x0', nodeList = {1, 4, 5, 8} }, { id = 'y0', nodeList = {1, 2, 5, 6} }, "
           "{ id = 'z0', nodeList = {1, 2, 3, 4} } }, boundaryFaceData = { { id = 'outer', "
           "cellList = { {1, 3}, {1, 4}, {1, 6} } } } }\n"
           "BoundaryCondition{ id = 'rollers', type = 'node displacements', mesh = 'm', properties = { "
           "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 } }, "
           "nodeValues = { { 'x0', 0 }, { 'y0', nil, 0 }, { 'z0', nil, nil, 0 } } }\n"
           "BoundaryCondition{ id = 'load', type = 'pressure load', mesh = 'm', properties = { "
           "{ id = 'pl', unit = 'kPa' } }, faceValues = { { 'outer', 100 } } }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'hm', typeName = 'HmCoupledFemPhysics.3D', type = 'fem', mesh = 'm', "
           "materials = 'poroElastic', boundaryConditions = { 'rollers', 'load' }" +
           keys + " }\n";
}

const char* const kUndrainedStep = "local s = fem.initTransientSolver('hm', 'ns')\nfem.transientStep(s, 1e-6, true)";

// K = 1e7 kPa (E = 1.2e7, nu = 0.3), phi = 0.1, Kw = 2.2e6: a sealed
// sample takes an isotropic load P with p = B P and eps_v = -P / Ku.
TEST(HmModel, UndrainedIsotropicLoad)
{
    const QByteArray base = "E = 1.2e7, nu = 0.3, K = 1e-7, gw = 10, ";
    const struct {
        const char* name;
        QByteArray constants;
        double B;   // p / P
        double Ku;  // P / -eps_v (0: no volume change)
    } cases[] = {
        // alpha = 0.75, 1/M = 6.170455e-8: Ku = K + alpha^2 M.
        {"compressible", base + "Pht = 0.1, Kss = 4e7, Kww = 2.2e6", 0.635838, 1.911602e7},
        // Incompressible grains and water: B = 1, no volume change.
        {"incompressible", base + "Pht = 0.1", 1.0, 0.0},
        // Grains as stiff as the skeleton: alpha = 0, the drained response.
        {"uncoupled", base + "Pht = 0.1, Kss = 1e7, Kww = 2.2e6", 0.0, 1e7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        ASSERT_TRUE(m.loadModel(OvModelHarness::withScript(cube(c.constants), kUndrainedStep))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        for (int n = 0; n < 8; ++n)
            EXPECT_NEAR(m.node("P", n)(0), 100.0 * c.B, 1e-4) << "node " << n;
        const double eps = c.Ku > 0.0 ? -100.0 / c.Ku : 0.0;
        // Node 7 (1, 1, 1): every component is a third of eps_v.
        const arma::vec u = m.node("u", 6);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(u(k), eps / 3.0, 1e-6 * std::abs(eps) + 1e-15) << "component " << k;
    }
}

}  // namespace
