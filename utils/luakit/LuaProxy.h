#pragma once
// LuaProxy: hands C++ objects to Lua as full userdata holding only a
// LuaProxy::Base pointer. Methods, collection and the type name scripts see
// come from a metatable built once per class and state and cached in the
// registry under the class key.

#include <lua.h>

class LuaProxy
{
public:
    class Base
    {
    public:
        // Same for every object of a class, different between classes: by
        // convention the address of a static object of the class.
        virtual void* getClassMetatableID() const = 0;
        // Fills the class metatable lying at the absolute stack index
        // (already holding an empty "__index" table).
        virtual void populateMetatable(lua_State* L, int index) = 0;
        virtual ~Base();
    };

    // Pushes a new userdata holding object and sets its class metatable.
    // Takes no reference: what collection does is up to the class's "__gc".
    // Pushing one object twice gives two userdata; an object that allows that
    // must count its references.
    static void pushObject(lua_State* L, Base* object);
    // Pushes the class metatable of object, building and caching it on first use.
    static void pushMetatable(lua_State* L, Base* object);
    // Whether the value at index is a proxy userdata (its metatable carries
    // luakit's marker). Leaves the stack as found.
    static bool isObject(lua_State* L, int index);
    // The object of the proxy at index, or null for any other value.
    static Base* toObject(lua_State* L, int index);
};
