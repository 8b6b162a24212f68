#include "OvLuaObject.h"

#include <lauxlib.h>

#include "OvLuakit.h"

#ifndef NDEBUG
#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <QtGlobal>

namespace
{
// Debug builds: every live wrapper (by its proxy address) with the userdata
// seen holding it.
struct DebugHolder
{
    const OvLuaObject* object;
    std::vector<const void*> seen;
};

struct DebugHolders
{
    std::mutex mutex;
    std::unordered_map<const void*, DebugHolder> byProxy;
};

DebugHolders& debugHolders()
{
    // Never destroyed: wrappers may go after static destruction has begun.
    static auto* holders = new DebugHolders;
    return *holders;
}

const char* const pushedWithoutRef = "A Lua userdata refers to a deleted wrapper: a wrapper already in a userdata was "
                                     "pushed again without ref().";

// The entry of proxy, which a wrapper's userdata holds; aborts when the
// wrapper is gone. Called with the mutex held.
DebugHolder& debugEntry(DebugHolders& h, const void* proxy)
{
    const auto it = h.byProxy.find(proxy);
    if (it == h.byProxy.end())
        qFatal("%s", pushedWithoutRef);
    return it->second;
}
}  // namespace
#endif

OvLuaObject::OvLuaObject(const OvLogCategory& logger) : _logger(logger), _refCount(1)
{
#ifndef NDEBUG
    DebugHolders& h = debugHolders();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.byProxy[static_cast<const LuaProxy::Base*>(this)] = {this, {}};
#endif
}

OvLuaObject::~OvLuaObject()
{
#ifndef NDEBUG
    DebugHolders& h = debugHolders();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.byProxy.erase(static_cast<const LuaProxy::Base*>(this));
#endif
}

void OvLuaObject::debugCheckHolder(lua_State* L, int index)
{
#ifndef NDEBUG
    if (!LuaProxy::isObject(L, index))
        return;
    auto* const* slot = static_cast<LuaProxy::Base* const*>(lua_touserdata(L, index));
    if (!*slot)
        return;
    // Only userdata made for wrappers: other proxies are not registered.
    luaL_checkstack(L, 2, nullptr);
    lua_getmetatable(L, index);
    lua_getfield(L, -1, "__gc");
    const bool wrapper = lua_tocfunction(L, -1) == &gcHandler;
    lua_pop(L, 2);
    if (!wrapper)
        return;
    DebugHolders& h = debugHolders();
    std::lock_guard<std::mutex> lock(h.mutex);
    DebugHolder& entry = debugEntry(h, *slot);
    if (std::find(entry.seen.begin(), entry.seen.end(), slot) != entry.seen.end())
        return;
    entry.seen.push_back(slot);
    if (int(entry.seen.size()) > entry.object->refCount())
        qFatal("The %s wrapper is held by more userdata than references: a wrapper already in a userdata was "
               "pushed again without ref().",
               entry.object->typeName());
#else
    (void)L;
    (void)index;
#endif
}

QString OvLuaObject::toString() const
{
    return QString::fromUtf8(typeName());
}

void OvLuaObject::release()
{
    if (_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

QVariant OvLuaObject::ptrToVariant()
{
    return QVariant::fromValue(static_cast<void*>(static_cast<LuaProxy::Base*>(this)));
}

void OvLuaObject::addClosures(lua_State* L, int table, const void* entries, size_t entrySize,
                              lua_CFunction redirector)
{
    luaL_checkstack(L, 3, nullptr);
    // Every entry starts with its name (standard layout), whatever T is.
    for (auto* p = static_cast<const char*>(entries);; p += entrySize) {
        const char* name = *reinterpret_cast<const char* const*>(p);
        if (!name)
            break;
        lua_pushstring(L, name);
        lua_pushlightuserdata(L, const_cast<char*>(p));
        lua_pushcclosure(L, redirector, 1);
        lua_rawset(L, table);
    }
}

void OvLuaObject::populateMetatable(lua_State* L, int index)
{
    luaL_checkstack(L, 4, nullptr);
    lua_pushcfunction(L, &gcHandler);
    lua_setfield(L, index, "__gc");
    lua_pushcfunction(L, &tostringHandler);
    lua_setfield(L, index, "__tostring");
    lua_pushstring(L, typeName());
    lua_setfield(L, index, "__typeName");

    // What getmetatable() shows: the type name only, read-only, so scripts
    // cannot reach "__gc" or rewrite the shared method table.
    lua_createtable(L, 0, 1);
    lua_pushstring(L, typeName());
    lua_setfield(L, -2, "__typeName");
    lua_createtable(L, 0, 2);
    lua_pushcfunction(L, &refuseWrite);
    lua_setfield(L, -2, "__newindex");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
    lua_setfield(L, index, "__metatable");

    fillMetatable(L, index);
}

// Collection never raises: a finalizer error outside a protected call aborts
// the process. The first call clears the userdata, so a second call (a script
// reaching "__gc" through debug.getmetatable) finds nothing to release.
int OvLuaObject::gcHandler(lua_State* L)
{
    if (!LuaProxy::isObject(L, 1))
        return 0;
    auto** slot = static_cast<LuaProxy::Base**>(lua_touserdata(L, 1));
#ifndef NDEBUG
    // Before the cast: a deleted wrapper has no type left to cast to.
    if (*slot) {
        DebugHolders& h = debugHolders();
        std::lock_guard<std::mutex> lock(h.mutex);
        auto& seen = debugEntry(h, *slot).seen;
        seen.erase(std::remove(seen.begin(), seen.end(), slot), seen.end());
    }
#endif
    auto* object = dynamic_cast<OvLuaObject*>(*slot);
    *slot = nullptr;
    if (object)
        object->release();
    return 0;
}

int OvLuaObject::tostringHandler(lua_State* L)
{
    auto* object = dynamic_cast<OvLuaObject*>(LuaProxy::toObject(L, 1));
    if (object && !object->valid()) {
        lua_pushstring(L, object->typeName());
        return 1;
    }
    if (!object) {
        lua_pushstring(L, "userdata");
        return 1;
    }
    QString text;
    try {
        text = object->toString();
    } catch (const std::exception&) {
        text = QString::fromUtf8(object->typeName());
    }
    OvLuakit::pushText(L, text);
    return 1;
}

int OvLuaObject::refuseWrite(lua_State* L)
{
    lua_pushliteral(L, "Error: object metatables are read-only.");
    return lua_error(L);
}

void OvLuaObject::raiseCanceled(lua_State* L)
{
    lua_pushliteral(L, "Script canceled.");
    lua_error(L);
    __builtin_unreachable();
}

void OvLuaObject::raiseWrongObject(lua_State* L, const char* method)
{
    lua_pushfstring(L, "Redirector for method %s called on incorrect object type.", method);
    lua_error(L);
    __builtin_unreachable();
}

void OvLuaObject::raiseStale(lua_State* L, const OvLuaObject* object)
{
    lua_pushfstring(L, "Error: %s object is no longer valid.", object->typeName());
    lua_error(L);
    __builtin_unreachable();
}

void OvLuaObject::raiseArgType(lua_State* L, int index)
{
    luaL_argerror(L, index, lua_pushfstring(L, "%s expected, got %s", "userdata", luaL_typename(L, index)));
    __builtin_unreachable();
}

void OvLuaObject::pushNew(lua_State* L, OvLuaObject* fresh)
{
    // A memory error while pushing unwinds through here with no userdata made.
    struct Unpushed
    {
        OvLuaObject* object;
        ~Unpushed() { delete object; }
    } unpushed{fresh};
    LuaProxy::pushObject(L, fresh);
    unpushed.object = nullptr;
}
