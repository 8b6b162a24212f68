// The solver as a model file meets it: declared in a NumericalSolver
// section, loaded by the driver from the build's plugin folder, and found by
// id by the Lua spline functions.

#include "InterpolatorMeshFixtures.h"

#include "OvLuaSpatialIndex.h"

#include "log/OvLog.h"
#include "model/OvModelData.h"
#include "model/OvNumSolver.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "plugin/OvPluginObjectFactory.h"
#include "testsupport/OvModelHarness.h"

#include <luakit/LuaEnv.h>

#include <QCoreApplication>
#include <QFile>
#include <QPluginLoader>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>
#include "OrvaTestPaths.h"

namespace {


// A source mesh of two nodes and a destination of four.
const QByteArray meshes = "Mesh{ id = 'src', typeName = 'OrvaMesh.nodes', coordinateDim = 1, nodeData = {{0},{1}} }\n"
                          "Mesh{ id = 'dst', typeName = 'OrvaMesh.nodes', coordinateDim = 1,"
                          "      nodeData = {{0},{0.5},{1},{3}} }\n";

// One simulation loaded from a model text, its log kept as text.
class Model : public OvModelHarness
{
public:
    Model() : OvModelHarness(ORVA_PLUGIN_DIR) {}
    bool load(const QByteArray& text, const QByteArray& script = "")
    {
        return loadModel(withScript(
            "Simulation{ name = 'test', options = { maxThreads = 0 } }\nStateVar{ id = 'T' }\n" + meshes + text, script));
    }
    // A brute-force spatial index over a mesh's nodes, as the global si.
    void addIndex(const QString& meshId)
    {
        const OvMesh* m = mesh(meshId);
        ASSERT_NE(m, nullptr);
        _coords.reset(m->nodeCoordAccessor(Unit(), m->logger()));
        _index = std::make_unique<TestNodeIndex>(m, _coords.get());
        lua_State* L = simulation().env()->state();
        OvLuaObject::pushNew(L, new OvLuaSpatialIndex(_index.get(), false, m->logger()));
        lua_setglobal(L, "si");
    }
    OvNumSolver* solver(const QString& id) const { return data()->solutionData()->numSolvers().value(id); }

private:
    // Gone before the simulation the base class clears.
    std::unique_ptr<OvValueAccessor> _coords;
    std::unique_ptr<TestNodeIndex> _index;
};

}  // namespace

TEST(DirectSolverModel, TheSplineFunctionsFindTheSolverById)
{
    Model model;
    ASSERT_TRUE(model.load("NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }\n",
                           "local src, dst = modelData:mesh('src'), modelData:mesh('dst')\n"
                           "src:addNodeValueSet(ValueInfo('node attribute', {id = 'v'}))\n"
                           "dst:addNodeValueSet(ValueInfo('node attribute', {id = 'v'}))\n"
                           "local f, h = src:nodeValueAccessor('v'), dst:nodeValueAccessor('v')\n"
                           "f:setValue(1, 1.0) f:setValue(2, 0.0)\n"
                           "for n = 1, 4 do h:setValue(n, 99) end\n"
                           "assert(splineMeshNodesToMeshNodes(2.0, 'radius', si, f, dst, h, 'solver'))\n"
                           "assert(math.abs(h:value(2) - 10.125 / 19) < 1e-12, h:value(2))\n"
                           "assert(math.abs(h:value(1) - 1) < 1e-12 and h:value(4) == 0)\n"))
        << model.log();
    OvNumSolver* solver = model.solver("solver");
    ASSERT_NE(solver, nullptr);
    EXPECT_STREQ(solver->pluginName(), "DirectSolver");
    EXPECT_STREQ(solver->pluginType(), "ns");
    EXPECT_STREQ(solver->pluginCategory(), "NumericSolver");
    model.addIndex("src");
    EXPECT_TRUE(model.run()) << model.log();
}

TEST(DirectSolverModel, DefinitionsLoadWithWarningsAndUnknownTypesAreRefused)
{
    {
        Model model;
        ASSERT_TRUE(model.load("NumericalSolver{ id = 's', typeName = 'DirectSolver.ns', matrixBuildMode = 'nope' }\n"))
            << model.log();
        EXPECT_TRUE(model.logged("DirectSolver: Unknown value for the 'matrixBuildMode' field. The default matrix "
                                 "type will be used.."))
            << model.log();
        EXPECT_NE(model.solver("s"), nullptr);
    }
    {
        Model model;
        EXPECT_FALSE(model.load("NumericalSolver{ id = 's', typeName = 'DirectSolver.nss' }\n"));
        EXPECT_TRUE(model.logged("Plugin 'DirectSolver' has no type 'nss' in category 'NumericSolver'; its types: "
                                 "'ns'."))
            << model.log();
    }
}

TEST(DirectSolverModel, TheFactoryCreatesTheSolverByTypeOnly)
{
    OvModelHarness::application();
    QPluginLoader loader(QStringLiteral(ORVA_PLUGIN_DIR "/directSolver.so"));
    QObject* root = loader.instance();
    auto* factory = qobject_cast<OvPluginObjectFactory*>(root);
    ASSERT_NE(factory, nullptr) << loader.errorString().toStdString();
    EXPECT_EQ(loader.metaData().value("className").toString(), "OvpDirectSolverFactory");
    EXPECT_EQ(loader.metaData().value("IID").toString(), OvPluginObjectFactory_iid);
    for (const char* name : {"OvpDirectSolverFactory", "OvPluginObjectFactory", OvPluginObjectFactory_iid})
        EXPECT_NE(root->qt_metacast(name), nullptr) << name;
    EXPECT_EQ(factory->versionInfo(),
              QStringList({"2.1.0", "Jun-10-2024", "3505", "Jun-10-2024 19:18:11", "4121",
                           "plugins/numSolver/directSolver"}));
    EXPECT_EQ(factory->revisionDependencies(), QStringList({"utils/luakit", "3871", "orvaCoreLib", "4121"}));
    EXPECT_EQ(factory->create("NumericSolver", "ps", nullptr, "x", QString()), nullptr);
    std::unique_ptr<OvPluginObject> solver(factory->create("Mesh", "ns", nullptr, "x", QString()));
    ASSERT_NE(dynamic_cast<OvNumSolver*>(solver.get()), nullptr);
    EXPECT_EQ(solver->pluginTypeName(), "DirectSolver.ns");
    EXPECT_STREQ(solver->logger().qtCategory(InfoLevel).categoryName(), "plugin.DirectSolver.info");
}
