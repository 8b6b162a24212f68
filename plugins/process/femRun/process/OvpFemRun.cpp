/*
 * Offers the finite element solver to Lua scripts as a table of functions. A call passes through
 * dispatch, OvLuaGlobal::enter and callEntry to the member named in the method table. Solving is
 * done either in one call, where the solver lives only inside solve, or in steps: initLinearSolver
 * returns a handle, which linearStep, linearResidual and update take, until release ends it.
 * Solvers still held by a state dump at release are kept in _retired and deleted with the process.
 */
#include "process/OvpFemRun.h"

#include "OvLuaGlobal.h"
#include "OvLuakit.h"
#include "assembly/OvpFemAssembler.h"
#include "dump/OvGroupDumpItem.h"
#include "log/OvLog.h"
#include "log/OvTimeMsg.h"
#include "luakit/LuaEnv.h"
#include "luakit/LuaSimplePtrProxy.h"
#include "luakit/LuaTable.h"
#include "model/OvNumSolver.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "physics/OvpFemPhysics.h"
#include "solver/OvpFemSolver.h"
#include "solver/OvpFemSolverOptions.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include <memory>

// A const array at namespace scope has internal linkage by default; extern makes it external. The
// array is the template argument that tells this handle type apart from other proxies of the same
// pointer type.
extern const char OvpFemRunSolverHandleType[] = "femSolver";

namespace {

typedef LuaSimpleTypedPtrProxy<OvGroupDumpItem, OvpFemRunSolverHandleType> SolverHandle;

QString tr(const char* text)
{
    return QCoreApplication::translate("OvpFemRun", text);
}

// The null entry ends the loops over this table. The Lua closures hold pointers to its entries, so
// the table must outlive them, which its static storage provides.
const OvpFemRun::MethodEntry methodTable[] = {
    {"solve", &OvpFemRun::solve},
    {"initLinearSolver", &OvpFemRun::initLinearSolver},
    {"linearStep", &OvpFemRun::linearStep},
    {"linearResidual", &OvpFemRun::linearResidual},
    {"initTransientSolver", &OvpFemRun::initTransientSolver},
    {"transientStep", &OvpFemRun::transientStep},
    {"transientLinearStep", &OvpFemRun::transientLinearStep},
    {"transientLinearResidual", &OvpFemRun::transientLinearResidual},
    {"solverInit", &OvpFemRun::solverInit},
    {"solverStep", &OvpFemRun::solverStep},
    {"solverGeostatic", &OvpFemRun::solverGeostatic},
    {"run", &OvpFemRun::run},
    {"init", &OvpFemRun::init},
    {"step", &OvpFemRun::step},
    {"geostatic", &OvpFemRun::geostatic},
    {"release", &OvpFemRun::release},
    {"update", &OvpFemRun::update},
    {nullptr, nullptr},
};

// The closure body: runs the entry's member under a timer, then reports
// the memory use.
int callEntry(lua_State* L)
{
    // The upvalues are entry, process and logger, in the order loadFunctions pushes them. They are
    // those of the running dispatch closure, so this function has to be called within that same C
    // call.
    const auto* entry = static_cast<const OvpFemRun::MethodEntry*>(lua_touserdata(L, lua_upvalueindex(1)));
    auto* process = static_cast<OvpFemRun*>(lua_touserdata(L, lua_upvalueindex(2)));
    const auto* logger = static_cast<const OvLogCategory*>(lua_touserdata(L, lua_upvalueindex(3)));
    const QString name = QString::fromLatin1(entry->name);
    int results;
    {
        // The inner block ends the timer before the memory use is reported.
        OvTimeMsg timer(*logger, tr("Process %1()").arg(name));
        results = (process->*(entry->method))(L);
    }
    OvLogMemoryUsage(*logger, tr("after running process %1()").arg(name));
    return results;
}

int dispatch(lua_State* L)
{
    const auto* entry = static_cast<const OvpFemRun::MethodEntry*>(lua_touserdata(L, lua_upvalueindex(1)));
    return OvLuaGlobal::enter(L, entry->name, &callEntry);
}

// Runs parallel to updateModeBits: the index of a name picks its bit, so both must be changed
// together. "fixedBcsUpdate" has index 5 and gives 32.
const char* updateModeNames[] = {"nodesAdded",      "dofsAdded",       "dofsRemoved",   "elementsAdded",
                                 "elementsRemoved", "fixedBcsUpdate",  "fixedBcsChanged", "fixedBcsAll",
                                 "fixedBcsKeepold", "fullUpdate",      nullptr};
const int updateModeBits[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 16384};

}  // namespace

OvpFemRun::OvpFemRun(OvSimulationData* simulationData, const QString& id, const QString& description,
                     const OvLogCategory& logger)
    : OvProcess(simulationData, id, description, logger)
{
}

OvpFemRun::~OvpFemRun()
{
    // Retired solvers no longer have a Lua handle pointing to them, so this is where they are
    // freed.
    qDeleteAll(_retired);
}

const OvpFemRun::MethodEntry* OvpFemRun::processMethodTable()
{
    return methodTable;
}

// Puts one closure per method table entry into the table. The closures hold plain pointers to this
// process and its logger, so they must not be called after the process is gone.
void OvpFemRun::loadFunctions(LuaTable& table)
{
    lua_State* L = table.env()->state();
    const int top = lua_gettop(L);
    table.push();
    // An absolute index is needed, since the pushes below move the table away from the top of the
    // stack.
    const int t = lua_gettop(L);
    for (const MethodEntry* e = methodTable; e->name; ++e) {
        lua_pushlightuserdata(L, const_cast<MethodEntry*>(e));
        lua_pushlightuserdata(L, this);
        lua_pushlightuserdata(L, const_cast<OvLogCategory*>(&logger()));
        lua_pushcclosure(L, &dispatch, 3);
        lua_setfield(L, t, e->name);
    }
    lua_settop(L, top);
}

QStringList OvpFemRun::functionList()
{
    QStringList names;
    for (const MethodEntry* e = methodTable; e->name; ++e)
        names << QString::fromLatin1(e->name);
    return names;
}

// Reads the Lua arguments shared by the calls that build a solver: one physics id or a list of
// them, the numeric solver's id, and an optional table of options. Anything unusable raises a Lua
// error that carries callName.
int OvpFemRun::parseSolverParameters(lua_State* L, OvSimulationData* simulationData, const QString& callName,
                                     OvElementMesh*& mesh, QList<OvpFemPhysics*>& physics, OvNumSolver*& numSolver,
                                     OvpFemSolverOptions* options)
{
    QStringList ids;
    if (lua_type(L, 1) == LUA_TTABLE) {
        const int n = int(lua_rawlen(L, 1));
        for (int i = 1; i <= n; ++i) {
            // Each entry is popped again after reading, so the stack does not grow with the length
            // of the list.
            lua_rawgeti(L, 1, i);
            ids << OvLuakit::toText(L, -1);
            lua_pop(L, 1);
        }
    } else if (lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER) {
        ids << OvLuakit::toText(L, 1);
    } else {
        OvLuakit::raise(L, tr("First parameter in call to %1 should be a string or a table.").arg(callName));
    }
    physics.clear();
    const QMap<QString, OvPhysics*>& all = simulationData->solutionData()->physics();
    for (const QString& id : ids) {
        auto* p = dynamic_cast<OvpFemPhysics*>(all.value(id));
        // An unknown id gives null from the map and an object of another kind gives null from the
        // cast, so one message covers both. The code after it relies on raise not returning.
        if (!p)
            OvLuakit::raise(L, tr("Physics object '%1' not found or not of FEM physics type in call to %2")
                                   .arg(id, callName));
        physics.append(p);
    }
    // Reached with an empty list; first() below needs at least one entry.
    if (physics.isEmpty())
        OvLuakit::raise(L, tr("Missing physics object(s) in call to %1").arg(callName));
    mesh = physics.first()->mesh();
    for (OvpFemPhysics* p : physics)
        if (p->mesh() != mesh)
            OvLuakit::raise(L, tr("All physics objects in call to %1 should share the same mesh.").arg(callName));
    const QString solverId = OvLuakit::checkText(L, 2);
    numSolver = simulationData->solutionData()->numSolvers().value(solverId);
    if (!numSolver)
        OvLuakit::raise(L, tr("Numeric solver '%1' not found in call to %2").arg(solverId, callName));
    // If the third argument is no table, the options stay as the caller set them up.
    if (lua_type(L, 3) == LUA_TTABLE) {
        LuaEnv env(L);
        LuaTable table(&env, 3);
        options->loadFromTable(table, simulationData);
    }
    return 0;
}

// Null also for a handle whose solver was already released, because release clears the pointer;
// callers turn null into a Lua error.
OvpFemSolver* OvpFemRun::solverArgument(lua_State* L)
{
    // Only a proxy of the handle family may be cast; any other userdata is
    // refused before its memory is read as one.
    auto* proxy = dynamic_cast<LuaSimplePtrProxy<OvGroupDumpItem>*>(LuaProxy::toObject(L, 1));
    return proxy ? dynamic_cast<OvpFemSolver*>(proxy->ptr()) : nullptr;
}

void OvpFemRun::raiseInvalidHandle(lua_State* L, const char* callName)
{
    OvLuakit::raise(L, tr("Invalid %1 parameter in call to %2()").arg(QStringLiteral("solver"),
                                                                       QString::fromLatin1(callName)));
}

int OvpFemRun::solve(lua_State* L)
{
    OvpFemSolverOptions options;
    OvElementMesh* mesh = nullptr;
    QList<OvpFemPhysics*> physics;
    OvNumSolver* numSolver = nullptr;
    parseSolverParameters(L, simulationData(), QStringLiteral("fem.solve()"), mesh, physics, numSolver, &options);
    // What the numerical solver kept stays for the same system solved again
    // (its values decide) where it fits beside this assembly.
    numSolver->releaseKept(OvNumSolver::NextAssembly);
    bool ok;
    {
        // The solver's scope ends before the result is checked, so it is already destroyed when an
        // error is raised. run is reached only if init succeeded.
        OvpFemSolver solver(mesh, simulationData(), physics, numSolver, options, logger());
        solver.setLuaState(L);
        ok = solver.init() && solver.run();
    }
    if (!ok)
        OvLuakit::raise(L, tr("Error executing fem.solve()"));
    return 0;
}

int OvpFemRun::initLinearSolver(lua_State* L)
{
    OvpFemSolverOptions options;
    OvElementMesh* mesh = nullptr;
    QList<OvpFemPhysics*> physics;
    OvNumSolver* numSolver = nullptr;
    parseSolverParameters(L, simulationData(), QStringLiteral("fem.initLinearSolver()"), mesh, physics, numSolver,
                          &options);
    // Until the handle takes over, the solver is held by the unique_ptr; on failure it is deleted
    // explicitly before the error is raised.
    std::unique_ptr<OvpFemSolver> solver(
        new OvpFemSolver(mesh, simulationData(), physics, numSolver, options, logger()));
    solver->setLuaState(L);
    if (!solver->init()) {
        solver.reset();
        OvLuakit::raise(L, tr("Error executing fem.initLinearSolver()"));
    }
    // From here on the script decides how long the solver lives, and fem.release() ends it.
    LuaProxy::pushObject(L, new SolverHandle(solver.release()));
    return 1;
}

int OvpFemRun::linearStep(lua_State* L)
{
    OvpFemSolver* solver = solverArgument(L);
    if (!solver)
        raiseInvalidHandle(L, "fem.linearStep");
    solver->numSolver()->releaseKept(OvNumSolver::NextAssembly);
    // The state is set again on each call, because a script may step the solver from another
    // coroutine than the one that created it.
    solver->setLuaState(L);
    if (!solver->run())
        OvLuakit::raise(L, tr("Error executing fem.linearStep()"));
    return 0;
}

int OvpFemRun::linearResidual(lua_State* L)
{
    OvpFemSolver* solver = solverArgument(L);
    if (!solver)
        raiseInvalidHandle(L, "fem.linearResidual");
    // Without a true second argument the two extra values are not requested, and one number is
    // returned instead of three.
    const bool details = lua_toboolean(L, 2);
    double r = 0.0, a = 0.0, b = 0.0;
    solver->setLuaState(L);
    if (!solver->calcLinearResidual(&r, details ? &a : nullptr, details ? &b : nullptr))
        OvLuakit::raise(L, tr("Error executing fem.linearResidual()"));
    lua_pushnumber(L, r);
    if (!details)
        return 1;
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    return 3;
}

int OvpFemRun::release(lua_State* L)
{
    // The proxy itself is needed here, not just the solver, since its pointer is cleared at the
    // end. Releasing a handle twice is harmless: the pointer is then null and nothing is deleted.
    auto* proxy = dynamic_cast<LuaSimplePtrProxy<OvGroupDumpItem>*>(LuaProxy::toObject(L, 1));
    if (!proxy)
        OvLuakit::raise(L, tr("Invalid solver prameter in call to fem.release()"));
    auto* solver = dynamic_cast<OvpFemSolver*>(proxy->ptr());
    // The last converged step is the state the next solver starts from.
    if (solver && !solver->acceptPendingStep())
        OvLuakit::raise(L, tr("Error accepting the last step of the solver in call to fem.release()"));
    // What the numerical solver kept for this solver's next solve goes
    // with it, a retired one's too, unless another live solver uses it.
    if (solver) {
        // Retired solvers are still among the live ones but will not solve again, so they are
        // subtracted. This solver is not yet in _retired and counts as one. With 3 live and 1
        // retired, 2 remain and the kept data stays; with 2 live and 1 retired, only this one
        // remains and the data is released.
        int retired = 0;
        for (OvGroupDumpItem* item : _retired) {
            const auto* other = dynamic_cast<const OvpFemSolver*>(item);
            retired += other && other->numSolver() == solver->numSolver();
        }
        if (OvpFemSolver::liveSolvers(solver->numSolver()) - retired <= 1)
            solver->numSolver()->releaseKept(OvNumSolver::SolvesDone);
    }
    // A solver that is part of the state dump must stay valid after its handle is gone, so it is
    // retired and kept until the process is destroyed.
    if (solver && solver->inStateDump()) {
        solver->retire();
        _retired.append(proxy->ptr());
    } else {
        delete proxy->ptr();
    }
    // Clearing the pointer makes later calls with this handle fail as invalid instead of reaching
    // a deleted solver.
    proxy->setPtr(nullptr);
    return 0;
}

// Combines the mode names into one bit mask. A missing or nil argument means "fullUpdate", while
// an empty table gives 0. The list {"nodesAdded", "elementsAdded"} gives 1 | 8 = 9.
int OvpFemRun::updateModeFlags(lua_State* L, int index)
{
    QStringList modes;
    const int type = lua_type(L, index);
    if (type == LUA_TTABLE) {
        const int n = int(lua_rawlen(L, index));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, index, i);
            modes << OvLuakit::toText(L, -1);
            lua_pop(L, 1);
        }
    } else if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        modes << OvLuakit::toText(L, index);
    } else if (type == LUA_TNIL || type == LUA_TNONE) {
        modes << QStringLiteral("fullUpdate");
    } else {
        OvLuakit::raise(L, tr("Invalid mode parameter type in call to fem.update()"));
    }
    int flags = 0;
    for (const QString& m : modes)
        flags |= updateModeBits[OvLuakit::stringOptionIndex(m, updateModeNames, L, "mode in call to fem.update()")];
    return flags;
}

int OvpFemRun::update(lua_State* L)
{
    OvpFemSolver* solver = solverArgument(L);
    if (!solver)
        raiseInvalidHandle(L, "fem.update");
    // The modes are parsed before the solver is touched, so a wrong mode type raises an error with
    // the assembler unchanged.
    const int flags = updateModeFlags(L, 2);
    QString error;
    if (!solver->update(flags, error))
        OvLuakit::raise(L, tr("Error updating assembler in call to fem.update(): %1").arg(error));
    return 0;
}
