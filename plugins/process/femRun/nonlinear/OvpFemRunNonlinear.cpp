// The fem functions of the two nonlinear solvers.

#include "nonlinear/OvpFemRunSolverHandle.h"

#include "OvLuakit.h"
#include "model/OvNumSolver.h"
#include "nonlinear/OvpFemNLSolver.h"
#include "nonlinear/OvpFemNonLinearSolver.h"

#include <lauxlib.h>

#include <cmath>
#include <memory>

double ovpFemRunStepArgument(lua_State* L, const char* callName, bool timeIncrement)
{
    const double v = luaL_checknumber(L, 2);
    // Tested before the sign, because a NaN compares false with 0 and would pass the check below.
    if (!std::isfinite(v))
        OvLuakit::raise(L, ovpFemRunTr("Invalid step value %1 in call to %2(). Expecting a finite number.")
                               .arg(v, 0, 'g', 15)
                               .arg(QLatin1String(callName)));
    // A time that runs back is no step; one that stands still is an
    // instantaneous load change.
    if (timeIncrement && v < 0.0)
        OvLuakit::raise(L, ovpFemRunTr("Invalid time increment %1 in call to %2(). Expecting a number >= 0.")
                               .arg(v, 0, 'g', 15)
                               .arg(QLatin1String(callName)));
    return v;
}

namespace {

QString executionError(const char* callName)
{
    return ovpFemRunTr("Error executing %1()").arg(QString::fromLatin1(callName));
}

// A new solver of the call's arguments, initialised and handed to Lua.
template <class Solver>
int pushNewSolver(lua_State* L, OvSimulationData* simulationData, const OvLogCategory& logger, const char* callName)
{
    const OvpFemRunSolverArguments a(L, simulationData, (QByteArray(callName) + "()").constData());
    // Owned here until it is handed over, so an exception during the set-up still frees the
    // solver.
    std::unique_ptr<Solver> solver(new Solver(a.mesh, simulationData, a.physics, a.numSolver, a.options, logger));
    solver->setLuaState(L);
    if (!solver->init()) {
        // Freed before the error is raised, so that this does not depend on how raise() leaves the
        // function.
        solver.reset();
        OvLuakit::raise(L, executionError(callName));
    }
    // release() gives up ownership only now that the solver is initialised. From here on the
    // handle on the Lua stack carries the pointer.
    LuaProxy::pushObject(L, new OvpFemRunSolverHandle(solver.release()));
    return 1;
}

// What both geostatic functions answer: true, or the error of a failed step.
int geostaticResult(lua_State* L, bool ok, const char* callName)
{
    if (!ok)
        OvLuakit::raise(L, executionError(callName));
    lua_pushboolean(L, 1);
    return 1;
}

}  // namespace

// Runs a linear analysis in one call with a solver that lives only for that call. Lua gets no
// handle and no results.
int OvpFemRun::run(lua_State* L)
{
    const OvpFemRunSolverArguments a(L, simulationData(), "fem.run()");
    // What the numerical solver kept stays where it fits beside this
    // assembly; the values decide whether it serves.
    a.numSolver->releaseKept(OvNumSolver::NextAssembly);
    bool ok;
    {
        OvpFemNLSolver solver(a.mesh, simulationData(), a.physics, a.numSolver, a.options, logger());
        solver.setLuaState(L);
        ok = solver.init() && solver.runLinear();
    }
    if (!ok)
        OvLuakit::raise(L, ovpFemRunTr("Error executing fem.run()"));
    return 0;
}

int OvpFemRun::init(lua_State* L)
{
    return pushNewSolver<OvpFemNLSolver>(L, simulationData(), logger(), "fem.init");
}

// Advances a solver made by fem.init by one step and returns four values in the order value, b, c,
// d.
int OvpFemRun::step(lua_State* L)
{
    // Both solver families share one handle type, so the handle alone does not tell which one it
    // holds. The cast turns away a solver made by fem.solverInit.
    auto* solver = dynamic_cast<OvpFemNLSolver*>(solverArgument(L));
    if (!solver)
        raiseInvalidHandle(L, "fem.step");
    const int type = solver->options().solverType;
    // For the two static types the value is not a time increment and may be negative.
    const double dt = ovpFemRunStepArgument(L, "fem.step", type != OvpFemNLSolver::StaticLinear &&
                                                               type != OvpFemNLSolver::StaticNonlinear);
    const bool flag = lua_toboolean(L, 3);
    // Set again on each call, since a script may call from another coroutine, with its own
    // lua_State, than the one that made the solver.
    solver->setLuaState(L);
    double value = 0.0, c = 0.0;
    bool b = false;
    int d = 1;
    if (!solver->runStep(dt, &value, &b, &c, &d, flag))
        OvLuakit::raise(L, executionError("fem.step"));
    lua_pushnumber(L, value);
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
    // Two strings name the displacement and the attribute, a single one only the displacement.
    // lua_type is strict: a number in third place is not taken for a name, and the defaults then
    // stay for what is not given.
    if (lua_type(L, 3) == LUA_TSTRING) {
        displacement = OvLuakit::toText(L, 2);
        attribute = OvLuakit::toText(L, 3);
    } else if (lua_type(L, 2) == LUA_TSTRING) {
        displacement = OvLuakit::toText(L, 2);
    }
    solver->setLuaState(L);
    return geostaticResult(L, solver->geostatic(displacement, attribute), "fem.geostatic");
}

int OvpFemRun::solverInit(lua_State* L)
{
    return pushNewSolver<OvpFemNonLinearSolver>(L, simulationData(), logger(), "fem.solverInit");
}

// Advances a solver made by fem.solverInit. Argument 3 asks for details and decides both what the
// solver is asked for and how many values Lua gets back.
int OvpFemRun::solverStep(lua_State* L)
{
    auto* solver = dynamic_cast<OvpFemNonLinearSolver*>(solverArgument(L));
    if (!solver)
        raiseInvalidHandle(L, "fem.solverStep");
    // Only the static nonlinear type takes a negative value here.
    const double dt = ovpFemRunStepArgument(L, "fem.solverStep", solver->options().solverType !=
                                                                     OvpFemNonLinearSolver::StaticNonlinear);
    const bool details = lua_toboolean(L, 3);
    solver->setLuaState(L);
    double a = 0.0, c = 0.0;
    bool b = false;
    int d = 1;
    // b is requested in either case, because the post-processing below depends on it even when the
    // script does not see it.
    if (!solver->step(dt, &a, &b, details ? &c : nullptr, details ? &d : nullptr, details))
        OvLuakit::raise(L, executionError("fem.solverStep"));
    if (b && !solver->pos())
        OvLuakit::raise(L, ovpFemRunTr("Error executing pos-processing algorithm fem.pos()"));
    lua_pushnumber(L, a);
    if (!details)
        return 1;
    // The order is a, c, b, d: the number comes before the boolean, unlike in fem.step.
    lua_pushnumber(L, c);
    lua_pushboolean(L, b);
    lua_pushinteger(L, d);
    return 4;
}

int OvpFemRun::solverGeostatic(lua_State* L)
{
    auto* solver = dynamic_cast<OvpFemNonLinearSolver*>(solverArgument(L));
    if (!solver)
        raiseInvalidHandle(L, "fem.solverGeostatic");
    solver->setLuaState(L);
    return geostaticResult(L, solver->geostatic(), "fem.solverGeostatic");
}
