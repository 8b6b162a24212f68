#pragma once
// OvLuaObject: base of every Lua object of the core and the plugins. A Lua
// full userdata holds a pointer to the wrapper; the wrapper counts the
// userdata (in any number of states) that refer to it and deletes itself with
// the last one. One metatable per class and state, built by populateMetatable.

#include <atomic>

#include <QString>
#include <QVariant>

#include <lua.h>

#include "luakit/LuaEnv.h"
#include "luakit/LuaProxy.h"

class OvLogCategory;

template <class T>
struct OvLuaMethodEntry
{
    const char* name;
    int (T::*method)(lua_State*);
};

class __attribute__((visibility("default"))) OvLuaObject : public LuaProxy::Base
{
public:
    void populateMetatable(lua_State* L, int index) override;
    ~OvLuaObject() override;
    virtual const char* typeName() const = 0;
    virtual QString toString() const;
    // Adds the class's methods to the "__index" table of the metatable at index.
    virtual void fillMetatable(lua_State* L, int index) = 0;
    // False once what the wrapper points at is gone (a destroyed value set,
    // replaced cells): every method and every argument use then raises
    // "Error: %1 object is no longer valid.".
    virtual bool valid() const { return true; }

    // One more holder: called before the wrapper is pushed into a further state.
    void ref() { _refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one holder; the last one deletes the wrapper. The non-Lua
    // counterpart of collection, for C++ holders that took a ref().
    void release();
    int refCount() const { return _refCount.load(std::memory_order_relaxed); }
    QVariant ptrToVariant();
    const OvLogCategory& logger() const { return _logger; }

    // Binds the methods of entries (ending with a null name) into the
    // "__index" table of the metatable at index, each through redirector.
    template <class T>
    static void addMethods(lua_State* L, int index, const OvLuaMethodEntry<T>* entries);
    // The same into the metatable itself (for "__call", "__eq" ...).
    template <class T>
    static void addMetamethods(lua_State* L, int index, const OvLuaMethodEntry<T>* entries);

    // The object of class T (or derived) at index; anything else raises Lua's
    // standard argument error ("userdata expected, got <type>").
    template <class T>
    static T* checkObject(lua_State* L, int index);
    // T or null; raises only for a T that is no longer valid.
    template <class T>
    static T* toObject(lua_State* L, int index)
    {
        T* object = dynamic_cast<T*>(LuaProxy::toObject(L, index));
        if (object && !object->valid())
            raiseStale(L, object);
        return object;
    }
    [[noreturn]] static void raiseArgType(lua_State* L, int index);

    // Pushes a wrapper just made with new (count 1) as a new userdata that
    // owns it; a push that fails deletes it.
    static void pushNew(lua_State* L, OvLuaObject* fresh);

    [[noreturn]] static void raiseCanceled(lua_State* L);
    [[noreturn]] static void raiseWrongObject(lua_State* L, const char* method);
    [[noreturn]] static void raiseStale(lua_State* L, const OvLuaObject* object);

    // Debug builds: aborts when a userdata reaches a deleted wrapper, or when
    // more userdata reach a wrapper than it has references (a wrapper already
    // in a userdata pushed again without ref()). Does nothing otherwise.
    // Checks the userdata at index; call before anything reads the wrapper.
    static void debugCheckHolder(lua_State* L, int index);

protected:
    explicit OvLuaObject(const OvLogCategory& logger);

private:
    static void addClosures(lua_State* L, int table, const void* entries, size_t entrySize,
                            lua_CFunction redirector);
    static int gcHandler(lua_State* L);
    static int tostringHandler(lua_State* L);
    static int refuseWrite(lua_State* L);

    const OvLogCategory& _logger;
    std::atomic<int> _refCount;
};

// The dispatch function of every method: cancel test, object-type test, then
// the member function under the exception guard.
template <class T>
int luaMethodRedirector(lua_State* L);

#include "OvLuaObjectImpl.h"
