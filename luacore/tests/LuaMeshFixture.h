#pragma once
// The in-test mesh of the mesh area, seen from Lua through the mesh
// wrappers, registered in a simulation whose states are prepared as the
// driver prepares them.

#include <memory>

#include "LuaCoreTestFixture.h"
#include "OvLuaEnvironment.h"
#include "OvLuaElement.h"
#include "OvLuaElementMesh.h"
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
        OvLuaObject::pushNew(L, new OvLuaElementMesh(this, logger));
    }
};

class LuaMeshTest : public LuaCoreTest
{
protected:
    // A 2 x 2 grid of unit quad4 on [0,2]^2 (9 nodes, node 5 in the middle)
    // with two ghost nodes and topology, registered as "testMesh"; the node
    // set "left" holds nodes 1, 4, 7, the cell group "bottom" cells 1 and 2.
    // The in-test cells push nothing themselves: cellObject(i) (mesh B:
    // cellObjectB(i), a strip of five quad4) gives a script their objects.
    void SetUp() override
    {
        simulation = std::make_unique<OvSimulationData>(nullptr, nullptr, constants, options);
        mesh = new LuaTestMesh(2, true, true);
        fillGrid(mesh, 2, 2);
        mesh->addGhost();
        mesh->addGhost();
        mesh->addNodeSet("left", {0, 3, 6});
        mesh->addGroup("bottom", {0, 1});
        fillGrid(&other, 5, 1);
        lua_pushlightuserdata(env.state(), mesh);
        lua_pushcclosure(env.state(), &cellObject, 1);
        lua_setglobal(env.state(), "cellObject");
        lua_pushlightuserdata(env.state(), &other);
        lua_pushcclosure(env.state(), &cellObject, 1);
        lua_setglobal(env.state(), "cellObjectB");
        ASSERT_TRUE(simulation->modelData()->addMesh(mesh));
        OvLuaPrepareEnvironment(&env, simulation.get(), luaMeshLogger(), true);
        ASSERT_EQ(run("m = modelData:mesh('testMesh')"), "");
    }

    static void fillGrid(OvTestMesh* m, int nx, int ny)
    {
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                m->addNode(i, j);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int n = (nx + 1) * j + i;
                m->addCell(OV_QUAD4, {n, n + 1, n + nx + 2, n + nx + 1});
            }
    }

    static int cellObject(lua_State* L)
    {
        auto* m = static_cast<OvTestMesh*>(lua_touserdata(L, lua_upvalueindex(1)));
        OvLuaObject::pushNew(L, new OvLuaElement(m->testCell(int(luaL_checkinteger(L, 1)) - 1), luaMeshLogger()));
        return 1;
    }

    QVariantMap constants, options;
    std::unique_ptr<OvSimulationData> simulation;
    LuaTestMesh* mesh = nullptr;  // the model's
    LuaTestMesh other{2, true, true};
};
