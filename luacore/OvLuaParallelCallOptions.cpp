/*
 * Reads the options argument of a parallel call from the Lua stack into plain C++ values. The
 * outputs get their defaults first, so a call without options returns early with usable values.
 * The worker count is read before the affinity list because it sets the highest id allowed there.
 * A refused option raises a Lua error and does not return to the caller.
 */
#include "OvLuaParallelCallOptions.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

#include <lauxlib.h>

#include "OvLuakit.h"
#include "luakit/LuaEnv.h"
#include "thread/OvThreadManager.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaParallelCallOptions", text);
}

[[noreturn]] void raiseOption(lua_State* L, const char* text, const char* funcName)
{
    OvLuakit::raise(L, tr(text).arg(QString::fromUtf8(funcName)));
}

// Field name of the table at t as an int; false when present and not an
// integer within int (a count is never read modulo 2^32). Absent or nil
// leaves value.
bool intField(lua_State* L, int t, const char* name, int* value)
{
    lua_getfield(L, t, name);
    // Nil counts as success without touching value, which keeps the caller's preset.
    bool ok = lua_isnil(L, -1);
    int isNumber = 0;
    const double v = lua_tonumberx(L, -1, &isNumber);
    if (!ok && isNumber) {
        // The range is tested on the double, before the cast: 4294967297 is refused instead of
        // becoming 1, and 2.5 or NaN fails the trunc comparison.
        ok = v == std::trunc(v) && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
        if (ok)
            *value = static_cast<int>(v);
    }
    lua_pop(L, 1);
    return ok;
}
}  // namespace

void readParallelCallOptions(LuaEnv* env, int index, OvLuaStrategyConverter converter, int defaultStrategy,
                             const char* funcName, int* ntasks, int* nworkers, int* strategy,
                             QVector<int>* affinity)
{
    lua_State* L = env->state();
    *ntasks = 0;
    *nworkers = -1;
    *strategy = defaultStrategy;
    affinity->clear();
    if (lua_isnoneornil(L, index))
        return;
    if (!lua_istable(L, index))
        raiseOption(L, "Invalid parameter in call to %1(). The options parameter should be either nil or a table.",
                    funcName);
    // The reads below push values, which would shift a negative index.
    const int t = lua_absindex(L, index);
    luaL_checkstack(L, 2, nullptr);

    if (!intField(L, t, "ntasks", ntasks))
        raiseOption(L, "Invalid number of tasks option in call to %1().", funcName);
    if (!intField(L, t, "nworkers", nworkers) || *nworkers < -1)
        raiseOption(L, "Invalid number of workers option in call to %1().", funcName);

    lua_getfield(L, t, "strategy");
    const QString text = lua_isstring(L, -1) ? OvLuakit::toText(L, -1) : QString();
    lua_pop(L, 1);
    if (!text.isEmpty()) {
        *strategy = converter(text);
        // The converter has no separate failure result: getting defaultStrategy for any text but
        // "default" is taken as an unknown name.
        if (*strategy == defaultStrategy && text != QLatin1String("default"))
            raiseOption(L, "Invalid strategy option in call to %1().", funcName);
    }

    lua_getfield(L, t, "affinity");
    if (lua_istable(L, -1)) {
        // With nworkers 4 the ids 0 to 4 pass and 5 raises.
        const int bound = *nworkers == -1 ? OvThreadManager::maxWorkerThreads() : *nworkers;
        const int n = static_cast<int>(lua_rawlen(L, -1));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            int id = -1;
            const bool ok = OvLuakit::toInt(L, -1, &id) && id >= 0 && id <= bound;
            // Popping first puts the affinity table back at -1 for the next round.
            lua_pop(L, 1);
            if (!ok)
                raiseOption(L, "Invalid thread affinity id in call to %1().", funcName);
            affinity->append(id);
        }
    }
    lua_pop(L, 1);
}
