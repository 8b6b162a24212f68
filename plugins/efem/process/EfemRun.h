#pragma once
// The process "efem": efem.init, step and geostatic drive the enriched
// nonlinear solver; printSubElements and printSubElementsGaussData print an
// enriched mesh's sub-element tables; copyToElementMesh copies an enriched
// mesh into an empty element mesh. Each call runs inside the process
// wrapper: the cancel test, the timer "Process %1()", the memory line.

#include "model/OvProcess.h"

struct lua_State;
class EfemSolver;

// The solver handed to Lua: a type of its own, so that the fem functions
// refuse it and the efem functions refuse theirs.
extern const char EfemSolverHandleType[];

class EfemRun : public OvProcess
{
public:
    EfemRun(OvSimulationData* simulationData, const QString& id, const QString& description,
            const OvLogCategory& logger);

    const char* pluginName() const override { return "Efem"; }
    const char* pluginType() const override { return "efem"; }
    void loadFunctions(LuaTable& table) override;
    QStringList functionList() override;

    // The enriched solver at index, null for anything else.
    static EfemSolver* solverArgument(lua_State* L, int index);

    int init(lua_State* L);
    int step(lua_State* L);
    int geostatic(lua_State* L);
    int printSubElements(lua_State* L);
    int printSubElementsGaussData(lua_State* L);
    int copyToElementMesh(lua_State* L);

private:
    struct Function {
        const char* name;
        int (EfemRun::*method)(lua_State*);
    };
    static const Function functions[];
    static int call(lua_State* L);
};
