#pragma once
// The process object of the "fem" process set: the Lua functions through
// which solution scripts create, run, update and release FEM solvers.

#include "model/OvProcess.h"

#include <QList>

struct lua_State;
class OvElementMesh;
class OvGroupDumpItem;
class OvNumSolver;
class OvpFemPhysics;
class OvpFemSolver;
class OvpFemSolverOptions;
class OvpFemTransientSolver;

class OvpFemRun : public OvProcess
{
public:
    typedef int (OvpFemRun::*Method)(lua_State* L);
    struct MethodEntry
    {
        const char* name;
        Method method;
    };

    OvpFemRun(OvSimulationData* simulationData, const QString& id, const QString& description,
              const OvLogCategory& logger);
    ~OvpFemRun() override;

    const char* pluginName() const override { return "FemRun"; }
    const char* pluginType() const override { return "fem"; }

    void loadFunctions(LuaTable& table) override;
    QStringList functionList() override;
    // Closed by an entry whose name is null.
    static const MethodEntry* processMethodTable();

    // Reads the physics (argument 1), the numerical solver (argument 2) and
    // the option table (argument 3); raises a Lua error on bad arguments.
    static int parseSolverParameters(lua_State* L, OvSimulationData* simulationData, const QString& callName,
                                     OvElementMesh*& mesh, QList<OvpFemPhysics*>& physics, OvNumSolver*& numSolver,
                                     OvpFemSolverOptions* options);

    // The update flags of the modes argument at index (fem.update's second).
    static int updateModeFlags(lua_State* L, int index);

    int solve(lua_State* L);
    int initLinearSolver(lua_State* L);
    int linearStep(lua_State* L);
    int linearResidual(lua_State* L);
    int release(lua_State* L);
    int update(lua_State* L);
    int run(lua_State* L);
    int init(lua_State* L);
    int step(lua_State* L);
    int geostatic(lua_State* L);
    int solverInit(lua_State* L);
    int solverStep(lua_State* L);
    int solverGeostatic(lua_State* L);
    int initTransientSolver(lua_State* L);
    int transientStep(lua_State* L);
    int transientLinearStep(lua_State* L);
    int transientLinearResidual(lua_State* L);

private:
    // The solver held by the handle at argument 1, or null.
    static OvpFemSolver* solverArgument(lua_State* L);
    [[noreturn]] static void raiseInvalidHandle(lua_State* L, const char* callName);
    // The transient solver held by the handle at argument 1; raises the invalid-handle error.
    static OvpFemTransientSolver* transientSolverArgument(lua_State* L, const char* callName);

    // Released solvers that a state dump still refers to: kept until the
    // process object goes, since the dump cannot drop their items.
    QList<OvGroupDumpItem*> _retired;
};
