/*
 * Registers the core's global functions in a Lua state, among them unit conversion, logging,
 * paths, timers and the cancel test. Those written here are file-local functions that read their
 * arguments from the Lua stack; where one needs the logger or the simulation data, it takes them
 * from an upvalue bound at registration. The register functions bind them by group.
 * OvLuaPrepareEnvironment runs the groups in a fixed order for a simulation state, and
 * OvLuaPrepareMathEnvironment runs a smaller choice.
 */
#include "OvLuaEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <lauxlib.h>

#include "OvLuaBasicDefinitions.h"
#include "OvLuaEnvironmentParts.h"
#include "OvLuaGlobal.h"
#include "OvLuaModelData.h"
#include "OvLuaObject.h"
#include "OvLuakit.h"
#include "log/OvLog.h"
#include "log/OvLogCategory.h"
#include "luakit/LuaSimplePtrProxy.h"
#include "model/OvSimulationData.h"
#include "thread/OvThreadManager.h"
#include "unit/Unit.h"
#include "unit/UnitConverter.h"
#include "utils/OvPath.h"

#include <memory>

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaEnvironment", text);
}

// Nil only when the units do not convert: every number, -1 included, is a
// valid answer.
int convertBody(lua_State* L)
{
    const double value = luaL_checknumber(L, 1);
    const Unit from(OvLuakit::checkText(L, 2), false);
    const Unit to(OvLuakit::checkText(L, 3), false);
    bool ok = false;
    std::unique_ptr<UnitConverter> converter(Unit::converter(from, to, &ok));
    // ok decides, not the pointer: a null converter with ok set means that the number passes
    // unchanged, so 5 stays 5.
    if (!ok)
        lua_pushnil(L);
    else
        lua_pushnumber(L, converter ? converter->convert(value) : value);
    return 1;
}
// Makes convertGlobal, the function registered below, from convertBody; the bodies are not
// registered themselves.
OV_LUA_GLOBAL(convert)

int checkUnitBody(lua_State* L)
{
    lua_pushboolean(L, Unit(OvLuakit::checkText(L, 1), false).isKnown());
    return 1;
}
OV_LUA_GLOBAL(checkUnit)

// The eight level names, matched whole and without regard to case; any
// other name is the info level.
OvLogLevel levelOf(const QString& name)
{
    // The position is the OvLogLevel value, so the order must follow that enum, with a name for
    // each of the NumLevels levels: "Warning" matches entry 3.
    static const char* names[] = {"trace", "extinfo", "info", "warning",
                                  "error", "fatal",   "time", "memory"};
    for (int i = 0; i < OvLogCategory::NumLevels; ++i)
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return static_cast<OvLogLevel>(i);
    return InfoLevel;
}

int logMsgBody(lua_State* L)
{
    const OvLogLevel level = levelOf(OvLuakit::checkText(L, 1));
    const QString text = OvLuakit::checkText(L, 2);
    const auto& logger = *OvLuaGlobal::upvalue<const OvLogCategory>(L);
    OV_LOG(logger, level, text);
    return 0;
}
OV_LUA_GLOBAL(logMsg)

int logMemoryBody(lua_State* L)
{
    const QString label = OvLuakit::checkText(L, 1);
    OvLogMemoryUsage(*OvLuaGlobal::upvalue<const OvLogCategory>(L), label);
    return 0;
}
OV_LUA_GLOBAL(logMemory)

int translatePathBody(lua_State* L)
{
    const QString path = OvLuakit::checkText(L, 1);
    // Without simulation data there are no macros to replace.
    const auto* simulation = OvLuaGlobal::upvalue<OvSimulationData>(L);
    const OvPath* paths = simulation ? simulation->paths() : nullptr;
    OvLuakit::pushText(L, paths ? paths->translatePath(path) : path);
    return 1;
}
OV_LUA_GLOBAL(translatePath)

int cleanPathBody(lua_State* L)
{
    // Works on the text alone, without touching the disk: "a//b/../c" becomes "a/c".
    OvLuakit::pushText(L, QDir::cleanPath(OvLuakit::checkText(L, 1)));
    return 1;
}
OV_LUA_GLOBAL(cleanPath)

// Itself the cancel test, so not entered through OvLuaGlobal::enter's.
int checkForCancelationGlobal(lua_State* L)
{
    const auto* simulation = OvLuaGlobal::upvalue<OvSimulationData>(L);
    // On the main thread, or without simulation data, the state's own cancel request counts; a
    // worker asks the thread manager instead and raises a different error. With no thread manager
    // the worker just goes on.
    if (!simulation || OvThreadManager::inMainThread()) {
        if (LuaEnv::cancelRequested(L))
            OvLuaObject::raiseCanceled(L);
    } else if (simulation->threadManager() && simulation->threadManager()->cancelPending()) {
        OvLuakit::raise(L, tr("Thread script canceled."));
    }
    return 0;
}

typedef LuaSimplePtrProxy<QElapsedTimer> TimerProxy;

QElapsedTimer* checkTimer(lua_State* L, const char* funcName)
{
    // The cast gives null for a proxy of another kind, so a different object raises the same error
    // as a proxy without a timer.
    auto* proxy = dynamic_cast<TimerProxy*>(LuaProxy::toObject(L, 1));
    if (!proxy || !proxy->ptr())
        OvLuakit::raise(L, tr("Invalid timer object in call to %1()").arg(funcName));
    return proxy->ptr();
}

int startTimerBody(lua_State* L)
{
    auto timer = std::make_unique<QElapsedTimer>();
    timer->start();
    auto proxy = std::make_unique<TimerProxy>(timer.release());
    // The unique_ptr keeps the proxy until the push has returned, so an exception in between does
    // not leak it.
    LuaProxy::pushObject(L, proxy.get());
    proxy.release();  // owned by the userdata now
    return 1;
}
OV_LUA_GLOBAL(startTimer)

int resetTimerBody(lua_State* L)
{
    checkTimer(L, "resetTimer")->restart();
    return 0;
}
OV_LUA_GLOBAL(resetTimer)

int elapsedTimeBody(lua_State* L)
{
    // elapsed() gives whole milliseconds; dividing by 1000.0 keeps the fraction, so 1500 becomes
    // 1.5 seconds.
    lua_pushnumber(L, checkTimer(L, "elapsedTime")->elapsed() / 1000.0);
    return 1;
}
OV_LUA_GLOBAL(elapsedTime)
}  // namespace

void OvLuaRegisterConvFunctions(LuaEnv* env)
{
    OvLuaGlobal::define(*env, "convert", &convertGlobal);
    OvLuaGlobal::define(*env, "checkUnit", &checkUnitGlobal);
}

void OvLuaRegisterLoggerFunctions(LuaEnv* env, const OvLogCategory& logger)
{
    OvLuaGlobal::define(*env, "logMsg", &logMsgGlobal, &logger);
    OvLuaGlobal::define(*env, "logMemory", &logMemoryGlobal, &logger);
}

void OvLuaRegisterPathFunctions(LuaEnv* env, OvSimulationData* simulation)
{
    OvLuaGlobal::define(*env, "translatePath", &translatePathGlobal, simulation);
    OvLuaGlobal::define(*env, "cleanPath", &cleanPathGlobal);
}

void OvLuaRegisterCancelationFunctions(LuaEnv* env, OvSimulationData* simulation)
{
    OvLuaGlobal::define(*env, "checkForCancelation", &checkForCancelationGlobal, simulation);
}

void OvLuaRegisterTimeFunctions(LuaEnv* env)
{
    OvLuaGlobal::define(*env, "startTimer", &startTimerGlobal);
    OvLuaGlobal::define(*env, "resetTimer", &resetTimerGlobal);
    OvLuaGlobal::define(*env, "elapsedTime", &elapsedTimeGlobal);
}

void OvLuaPrepareEnvironment(LuaEnv* env, OvSimulationData* simulation, const OvLogCategory& logger,
                             bool mainThread)
{
    // The global's userdata owns the object.
    auto* modelData = new OvLuaModelData(simulation->modelData(), logger);
    // simulation has already been dereferenced at this point, so it must not be null here,
    // although the path and cancelation functions accept null.
    OvLuaObject::pushNew(*env, modelData);
    lua_setglobal(*env, "modelData");

    OvLuaRegisterSimulationFunctions(env, simulation, logger);
    OvLuaRegisterResultFunctions(env, simulation, logger);
    OvLuaRegisterMatrixFunctions(env, logger);
    OvLuaRegisterInterpolatorFunctions(env, simulation, logger);
    OvLuaRegisterPathFunctions(env, simulation);
    OvLuaRegisterLoggerFunctions(env, logger);
    OvLuaRegisterConvFunctions(env);
    OvLuaRegisterTimeFunctions(env);
    OvLuaRegisterCancelationFunctions(env, simulation);
    // Parallel calls do not nest: worker states get none of them.
    if (mainThread)
        OvLuaRegisterThreadFunctions(env, simulation, logger);
    // The script runs after the registrations above, so it can use those globals; the plugin data
    // functions come later and are not there yet while it runs.
    OvLuaRunBasicDefinitions(env, logger);
    OvLuaRegisterPluginDataFunctions(env, simulation);
}

void OvLuaPrepareMathEnvironment(LuaEnv* env, const OvLogCategory& logger)
{
    // Needs no simulation data: the state gets no modelData, logging or cancel test, and the basic
    // definitions are not run.
    OvLuaRegisterMatrixFunctions(env, logger);
    OvLuaRegisterConvFunctions(env);
}
