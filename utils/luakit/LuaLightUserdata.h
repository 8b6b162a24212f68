#pragma once
// LuaLightUserdata: a raw pointer that travels between Lua and variants.

#include <QMetaType>
#include <QVariant>

class LuaEnv;

class LuaLightUserdata
{
public:
    LuaLightUserdata() : m_env(nullptr), m_ptr(nullptr) {}
    // The pointer of the light userdata at index; null for any other value.
    LuaLightUserdata(LuaEnv* env, int index);
    LuaLightUserdata(LuaEnv* env, void* ptr) : m_env(env), m_ptr(ptr) {}

    bool isNull() const { return m_ptr == nullptr; }
    void* ptr() const { return m_ptr; }
    LuaEnv* env() const { return m_env; }
    void push() const;
    QVariant toVariant() const;

private:
    LuaEnv* m_env;
    void* m_ptr;
};

Q_DECLARE_TYPEINFO(LuaLightUserdata, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(LuaLightUserdata)
