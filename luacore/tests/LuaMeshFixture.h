#pragma once
// The in-test mesh of the mesh area, seen from Lua through the mesh
// wrappers, registered in a simulation whose states are prepared as the
// driver prepares them.

#include <memory>

#include "LuaCoreTestFixture.h"
#include "OvLuaEnvironment.h"
#include "OvLuaMesh.h"
#include "log/OvLogCategory.h"
#include "mesh/tests/OvTestMesh.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"

inline const OvLogCategory& luaMeshLogger()
{
    static OvLogCategory logger("luacoreMesh");
    return logger;
}

class LuaTestMesh : public OvTestMesh
{
public:
    using OvTestMesh::OvTestMesh;
    void pushProxy(lua_State* L, const OvLogCategory& logger) override
    {
        OvLuaObject::pushNew(L, new OvLuaMesh(this, logger));
    }
};

class LuaMeshTest : public LuaCoreTest
{
protected:
    // A 2 x 2 grid of quad4 on [0,2]^2 (9 nodes, node 5 in the middle) with
    // two ghost nodes, registered as "testMesh"; the node set "left" holds nodes 1, 4, 7.
    void SetUp() override
    {
        simulation = std::make_unique<OvSimulationData>(nullptr, nullptr, constants, options);
        mesh = new LuaTestMesh(2, false, true);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                mesh->addNode(i, j);
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const int n = 3 * j + i;
                mesh->addCell(OV_QUAD4, {n, n + 1, n + 4, n + 3});
            }
        mesh->addGhost();
        mesh->addGhost();
        mesh->addNodeSet("left", {0, 3, 6});
        ASSERT_TRUE(simulation->modelData()->addMesh(mesh));
        OvLuaPrepareEnvironment(&env, simulation.get(), luaMeshLogger(), true);
        ASSERT_EQ(run("m = modelData:mesh('testMesh')"), "");
    }

    QVariantMap constants, options;
    std::unique_ptr<OvSimulationData> simulation;
    LuaTestMesh* mesh = nullptr;  // the model's
};
