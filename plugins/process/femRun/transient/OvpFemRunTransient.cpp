// The fem functions of the transient solver.

#include "nonlinear/OvpFemRunSolverHandle.h"

#include "OvLuakit.h"
#include "transient/OvpFemTransientSolver.h"

#include <lauxlib.h>

#include <cmath>
#include <limits>
#include <memory>

// Refuses a handle that holds another kind of solver, since the dynamic_cast then yields null; the
// lines after the check rely on raiseInvalidHandle() not returning.
OvpFemTransientSolver* OvpFemRun::transientSolverArgument(lua_State* L, const char* callName)
{
    auto* solver = dynamic_cast<OvpFemTransientSolver*>(solverArgument(L));
    if (!solver)
        raiseInvalidHandle(L, callName);
    // Set on each call because the calling Lua state can differ from the one that created the
    // solver, for instance inside a coroutine.
    solver->setLuaState(L);
    return solver;
}

int OvpFemRun::initTransientSolver(lua_State* L)
{
    const OvpFemRunSolverArguments a(L, simulationData(), "fem.initTransientSolver()");
    // An omitted or nil argument counts as false here.
    const bool linear = lua_toboolean(L, 4);
    std::unique_ptr<OvpFemTransientSolver> solver(
        new OvpFemTransientSolver(a.mesh, simulationData(), a.physics, a.numSolver, linear, a.options, logger()));
    solver->setLuaState(L);
    if (!solver->init()) {
        // Freed before the raise: a Lua error may leave by longjmp, which would skip the
        // unique_ptr's destructor.
        solver.reset();
        OvLuakit::raise(L, ovpFemRunTr("Error executing fem.initTransientSolver()"));
    }
    // release() ends the unique_ptr's ownership, so from here on the handle carries the solver.
    LuaProxy::pushObject(L, new OvpFemRunSolverHandle(solver.release()));
    return 1;
}

int OvpFemRun::transientStep(lua_State* L)
{
    OvpFemTransientSolver* solver = transientSolverArgument(L, "fem.transientStep");
    const double dt = ovpFemRunStepArgument(L, "fem.transientStep", true);
    const bool load = lua_toboolean(L, 3);
    if (solver->isLinear())
        OvLuakit::raise(L, ovpFemRunTr("Invalid call to fem.transientStep(): non linear solver."));
    if (!solver->transientStep(dt, load))
        OvLuakit::raise(L, ovpFemRunTr("Error executing fem.transientStep()"));
    return 0;
}

int OvpFemRun::transientLinearStep(lua_State* L)
{
    OvpFemTransientSolver* solver = transientSolverArgument(L, "fem.transientLinearStep");
    const double dt = ovpFemRunStepArgument(L, "fem.transientLinearStep", true);
    // A cast of what is no integer within int is undefined.
    const double number = luaL_checknumber(L, 3);
    // Written as a negated test so that NaN is refused too. 3.0 passes, 2.5 fails the trunc()
    // comparison, and infinity equals its own trunc() but fails the range.
    if (!(number == std::trunc(number) && std::fabs(number) <= std::numeric_limits<int>::max()))
        OvLuakit::raise(L, ovpFemRunTr("Invalid iteration %1 in call to fem.transientLinearStep(). Expecting an "
                                       "integer.")
                               .arg(number, 0, 'g', 15));
    const int iteration = int(number);
    const bool load = lua_toboolean(L, 4);
    if (!solver->isLinear())
        OvLuakit::raise(L, ovpFemRunTr("Invalid call to fem.transientLinearStep(): linear solver."));
    if (!solver->transientLinearStep(dt, iteration, load))
        OvLuakit::raise(L, ovpFemRunTr("Error executing fem.transientLinearStep()"));
    return 0;
}

int OvpFemRun::transientLinearResidual(lua_State* L)
{
    OvpFemTransientSolver* solver = transientSolverArgument(L, "fem.transientLinearResidual");
    const double dt = ovpFemRunStepArgument(L, "fem.transientLinearResidual", true);
    const bool details = lua_toboolean(L, 3);
    if (!solver->isLinear())
        OvLuakit::raise(L, ovpFemRunTr("Invalid call to fem.transientLinearResidual(): linear solver."));
    double r = 0.0, a = 0.0, b = 0.0;
    // The null pointers mark statistics the script did not ask for. A solver without an assembler
    // succeeds without writing anything, so the zeros set above are then returned.
    if (!solver->transientLinearResidual(dt, &r, details ? &a : nullptr, details ? &b : nullptr))
        OvLuakit::raise(L, ovpFemRunTr("Error executing fem.transientLinearResidual()"));
    lua_pushnumber(L, r);
    if (!details)
        return 1;
    // With details the script gets three numbers: the norm, then the maxAbs and meanAbs outputs.
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    return 3;
}
