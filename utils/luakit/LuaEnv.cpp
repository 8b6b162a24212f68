#include "luakit/LuaEnv.h"

#include "luakit/LuaProxy.h"
#include "luakit/LuaSecurity.h"
#include "luakit/LuaSimpleProxy.h"
#include "luakit/LuaTraverse.h"

#include <QCoreApplication>
#include <QFile>
#include <QVector>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include <lauxlib.h>
#include <lualib.h>

namespace
{

// Debian's Lua reserves no extra space per state, so the cancellation flags
// live in the user data of luakit's allocator, reachable in O(1) from the
// state and from every coroutine of it through lua_getallocf.
struct StateFlags
{
    std::atomic<int> cancel{0};
    std::atomic<int> disabled{0};
};

void* luakitAlloc(void*, void* ptr, size_t, size_t nsize)
{
    if (nsize == 0)
    {
        free(ptr);
        return nullptr;
    }
    return realloc(ptr, nsize);
}

StateFlags* stateFlags(lua_State* L)
{
    void* ud = nullptr;
    if (!L || lua_getallocf(L, &ud) != &luakitAlloc)
        return nullptr;
    return static_cast<StateFlags*>(ud);
}

int panicHandler(lua_State* L)
{
    const char* msg = lua_tostring(L, -1);
    fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n",
            msg ? msg : "error object is not a string");
    fflush(stderr);
    return 0;  // Lua aborts
}

int openLibraries(lua_State* L)
{
    const int libs = int(lua_tointeger(L, 1));
    if (libs == 255)
    {
        luaL_openlibs(L);
        return 0;
    }
    static const luaL_Reg table[] = {
        {"_G", luaopen_base},       {LUA_TABLIBNAME, luaopen_table},
        {LUA_IOLIBNAME, luaopen_io}, {LUA_OSLIBNAME, luaopen_os},
        {LUA_STRLIBNAME, luaopen_string}, {LUA_MATHLIBNAME, luaopen_math},
        {LUA_DBLIBNAME, luaopen_debug},   {LUA_LOADLIBNAME, luaopen_package}};
    for (int bit = 0; bit < 8; ++bit)
    {
        if (libs & (1 << bit))
        {
            luaL_requiref(L, table[bit].name, table[bit].func, 1);
            lua_pop(L, 1);
        }
    }
    return 0;
}

// A state with luakit's allocator, flags cleared, panic handler set and the
// selected libraries open; null when memory runs out.
lua_State* createState(int libs)
{
    std::unique_ptr<StateFlags> flags(new (std::nothrow) StateFlags);
    if (!flags)
        return nullptr;
    lua_State* L = lua_newstate(&luakitAlloc, flags.get());
    if (!L)
        return nullptr;
    lua_atpanic(L, &panicHandler);
    lua_pushcfunction(L, &openLibraries);
    lua_pushinteger(L, libs);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK)
    {
        lua_close(L);
        return nullptr;
    }
    flags.release();
    return L;
}

int protectedTrampoline(lua_State* L)
{
    auto* fn = static_cast<const std::function<void()>*>(lua_touserdata(L, lua_upvalueindex(1)));
    std::string failure;
    try
    {
        (*fn)();
        return 0;
    }
    catch (const std::exception& e)  // Lua's own error is no std::exception and passes on
    {
        failure = e.what();
    }
    lua_pushlstring(L, failure.data(), failure.size());
    return lua_error(L);
}

}  // namespace

LuaEnv::LuaEnv() : LuaEnv(nullptr) {}

LuaEnv::LuaEnv(lua_State* L)
    : m_L(L),
      m_printCb(nullptr),
      m_printUserData(nullptr),
      m_chunkNameCb(nullptr),
      m_chunkNameUserData(nullptr),
      m_loadTableEnv(LUA_NOREF)
{
}

bool LuaEnv::newState(int libs)
{
    lua_State* L = createState(libs);
    if (!L)
        return false;
    m_L = L;
    return true;
}

void LuaEnv::closeState()
{
    if (!m_L)
        return;
    StateFlags* flags = stateFlags(m_L);
    lua_close(m_L);
    delete flags;
    m_L = nullptr;  // a second close or a late release must not touch the freed state
}

int LuaEnv::top() const { return lua_gettop(m_L); }

void LuaEnv::setTop(int top) { lua_settop(m_L, top); }

void LuaEnv::pop(int n) { lua_settop(m_L, -n - 1); }

bool LuaEnv::cancelRequested() const { return cancelRequested(m_L); }

void LuaEnv::setCancelFlag(bool cancel) { setCancelFlag(m_L, cancel); }

void LuaEnv::disableCancelation(bool disable) { disableCancelation(m_L, disable); }

bool LuaEnv::cancelRequested(lua_State* L)
{
    const StateFlags* flags = stateFlags(L);
    return flags && flags->cancel.load(std::memory_order_relaxed) != 0 &&
           flags->disabled.load(std::memory_order_relaxed) == 0;
}

void LuaEnv::setCancelFlag(lua_State* L, bool cancel)
{
    if (StateFlags* flags = stateFlags(L))
        flags->cancel.store(cancel ? 1 : 0, std::memory_order_relaxed);
}

void LuaEnv::disableCancelation(lua_State* L, bool disable)
{
    if (StateFlags* flags = stateFlags(L))
        flags->disabled.store(disable ? 1 : 0, std::memory_order_relaxed);
}

bool LuaEnv::runScript(QString fileName, QString tableName, QString& error)
{
    error.clear();
    if (luaL_loadfilex(m_L, QFile::encodeName(fileName).constData(), nullptr) != LUA_OK)
    {
        error = QString::fromUtf8(lua_tostring(m_L, -1));
        lua_pop(m_L, 1);
        return false;
    }
    return runLoadedChunk(tableName, error);
}

bool LuaEnv::runScriptStr(QByteArray& script, QString tableName, QString chunkName, QString& error)
{
    error.clear();
    if (m_chunkNameCb)
        chunkName = m_chunkNameCb(m_chunkNameUserData, chunkName);
    const QByteArray name = chunkName.toUtf8();
    if (luaL_loadbufferx(m_L, script.constData(), size_t(script.size()), name.constData(),
                         nullptr) != LUA_OK)
    {
        error = QString::fromUtf8(lua_tostring(m_L, -1));
        lua_pop(m_L, 1);
        return false;
    }
    return runLoadedChunk(tableName, error);
}

bool LuaEnv::runScriptStr(QString script, QString tableName, QString chunkName, QString& error)
{
    QByteArray bytes = script.toUtf8();
    return runScriptStr(bytes, tableName, chunkName, error);
}

bool LuaEnv::runScriptStr(QString script, QString tableName, QString& error)
{
    return runScriptStr(script, tableName, QString(), error);
}

bool LuaEnv::runRsrcScript(QString resourceName, QString tableName, QString& error)
{
    error.clear();
    QByteArray data;
    if (!loadScriptData(resourceName, data, error))
        return false;
    return runScriptStr(data, tableName, resourceName, error);
}

bool LuaEnv::runVerifiedRsrcScript(QString resourceName, QString tableName, QString signature,
                                   bool encoded, QString& error)
{
    error.clear();
    QByteArray data;
    if (!loadScriptData(resourceName, data, error))
        return false;
    if (LuaSecuritySign(data) != signature)
    {
        error = QCoreApplication::translate("LuaEnv", "Error verifying resource [%1] signature")
                    .arg(resourceName);
        return false;
    }
    if (encoded)
        data = LuaSecurityDecode(QString::fromUtf8(data));
    return runScriptStr(data, tableName, resourceName, error);
}

void LuaEnv::setRsrcPath(const QStringList& path)
{
    m_rsrcPath = path;
    for (QString& entry : m_rsrcPath)
    {
        if (!entry.isEmpty() && !entry.endsWith('/'))
            entry += '/';
    }
}

bool LuaEnv::loadScriptData(QString name, QByteArray& data, QString& error)
{
    QString tried;
    for (const QString& entry : m_rsrcPath)
    {
        QFile file(entry + name);
        if (file.open(QIODevice::ReadOnly))
        {
            data = file.readAll();
            return true;
        }
        tried += '\n' + entry + name;
    }
    error = QCoreApplication::translate("LuaEnv", "Error loading resource [%1]. Tried options:%2")
                .arg(name, tried);
    return false;
}

bool LuaEnv::runLoadedChunk(QString tableName, QString& error)
{
    luaL_checkstack(m_L, 5, nullptr);
    if (m_loadTableEnv != LUA_NOREF)
    {
        lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_loadTableEnv);
        lua_setupvalue(m_L, -2, 1);  // the chunk's _ENV
    }
    else if (!tableName.isEmpty())
    {
        // Raw access: a strict-globals guard on _G must not fire outside a protected call.
        const QByteArray name = tableName.toUtf8();
        lua_pushglobaltable(m_L);
        lua_pushstring(m_L, name.constData());
        lua_rawget(m_L, -2);
        if (!lua_istable(m_L, -1))
        {
            lua_pop(m_L, 1);
            lua_newtable(m_L);
            lua_newtable(m_L);
            lua_pushvalue(m_L, -3);  // the global table
            lua_setfield(m_L, -2, "__index");
            lua_setmetatable(m_L, -2);
            lua_pushstring(m_L, name.constData());
            lua_pushvalue(m_L, -2);
            lua_rawset(m_L, -4);
        }
        lua_remove(m_L, -2);  // the global table
        lua_setupvalue(m_L, -2, 1);
    }
    return LuaFunction::doCall(this, 0, LUA_MULTRET, error);
}

bool LuaEnv::protectedCall(const std::function<void()>& fn, QString& error)
{
    error.clear();
    const int top = lua_gettop(m_L);
    if (!lua_checkstack(m_L, top + 2))
    {
        error = QStringLiteral("stack overflow");
        return false;
    }
    lua_pushlightuserdata(m_L, const_cast<std::function<void()>*>(&fn));
    lua_pushcclosure(m_L, &protectedTrampoline, 1);
    for (int i = 1; i <= top; ++i)
        lua_pushvalue(m_L, i);  // same slots at the same indices inside the call
    return LuaFunction::doCall(this, top, 0, error);
}

void LuaEnv::replaceDofile(QString tableName, ChunkNameCallback chunkNameCb, void* userData)
{
    m_dofileTable = tableName;
    m_chunkNameCb = chunkNameCb;
    m_chunkNameUserData = userData;
    lua_pushlightuserdata(m_L, this);
    lua_pushcclosure(m_L, &LuaEnv::dofile, 1);
    lua_setglobal(m_L, "dofile");
    lua_pushlightuserdata(m_L, this);
    lua_setglobal(m_L, "__selfDofile");
}

void LuaEnv::redirectOutput(PrintCallback printCb, void* userData)
{
    m_printCb = printCb;
    m_printUserData = userData;
    lua_pushlightuserdata(m_L, this);
    lua_pushcclosure(m_L, &LuaEnv::printCb, 1);
    lua_setglobal(m_L, "print");
    lua_pushlightuserdata(m_L, this);
    lua_setglobal(m_L, "__selfPrint");
}

int LuaEnv::printCb(lua_State* L)
{
    const LuaEnv* env = static_cast<const LuaEnv*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!env->m_printCb)
        return 0;
    const int n = lua_gettop(L);
    luaL_checkstack(L, 3, nullptr);
    lua_getglobal(L, "tostring");
    QString text;
    for (int i = 1; i <= n; ++i)
    {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        if (!s)
            return luaL_error(L, "`tostring' must return a string to `print'");
        if (i > 1)
            text += '\t';
        text += QString::fromUtf8(s, int(len));
        lua_pop(L, 1);
    }
    text += '\n';
    env->m_printCb(env->m_printUserData, text);
    return 0;
}

int LuaEnv::dofile(lua_State* L)
{
    // Work on the calling thread's stack, which is a coroutine's when dofile runs in one.
    LuaEnv env(*static_cast<const LuaEnv*>(lua_touserdata(L, lua_upvalueindex(1))));
    env.setState(L);
    const QString name = QString::fromUtf8(luaL_checkstring(L, 1));
    const int top = lua_gettop(L);
    QString error;
    if (env.runRsrcScript(name, env.m_dofileTable, error))
        return lua_gettop(L) - top;
    const QByteArray msg =
        QCoreApplication::translate("LuaEnv", "Error loading resource %1 data:\n%2")
            .arg(name, error)
            .toUtf8();
    lua_pushlstring(L, msg.constData(), size_t(msg.size()));
    return lua_error(L);
}

void LuaEnv::registerFunction(const char* name, lua_CFunction f, void* up1, void* up2)
{
    int n = 0;
    for (void* up : {up1, up2})
    {
        if (up)
        {
            lua_pushlightuserdata(m_L, up);
            ++n;
        }
    }
    lua_pushcclosure(m_L, f, n);
    lua_setglobal(m_L, name);
}

void LuaEnv::registerFunctions(const luaL_Reg* list, const char* libName)
{
    if (libName)
    {
        lua_newtable(m_L);
        lua_pushvalue(m_L, -1);
        lua_setglobal(m_L, libName);
    }
    else
    {
        lua_pushglobaltable(m_L);
    }
    luaL_setfuncs(m_L, list, 0);
    lua_pop(m_L, 1);
}

void LuaEnv::removeSymbols(const QStringList& names)
{
    for (const QString& name : names)
    {
        const int dot = name.indexOf('.');
        if (dot < 0)
        {
            lua_pushnil(m_L);
            lua_setglobal(m_L, name.toUtf8().constData());
            continue;
        }
        lua_getglobal(m_L, name.left(dot).toUtf8().constData());
        if (lua_istable(m_L, -1))
        {
            lua_pushnil(m_L);
            lua_setfield(m_L, -2, name.mid(dot + 1).toUtf8().constData());
        }
        lua_pop(m_L, 1);
    }
}

QVariant LuaEnv::getGlobal(const char* name, StackOption option)
{
    luaL_checkstack(m_L, 1, nullptr);
    lua_getglobal(m_L, name);
    return toVariant(option, -1);
}

QVariant LuaEnv::getGlobal(QString name, StackOption option)
{
    return getGlobal(name.toUtf8().constData(), option);
}

void LuaEnv::setGlobal(const char* name, const QVariant& value)
{
    pushVariant(value);
    lua_setglobal(m_L, name);
}

void LuaEnv::setGlobal(QString name, const QVariant& value)
{
    setGlobal(name.toUtf8().constData(), value);
}

QVariant LuaEnv::getLocal(const char* name, StackOption option)
{
    return getLocal(QByteArray(name), option);
}

QVariant LuaEnv::getLocal(QString name, StackOption option)
{
    return getLocal(name.toUtf8(), option);
}

QVariant LuaEnv::getLocal(const QByteArray& name, StackOption option)
{
    luaL_checkstack(m_L, 1, nullptr);
    lua_Debug ar;
    for (int level = 1; lua_getstack(m_L, level, &ar); ++level)
    {
        lua_getinfo(m_L, "S", &ar);
        if (strcmp(ar.what, "C") == 0)
            continue;
        for (int i = 1;; ++i)
        {
            const char* local = lua_getlocal(m_L, &ar, i);
            if (!local)
                break;
            if (name == local)
                return toVariant(option, -1);
            lua_pop(m_L, 1);
        }
    }
    return QVariant();
}

void LuaEnv::pushVariant(const QVariant& value)
{
    luaL_checkstack(m_L, 1, nullptr);
    if (value.isNull())
    {
        lua_pushnil(m_L);
        return;
    }
    const int type = value.userType();
    switch (type)
    {
    case QMetaType::Bool:
        lua_pushboolean(m_L, value.toBool());
        return;
    case QMetaType::Double:  // the common numeric types, without the conversion lookup
    case QMetaType::Int:
    case QMetaType::LongLong:
        lua_pushnumber(m_L, value.toDouble());
        return;
    case QMetaType::QString:
        lua_pushstring(m_L, value.toString().toUtf8().constData());
        return;
    case QMetaType::QByteArray:
    {
        std::unique_ptr<LuaSimpleProxy<QByteArray>> proxy(
            new LuaSimpleProxy<QByteArray>(value.toByteArray()));
        LuaProxy::pushObject(m_L, proxy.get());
        proxy.release();  // the userdata owns it now
        return;
    }
    default:
        break;
    }
    if (value.canConvert(QMetaType::Double))
        lua_pushnumber(m_L, value.toDouble());
    else if (type == qMetaTypeId<LuaTable>() || type == qMetaTypeId<LuaFunction>())
    {
        const LuaObjRef ref = type == qMetaTypeId<LuaTable>()
                                  ? static_cast<LuaObjRef>(value.value<LuaTable>())
                                  : static_cast<LuaObjRef>(value.value<LuaFunction>());
        if (ref.isValid())
            ref.push();
        else
            lua_pushnil(m_L);
    }
    else if (type == qMetaTypeId<LuaLightUserdata>())
        lua_pushlightuserdata(m_L, value.value<LuaLightUserdata>().ptr());
    else if (type == QMetaType::VoidStar)
        LuaProxy::pushObject(m_L, static_cast<LuaProxy::Base*>(value.value<void*>()));
    else
        lua_pushnil(m_L);
}

QVariant LuaEnv::toVariant(StackOption option, int index)
{
    if (index != -1)
        option = KeepOnStack;
    const int pos = lua_absindex(m_L, index);
    QVariant result;
    bool isReference = false;
    switch (lua_type(m_L, pos))
    {
    case LUA_TBOOLEAN:
        result = bool(lua_toboolean(m_L, pos));
        break;
    case LUA_TLIGHTUSERDATA:
        result = QVariant::fromValue(LuaLightUserdata(this, lua_touserdata(m_L, pos)));
        break;
    case LUA_TNUMBER:
        result = double(lua_tonumber(m_L, pos));
        break;
    case LUA_TSTRING:
        result = QString::fromUtf8(lua_tostring(m_L, pos));
        break;
    case LUA_TTABLE:
        result = QVariant::fromValue(LuaTable(this, pos, option == PopAndReference));
        isReference = true;
        break;
    case LUA_TFUNCTION:
        result = QVariant::fromValue(LuaFunction(this, pos, option == PopAndReference));
        isReference = true;
        break;
    case LUA_TUSERDATA:
        if (LuaProxy::Base* object = LuaProxy::toObject(m_L, pos))
        {
            if (auto* bytes = dynamic_cast<LuaSimpleProxy<QByteArray>*>(object))
                result = bytes->value();
            else
                result = QVariant::fromValue(static_cast<void*>(object));
        }
        break;
    default:  // nil, threads
        break;
    }
    if (index == -1 &&
        (option == PopAndReference || (option == KeepReferencesOnStack && !isReference)))
        lua_pop(m_L, 1);
    return result;
}

namespace
{

// Tables on the current conversion path, to cut cycles and runaway depth.
constexpr int MaxClearDepth = 200;

void clearReferencesAt(QVariant& value, bool toLists, bool keepOuterMap, bool keepFunctions,
                       QVector<const void*>& path, bool& ok)
{
    const int type = value.userType();
    if (type == qMetaTypeId<LuaFunction>())
    {
        if (!keepFunctions)
            value = QVariant();
        return;
    }
    if (type != qMetaTypeId<LuaTable>())
        return;

    LuaTable table = value.value<LuaTable>();
    QVariantMap map;
    if (table.isValid())
    {
        lua_State* L = table.env()->state();
        table.push();
        const void* identity = lua_topointer(L, -1);
        lua_pop(L, 1);
        if (path.contains(identity) || path.size() >= MaxClearDepth)
        {
            value = QVariant();
            ok = false;
            return;
        }
        path.append(identity);
        table.traverse(LuaTraverseQVariantMap(map));
    }

    bool allInt = true;
    int smallest = 0;
    int largest = 0;
    for (auto it = map.begin(); it != map.end(); ++it)
    {
        bool isInt = false;
        const int key = it.key().toInt(&isInt, 10);
        if (isInt)
        {
            smallest = it == map.begin() ? key : qMin(smallest, key);
            largest = it == map.begin() ? key : qMax(largest, key);
        }
        allInt = allInt && isInt;
        clearReferencesAt(it.value(), toLists, false, keepFunctions, path, ok);
    }
    if (table.isValid())
        path.removeLast();

    if (toLists && !keepOuterMap && !map.isEmpty() && allInt && smallest == 1 &&
        largest == map.size())
    {
        QVariantList list;
        list.reserve(map.size());
        for (int i = 1; i <= map.size(); ++i)
            list.append(map.value(QString::number(i)));
        value = list;
    }
    else
    {
        value = map;
    }
}

}  // namespace

QVariant& LuaEnv::clearReferences(QVariant& value, bool toLists, bool keepOuterMap,
                                  bool keepFunctions, bool* ok)
{
    QVector<const void*> path;
    bool complete = true;
    clearReferencesAt(value, toLists, keepOuterMap, keepFunctions, path, complete);
    if (ok)
        *ok = complete;
    return value;
}

QString LuaEnv::quote(QString text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += '\'';
    for (const QChar c : text)
    {
        switch (c.unicode())
        {
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '\\': out += QLatin1String("\\\\"); break;
        default: out += c;
        }
    }
    out += '\'';
    return out;
}

bool LuaEnv::isIdentifier(QString text)
{
    if (text.isEmpty())
        return false;
    for (int i = 0; i < text.size(); ++i)
    {
        const ushort c = text.at(i).unicode();
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

AutoLuaEnv::AutoLuaEnv(int libs)
{
    if (!newState(libs))
        throw std::bad_alloc();
}

AutoLuaEnv::~AutoLuaEnv() { closeState(); }
