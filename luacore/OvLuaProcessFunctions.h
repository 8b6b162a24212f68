#pragma once
// The Lua functions of a process plugin: the entries of a table ending in a
// null name become closures of one dispatch function over (entry, process,
// logger), and every call runs through one wrapper (cancel test, the
// "Process %1()" timer, the exception guard, the memory line).

#include <QString>
#include <QStringList>

#include <functional>

struct lua_State;
class LuaTable;
class OvLogCategory;

namespace OvLuaProcessFunctions {

void registerOne(LuaTable& table, const char* name, const void* entry, void* process, const OvLogCategory& logger,
                 int (*dispatch)(lua_State*));

template <class Entry>
void registerAll(LuaTable& table, const Entry* entries, void* process, const OvLogCategory& logger,
                 int (*dispatch)(lua_State*))
{
    for (const Entry* e = entries; e->name; ++e)
        registerOne(table, e->name, e, process, logger, dispatch);
}

template <class Entry>
QStringList names(const Entry* entries)
{
    QStringList list;
    for (const Entry* e = entries; e->name; ++e)
        list << QString::fromLatin1(e->name);
    return list;
}

// The dispatch function's upvalues, as registerOne stored them.
const void* entry(lua_State* L);
void* process(lua_State* L);
const OvLogCategory& logger(lua_State* L);

// Runs body as the call name; a C++ exception becomes a Lua error naming
// guardName, a cancel request the cancel error.
int run(lua_State* L, const QString& name, const char* guardName, const std::function<int()>& body);

}  // namespace OvLuaProcessFunctions
