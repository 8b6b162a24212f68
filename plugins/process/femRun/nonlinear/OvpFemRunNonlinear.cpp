// The fem functions of the nonlinear solver.

#include "process/OvpFemRun.h"

#include "OvLuakit.h"
#include "dump/OvGroupDumpItem.h"
#include "luakit/LuaSimplePtrProxy.h"
#include "nonlinear/OvpFemNLSolver.h"
#include "solver/OvpFemSolverOptions.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include <memory>

extern const char OvpFemRunSolverHandleType[];

namespace {

typedef LuaSimpleTypedPtrProxy<OvGroupDumpItem, OvpFemRunSolverHandleType> SolverHandle;

QString tr(const char* text)
{
    return QCoreApplication::translate("OvpFemRun", text);
}

}  // namespace

int OvpFemRun::run(lua_State* L)
{
    OvpFemSolverOptions options;
    OvElementMesh* mesh = nullptr;
    QList<OvpFemPhysics*> physics;
    OvNumSolver* numSolver = nullptr;
    parseSolverParameters(L, simulationData(), QStringLiteral("fem.run()"), mesh, physics, numSolver, &options);
    bool ok;
    {
        OvpFemNLSolver solver(mesh, simulationData(), physics, numSolver, options, logger());
        solver.setLuaState(L);
        ok = solver.init() && solver.runLinear();
    }
    if (!ok)
        OvLuakit::raise(L, tr("Error executing fem.run()"));
    return 0;
}

int OvpFemRun::init(lua_State* L)
{
    OvpFemSolverOptions options;
    OvElementMesh* mesh = nullptr;
    QList<OvpFemPhysics*> physics;
    OvNumSolver* numSolver = nullptr;
    parseSolverParameters(L, simulationData(), QStringLiteral("fem.init()"), mesh, physics, numSolver, &options);
    std::unique_ptr<OvpFemNLSolver> solver(
        new OvpFemNLSolver(mesh, simulationData(), physics, numSolver, options, logger()));
    solver->setLuaState(L);
    if (!solver->init()) {
        solver.reset();
        OvLuakit::raise(L, tr("Error executing fem.init()"));
    }
    LuaProxy::pushObject(L, new SolverHandle(solver.release()));
    return 1;
}

int OvpFemRun::step(lua_State* L)
{
    auto* solver = dynamic_cast<OvpFemNLSolver*>(solverArgument(L));
    if (!solver)
        raiseInvalidHandle(L, "fem.step");
    const double dt = luaL_checknumber(L, 2);
    const bool flag = lua_toboolean(L, 3);
    solver->setLuaState(L);
    double a = 0.0, c = 0.0;
    bool b = false;
    int d = 1;
    if (!solver->runStep(dt, &a, &b, &c, &d, flag))
        OvLuakit::raise(L, tr("Error executing fem.step()"));
    lua_pushnumber(L, a);
    lua_pushboolean(L, b);
    lua_pushnumber(L, c);
    lua_pushinteger(L, d);
    return 4;
}

int OvpFemRun::geostatic(lua_State* L)
{
    auto* solver = dynamic_cast<OvpFemNLSolver*>(solverArgument(L));
    if (!solver)
        raiseInvalidHandle(L, "fem.geostatic");
    QString displacement = QStringLiteral("u"), attribute = QStringLiteral("Em");
    if (lua_type(L, 3) == LUA_TSTRING) {
        displacement = OvLuakit::toText(L, 2);
        attribute = OvLuakit::toText(L, 3);
    } else if (lua_type(L, 2) == LUA_TSTRING) {
        displacement = OvLuakit::toText(L, 2);
    }
    solver->setLuaState(L);
    if (!solver->geostatic(displacement, attribute))
        OvLuakit::raise(L, tr("Error executing fem.geostatic()"));
    lua_pushboolean(L, 1);
    return 1;
}
