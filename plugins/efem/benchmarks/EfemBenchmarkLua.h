#pragma once
// The Lua side of the benchmarks that build their meshes from definitions:
// a state with the benchmark's script run in it, and a fresh mesh from the
// definition one of its functions returns.

#include "log/OvLogCategory.h"
#include "shape/OvShape.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

#include <cstdio>
#include <initializer_list>
#include <memory>

// makeGrid(m): m x m unit quads from the origin with ghost nodes, node
// (i, j) at (i, j), row by row.
inline const char* const efemMakeGridScript = R"(
function makeGrid(m)
  local function gid(i, j) return j * (m + 1) + i + 1 end
  local ns, cs = {}, {}
  for j = 0, m do for i = 0, m do ns[#ns + 1] = {i, j} end end
  for j = 0, m - 1 do for i = 0, m - 1 do
    cs[#cs + 1] = {gid(i, j), gid(i + 1, j), gid(i + 1, j + 1), gid(i, j + 1)}
  end end
  return { coordinateDim = 2, useGhostNodes = true, nodeData = ns, cellData = {{ cellType = 'quad4', cellList = cs }} }
end
)";

// A new state, the shape functions set up, with the script run in it; a
// failing script is reported on the standard error.
inline LuaEnv* efemBenchmarkLua(const QString& script)
{
    OvShape::initShapeFunctions();
    auto* env = new LuaEnv;
    env->newState();
    QString error;
    if (!env->runScriptStr(script, QString(), error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return env;
}

// The mesh of the definition that the global function maker returns for
// the given arguments; null when the mesh refuses it.
template <class Mesh>
std::unique_ptr<Mesh> efemLoadDefinition(LuaEnv& env, const char* maker, std::initializer_list<int> args,
                                         const OvLogCategory& logger)
{
    LuaStackBalancer balancer(&env);
    lua_getglobal(env.state(), maker);
    for (int a : args)
        lua_pushinteger(env.state(), a);
    lua_call(env.state(), int(args.size()), 1);
    LuaTable def(&env, lua_absindex(env.state(), -1));
    auto mesh = std::make_unique<Mesh>(nullptr, QStringLiteral("m"), QString(), logger);
    if (!mesh->loadPrivateData(def))
        return nullptr;
    return mesh;
}
