#pragma once
// LuaObjRef: a reference to a Lua value, either by its absolute stack slot or
// by a registry reference. A registry reference keeps the value alive until
// the object is destroyed (which must happen before its state closes); a stack
// reference only remembers a position and releases nothing.

class LuaEnv;

class LuaObjRef
{
public:
    LuaObjRef() : m_env(nullptr), m_index(0), m_ref(-2) {}
    LuaObjRef(LuaEnv* env, int index, bool makeReference = false);
    LuaObjRef(const LuaObjRef& other);
    LuaObjRef& operator=(const LuaObjRef& other);
    ~LuaObjRef();

    bool isValid() const { return m_env != nullptr; }
    int ref() const { return m_ref; }
    LuaEnv* env() const { return m_env; }

    // Turns a stack reference into a registry reference to the same value.
    void makeRef();
    // Pushes the referenced value; needs a bound reference (pushVariant pushes nil for unbound ones).
    void push() const;
    // Stack position of the value: its slot, or for a registry reference the
    // new top after pushing it (the caller pops that copy). For lua_next walks.
    int objectPos() const;
    // Corrects a stack reference after values below it were removed or inserted.
    void adjustStackIndex(int delta) { m_index += delta; }

protected:
    bool isRegistryRef() const { return m_ref != -2; }
    // Removes the copy that objectPos pushed for a registry reference.
    void releasePos(int pos) const;

    LuaEnv* m_env;
    int m_index;
    int m_ref;
};
