#pragma once
// LuaEnv: the one wrapper through which the system talks to a Lua 5.2 state.
//
// Lua is the C++ build (lua5.2-c++): lua_error and luaL_error throw a C++
// exception that does not derive from std::exception, so C++ frames up to
// the enclosing lua_pcall unwind and run their destructors. Never swallow it
// with a catch (...) that does not rethrow.
//
// Text crosses in UTF-8 in both directions: scripts, chunk names, names of
// globals, locals and fields, and every string value.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>

#include <lua.h>

struct luaL_Reg;

class LuaEnv
{
public:
    // What a value getter does with the value it read from the top of the stack.
    enum StackOption
    {
        PopAndReference = 0,       // popped; a table or function becomes a registry reference
        KeepOnStack = 1,           // stays; a table or function refers to its stack slot
        KeepReferencesOnStack = 2  // a table or function stays and refers to its slot, anything else is popped
    };

    typedef void (*PrintCallback)(void* userData, QString text);
    typedef QString (*ChunkNameCallback)(void* userData, QString chunkName);

    LuaEnv();
    explicit LuaEnv(lua_State* L);  // wraps without owning

    // State management. newState and AutoLuaEnv create states whose allocator
    // carries the cancellation flags; an earlier state is neither closed nor released.
    bool newState(int libs = 255);
    void closeState();
    lua_State* state() const { return m_L; }
    operator lua_State*() const { return m_L; }
    void setState(lua_State* L) { m_L = L; }

    int top() const;
    void setTop(int top);
    void pop(int n);

    // Cancellation. Any thread may set the flags; the thread running the state
    // polls cancelRequested in every Lua-callable function. A state whose
    // allocator is not luakit's has no flags: never canceled, setters do nothing.
    bool cancelRequested() const;
    void setCancelFlag(bool cancel);
    void disableCancelation(bool disable);
    static bool cancelRequested(lua_State* L);
    static void setCancelFlag(lua_State* L, bool cancel);
    static void disableCancelation(lua_State* L, bool disable);

    // Running scripts. Each clears error first; on failure returns false with
    // Lua's message (or the loading message) in error. Returned values stay on
    // the stack. A non-empty table name runs the chunk with that global table
    // as its environment (created, falling back to the globals, when missing).
    bool runScript(QString fileName, QString tableName, QString& error);
    bool runScriptStr(QByteArray& script, QString tableName, QString chunkName, QString& error);
    bool runScriptStr(QString script, QString tableName, QString chunkName, QString& error);
    bool runScriptStr(QString script, QString tableName, QString& error);
    bool runRsrcScript(QString resourceName, QString tableName, QString& error);
    // Runs a resource only when the MD5 digest of its stored bytes equals
    // signature, after undoing LuaSecurityEncode when encoded is set. This is
    // an integrity check of scripts built into the libraries, nothing more.
    bool runVerifiedRsrcScript(QString resourceName, QString tableName, QString signature,
                               bool encoded, QString& error);
    void setRsrcPath(const QStringList& path);
    QStringList rsrcPath() const { return m_rsrcPath; }
    void setLoadTableEnv(int registryRef) { m_loadTableEnv = registryRef; }

    // Runs fn inside lua_pcall, so a Lua error raised by it (a raising
    // metamethod, a bad __len, a memory error) returns false with Lua's message
    // instead of aborting the process. Use it to read script data from C++ when
    // no Lua-callable function is running. fn sees the caller's stack slots at
    // the same indices (as copies: tables are shared, slot writes are not);
    // whatever it leaves on the stack is dropped. A std::exception thrown by fn
    // becomes a failure with its what() text.
    bool protectedCall(const std::function<void()>& fn, QString& error);

    // Replacing standard functions. print and dofile find this object through
    // an upvalue of their closure, so it must outlive their later use.
    void replaceDofile(QString tableName, ChunkNameCallback chunkNameCb = nullptr,
                       void* userData = nullptr);
    void setDofileTable(QString tableName) { m_dofileTable = tableName; }
    void redirectOutput(PrintCallback printCb, void* userData);

    // Registration and symbols. Each non-null pointer becomes a light-userdata
    // upvalue, first then second.
    void registerFunction(const char* name, lua_CFunction f, void* up1 = nullptr,
                          void* up2 = nullptr);
    void registerFunctions(const luaL_Reg* list, const char* libName);
    void removeSymbols(const QStringList& names);

    // Globals and locals; nil gives an invalid variant.
    QVariant getGlobal(const char* name, StackOption option = PopAndReference);
    QVariant getGlobal(QString name, StackOption option = PopAndReference);
    void setGlobal(const char* name, const QVariant& value);
    void setGlobal(QString name, const QVariant& value);
    // The innermost Lua frame (native frames skipped) that declares the name.
    QVariant getLocal(const char* name, StackOption option = PopAndReference);
    QVariant getLocal(QString name, StackOption option = PopAndReference);

    // Conversions. Lua numbers are doubles. A QByteArray travels as a byte-array
    // proxy; a void* variant holds a LuaProxy::Base* and is pushed as a new
    // proxy userdata WITHOUT taking a reference: an object that can be pushed
    // twice must count its references itself (as OvLuaObject does).
    void pushVariant(const QVariant& value);
    QVariant toVariant(StackOption option, int index);
    QVariant toVariant(int index) { return toVariant(PopAndReference, index); }
    QVariant toVariant(StackOption) = delete;  // an option alone would be taken as an index

    // Turns Lua references inside value into plain Qt values, in place: tables
    // become maps (or lists for keys 1..n when toLists and not keepOuterMap),
    // functions become invalid unless keepFunctions. A table already on the
    // current path (a cycle) or nested beyond 200 levels becomes an invalid
    // entry and sets *ok to false.
    static QVariant& clearReferences(QVariant& value, bool toLists, bool keepOuterMap,
                                     bool keepFunctions, bool* ok = nullptr);

    // Text helpers. quote builds a single-quoted Lua string literal (escapes
    // newline, carriage return, apostrophe and backslash only).
    static QString quote(QString text);
    static bool isIdentifier(QString text);

private:
    bool runLoadedChunk(QString tableName, QString& error);
    bool loadScriptData(QString name, QByteArray& data, QString& error);
    QVariant getLocal(const QByteArray& name, StackOption option);
    static int printCb(lua_State* L);
    static int dofile(lua_State* L);

    lua_State* m_L;
    PrintCallback m_printCb;
    void* m_printUserData;
    QStringList m_rsrcPath;
    QString m_dofileTable;
    ChunkNameCallback m_chunkNameCb;
    void* m_chunkNameUserData;
    int m_loadTableEnv;
};

// A LuaEnv that creates its state (as newState does) and closes it when destroyed.
class AutoLuaEnv : public LuaEnv
{
public:
    explicit AutoLuaEnv(int libs = 255);  // throws std::bad_alloc when no state can be made
    ~AutoLuaEnv();
    AutoLuaEnv(const AutoLuaEnv&) = delete;
    AutoLuaEnv& operator=(const AutoLuaEnv&) = delete;
};

// Restores the stack top of its environment on scope exit.
// While an error unwinds through the scope (a Lua error is a C++ exception
// in this build) the stack is left alone: the error value lies on its top,
// and the protected call that catches it resets the stack itself.
class LuaStackBalancer
{
public:
    explicit LuaStackBalancer(LuaEnv* env)
        : m_env(env), m_top(env ? env->top() : 0), m_exceptions(std::uncaught_exceptions())
    {
    }
    ~LuaStackBalancer()
    {
        if (m_env && std::uncaught_exceptions() <= m_exceptions)
            m_env->setTop(m_top);
    }
    LuaStackBalancer& operator=(const LuaStackBalancer&) = default;

private:
    LuaEnv* m_env;
    int m_top;
    int m_exceptions;
};

// The reference types that travel inside the variants above.
#include "luakit/LuaTable.h"
#include "luakit/LuaFunction.h"
#include "luakit/LuaLightUserdata.h"
