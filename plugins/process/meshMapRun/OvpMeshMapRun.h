#pragma once
// The process "mm": the Lua functions mm.buildBucketIndex(mesh, kind,
// options) and mm.meshMapping(dstMesh, index, nodeValues, gaussValues,
// dstIsGauss, options, dstNames). Each call runs inside one wrapper: the
// cancel test, the timer "Process %1()", the memory line, and exceptions
// turned into Lua errors.

#include "model/OvProcess.h"

struct lua_State;

class OvpMeshMapRun : public OvProcess
{
public:
    OvpMeshMapRun(OvSimulationData* simulationData, const QString& id, const QString& description,
                  const OvLogCategory& logger);

    const char* pluginName() const override { return "MeshMapRun"; }
    const char* pluginType() const override { return "mm"; }
    void loadFunctions(LuaTable& table) override;
    QStringList functionList() override;

    int buildBucketIndex(lua_State* L);
    int meshMapping(lua_State* L);

private:
    struct Function {
        const char* name;
        int (OvpMeshMapRun::*method)(lua_State*);
    };
    static const Function functions[];
    static int call(lua_State* L);
};
