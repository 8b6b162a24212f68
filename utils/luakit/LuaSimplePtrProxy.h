#pragma once
// LuaSimplePtrProxy<T>: a proxy that owns a heap object through a T pointer;
// collecting the userdata deletes the proxy, whose destructor deletes the
// object unless its user set the pointer to null first.
// LuaSimpleTypedPtrProxy<T, name> adds "__typeName" = name to the metatable
// but keeps the class key of LuaSimplePtrProxy<T>: the two share one cached
// metatable per state, so whichever is pushed first in a state decides
// whether "__typeName" is there.

#include "luakit/LuaProxy.h"

#include <lauxlib.h>

template <class T>
class LuaSimplePtrProxy : public LuaProxy::Base
{
public:
    explicit LuaSimplePtrProxy(T* ptr) : m_ptr(ptr) {}
    ~LuaSimplePtrProxy() override { delete m_ptr; }
    LuaSimplePtrProxy(const LuaSimplePtrProxy&) = delete;
    LuaSimplePtrProxy& operator=(const LuaSimplePtrProxy&) = delete;

    T* ptr() const { return m_ptr; }
    // Does not delete the previous object: the user who takes it owns it.
    void setPtr(T* ptr) { m_ptr = ptr; }

    static void* classKey()
    {
        static char key;
        return &key;
    }
    void* getClassMetatableID() const override { return classKey(); }
    void populateMetatable(lua_State* L, int index) override
    {
        lua_pushcfunction(L, &LuaSimplePtrProxy::gc);
        lua_setfield(L, index, "__gc");
    }

private:
    // Accepts this class or anything derived from it (checked cast).
    static int gc(lua_State* L)
    {
        if (LuaProxy::isObject(L, 1) && !LuaProxy::toObject(L, 1))
            return 0;  // already collected by an explicit call
        auto* proxy = dynamic_cast<LuaSimplePtrProxy*>(LuaProxy::toObject(L, 1));
        if (!proxy)
            return luaL_error(L, "LuaSimplePtrProxy garbage collector called on incorrect object type.");
        delete proxy;
        // A script may call __gc itself; the later collection must not delete again.
        *static_cast<LuaProxy::Base**>(lua_touserdata(L, 1)) = nullptr;
        return 0;
    }

    T* m_ptr;
};

template <class T, const char* name>
class LuaSimpleTypedPtrProxy : public LuaSimplePtrProxy<T>
{
public:
    explicit LuaSimpleTypedPtrProxy(T* ptr) : LuaSimplePtrProxy<T>(ptr) {}

    void populateMetatable(lua_State* L, int index) override
    {
        LuaSimplePtrProxy<T>::populateMetatable(L, index);
        lua_pushstring(L, name);
        lua_setfield(L, index, "__typeName");
    }
};
