/*
 * Connects entries of a method table to Lua: luaMethodRedirector finds the wrapper at argument 1,
 * checks it and runs the entry's member function on it.
 */
#pragma once
// Template parts of OvLuaObject.h; include that header instead.

#include "OvLuaGuard.h"

template <class T>
int luaMethodRedirector(lua_State* L)
{
    if (LuaEnv::cancelRequested(L))
        OvLuaObject::raiseCanceled(L);
    const auto* entry = static_cast<const OvLuaMethodEntry<T>*>(lua_touserdata(L, lua_upvalueindex(1)));
#ifndef NDEBUG
    OvLuaObject::debugCheckHolder(L, 1);
#endif
    // A call such as a.id(b) can bring an object of another class; the cast then gives null and
    // the error names the method.
    T* object = dynamic_cast<T*>(LuaProxy::toObject(L, 1));
    if (!object)
        OvLuaObject::raiseWrongObject(L, entry->name);
    if (!object->valid())
        OvLuaObject::raiseStale(L, object);
    return OvLuaGuard::run(L, entry->name, [&] { return (object->*(entry->method))(L); });
}

template <class T>
void OvLuaObject::addMethods(lua_State* L, int index, const OvLuaMethodEntry<T>* entries)
{
    lua_getfield(L, index, "__index");
    // The fetched table is on top now, and its absolute position stays right while more values are
    // pushed.
    addClosures(L, lua_gettop(L), entries, sizeof(OvLuaMethodEntry<T>), &luaMethodRedirector<T>);
    lua_pop(L, 1);
}

template <class T>
void OvLuaObject::addMetamethods(lua_State* L, int index, const OvLuaMethodEntry<T>* entries)
{
    addClosures(L, lua_absindex(L, index), entries, sizeof(OvLuaMethodEntry<T>), &luaMethodRedirector<T>);
}

template <class T>
T* OvLuaObject::checkObject(lua_State* L, int index)
{
    // A stale T has already raised inside toObject, so null here means a wrong type.
    T* object = toObject<T>(L, index);
    if (!object)
        raiseArgType(L, index);
    return object;
}
