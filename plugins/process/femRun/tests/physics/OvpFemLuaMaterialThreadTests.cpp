// A Lua user material called on eight worker threads at once, each with its
// own Lua state and copy of the function, gives the closed-form values.

#include "OvpFemPhysicsTestFixture.h"

#include "materials/OvpFemPhysicsCommonLuaMaterial.h"
#include "materials/OvpFemPhysicsCommonMaterial.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"

#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvPluginData.h"
#include "thread/OvThread.h"
#include "thread/OvThreadManager.h"
#include "thread/OvThreadTask.h"

#include "luakit/LuaFunction.h"

#include <qtaux/QtHardwareInfo.h>

namespace {

using LuaMaterial = OvpFemPhysicsCommonLuaMaterial<OvpFemPhysicsCommonMaterial>;

const char* const kMaterial = R"(
return {
  metadataMap = { properties = { { id = 'E' } }, gaussAttributes = { { id = 's' } } },
  f = function(input, output) output.gaussAttributes.s = input.properties.E * (input.geometry.ip + 1) end,
}
)";

OvPluginData*& threadData()
{
    static OvPluginData* data = nullptr;
    return data;
}

OvpFemPhysicsCommonMaterial* createUser(OvSimulationData*, int index, const QString& name, const OvLogCategory& logger)
{
    return new LuaMaterial(threadData(), index, name, logger);
}

// The material at every integration point of a range of cells.
class PointsTask : public OvThreadTask
{
public:
    PointsTask(const LuaMaterial* material, const OvCellMesh* mesh, int first, int last, std::atomic<int>* failures)
        : _material(material), _mesh(mesh), _first(first), _last(last), _failures(failures)
    {
    }
    OvThreadTaskResult run(const OvThread*) override
    {
        for (int c = _first; c < _last; ++c) {
            const auto* e = static_cast<const OvElement*>(_mesh->cell(c));
            for (int ip = 0; ip < 4; ++ip) {
                auto* d = _material->prepareUserMethodCall("f", e, ip, nullptr);
                if (!d || !d->call())
                    ++*_failures;
                if (d)
                    d->cleanup();
            }
        }
        return OvTaskSuccess;
    }

private:
    const LuaMaterial* _material;
    const OvCellMesh* _mesh;
    int _first;
    int _last;
    std::atomic<int>* _failures;
};

TEST_F(PhysicsTest, LuaMaterialOnEightThreads)
{
    const int threads = 8;
    const int cellsPerThread = 2500;  // 10^4 points each
    QtHardwareInfo hw;
    hw.numLogicalProcessors = threads;
    hw.numPhysicalProcessors = threads;
    hw.cacheLineSize = 64;
    OvThreadManager manager(&hw, QVariant(threads));

    _mesh = new UnitMesh(2);
    for (int i = 0; i <= threads * cellsPerThread; ++i) {
        _mesh->addNode(i, 0);
        _mesh->addNode(i, 1);
    }
    for (int c = 0; c < threads * cellsPerThread; ++c)
        _mesh->addCell(OV_QUAD4, {2 * c, 2 * c + 2, 2 * c + 3, 2 * c + 1});
    ASSERT_TRUE(_sim.modelData()->addMesh(_mesh));
    ASSERT_TRUE(_mesh->addCellAttributeSet(new OvValueInfo("E", "E", Unit(), OV_VK_CELL_ATTRIBUTE, OV_DIM_SCALAR, 1, 1)));
    {
        std::unique_ptr<OvCellAccessor> e(_mesh->cellAttributeAccessor("E", Unit(), physicsLogger()));
        for (int c = 0; c < _mesh->numCells(); ++c)
            ASSERT_TRUE(e->accessor()->setScalarValue(c, c + 1.0));
    }

    // The main state's copy, then one Lua state and copy per worker; the
    // states outlive the plugin data that refers to them.
    std::vector<std::unique_ptr<AutoLuaEnv>> workers;
    QString error;
    _env.setTop(0);
    ASSERT_TRUE(_env.runScriptStr(QString(kMaterial), QString(), "material", error)) << error.toStdString();
    QVariant def = _env.toVariant(LuaEnv::KeepOnStack, 1);
    LuaEnv::clearReferences(def, true, false, true);
    OvPluginData data(def.toMap());
    for (int t = 1; t <= threads; ++t) {
        workers.emplace_back(new AutoLuaEnv);
        LuaEnv& lua = *workers.back();
        ASSERT_TRUE(lua.runScriptStr(QString(kMaterial), QString(), "material", error)) << error.toStdString();
        LuaTable table(&lua, 1);
        QVariant f = table.getField("f");
        auto* copy = new LuaFunction(f.value<LuaFunction>());
        copy->makeRef();
        data.setLuaFunction("f", t, copy);
        lua.setTop(0);
    }
    threadData() = &data;
    OvpFemPhysicsCommonMaterialFactory factory;
    factory.registerMaterial(0, "user", createUser, true);
    newPhysics(&factory);
    describe("cellTypes", int(OV_QUAD4));
    describe("materialTable", "materials");
    ASSERT_TRUE(load()) << logged().join('\n').toStdString();
    const auto* material = static_cast<const LuaMaterial*>(_physics->materialList().value(0));
    ASSERT_NE(material, nullptr);

    std::atomic<int> failures{0};
    for (int t = 0; t < threads; ++t)
        manager.addTask(new PointsTask(material, _mesh, t * cellsPerThread, (t + 1) * cellsPerThread, &failures), 0);
    ASSERT_EQ(manager.runTasks(threads), OvTaskSuccess);
    EXPECT_EQ(failures.load(), 0) << logged().value(0).toStdString();
    const QVector<int> ranOn = manager.taskAffinity();
    EXPECT_GT(QSet<int>(ranOn.begin(), ranOn.end()).size(), 1);

    OvGaussAccessor* s = material->gaussAttrAc(0);
    ASSERT_NE(s, nullptr);
    int wrong = 0;
    for (int c = 0; c < _mesh->numCells(); ++c)
        for (int ip = 0; ip < 4; ++ip)
            wrong += s->scalarValueAt(_mesh->cell(c), ip, nullptr) != (c + 1.0) * (ip + 1);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
