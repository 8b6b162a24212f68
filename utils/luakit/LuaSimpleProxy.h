#pragma once
// LuaSimpleProxy<T>: a proxy that owns one value of type T and offers scripts
// no methods; collecting the userdata deletes the proxy and the value.
// luakit hands byte arrays to Lua as LuaSimpleProxy<QByteArray>.

#include "luakit/LuaProxy.h"

#include <lauxlib.h>

template <class T>
class LuaSimpleProxy : public LuaProxy::Base
{
public:
    explicit LuaSimpleProxy(const T& value) : m_value(value) {}

    const T& value() const { return m_value; }
    T& value() { return m_value; }

    static void* classKey()
    {
        static char key;
        return &key;
    }
    void* getClassMetatableID() const override { return classKey(); }
    void populateMetatable(lua_State* L, int index) override
    {
        lua_pushcfunction(L, &LuaSimpleProxy::gc);
        lua_setfield(L, index, "__gc");
    }

private:
    // Accepts this class or anything derived from it (checked cast).
    static int gc(lua_State* L)
    {
        if (LuaProxy::isObject(L, 1) && !LuaProxy::toObject(L, 1))
            return 0;  // already collected by an explicit call
        auto* proxy = dynamic_cast<LuaSimpleProxy*>(LuaProxy::toObject(L, 1));
        if (!proxy)
            return luaL_error(L, "LuaSimpleProxy garbage collector called on incorrect object type.");
        delete proxy;
        // A script may call __gc itself; the later collection must not delete again.
        *static_cast<LuaProxy::Base**>(lua_touserdata(L, 1)) = nullptr;
        return 0;
    }

    T m_value;
};
