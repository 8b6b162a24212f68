#include "dump/OvStateDumpLuaDataItem.h"

#include "dump/OvMemoryBufferList.h"
#include "log/OvLog.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

#include <QDataStream>
#include <QVariantMap>

#include <lua.h>

#include <limits>

OvStateDumpLuaDataItem::OvStateDumpLuaDataItem(qint32 id, lua_State* lua,
                                               const QStringList& globalNames,
                                               const QStringList& localNames,
                                               const QString& localTableName,
                                               const OvLogCategory& logger, const QString& name)
    : OvStateDumpBaseDataItem(id, name.isEmpty() ? QStringLiteral("Lua") : name, logger),
      _env(lua), _globalNames(globalNames), _localNames(localNames),
      _localTableName(localTableName)
{
    if (!_localNames.isEmpty())
        _globalNames.append(_localTableName);
}

bool OvStateDumpLuaDataItem::opStart(int op)
{
    _restored = false;
    if (op != 0)
        return true;
    const int top = lua_gettop(*_lua);
    if (!_localNames.isEmpty()) {
        LuaTable locals(_lua);
        for (const QString& name : _localNames) {
            const QVariant v = _lua->getLocal(name);
            if (v.isValid())
                locals.setField(name, v);
        }
        _lua->setGlobal(_localTableName, locals.toVariant());
    }
    QVariantMap values;
    for (const QString& name : _globalNames) {
        QVariant v = _lua->getGlobal(name);
        LuaEnv::clearReferences(v, true, false, false);
        values.insert(name, v);
    }
    lua_settop(*_lua, top);
    _bytes.clear();
    QDataStream out(&_bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << values;
    return out.status() == QDataStream::Ok;
}

void OvStateDumpLuaDataItem::getDataBuffer(OvMemoryBufferList& list, qint64, qint64)
{
    list.addBuffer(_bytes.data(), _bytes.size());
}

bool OvStateDumpLuaDataItem::setDataBuffer(OvMemoryBufferList& list, const char*, qint64 size,
                                           qint64)
{
    if (size > std::numeric_limits<int>::max())
        return false;
    _bytes.resize(int(size));
    if (_bytes.size() != size)
        return false;
    list.addBuffer(_bytes.data(), size);
    return true;
}

void OvStateDumpLuaDataItem::bufferReleased(int op, bool ok)
{
    if (op == 1 && ok)
        _restored = restore();
    _bytes.clear();
}

bool OvStateDumpLuaDataItem::opEnd(int op)
{
    if (op != 1 || _restored)
        return true;
    OV_LOG(logger(), ErrorLevel,
           QStringLiteral("State dump: the Lua values of item '%1' could not be read back.").arg(itemName()));
    return false;
}

bool OvStateDumpLuaDataItem::restore()
{
    QVariantMap values;
    QDataStream in(_bytes);
    in.setVersion(QDataStream::Qt_5_15);
    in >> values;
    if (in.status() != QDataStream::Ok)
        return false;
    const int top = lua_gettop(*_lua);
    // Only the configured names: a dump must not replace print, require and the like.
    for (const QString& name : _globalNames) {
        if (!values.contains(name))
            continue;
        const QVariant& v = values[name];
        const int type = v.userType();
        if (type == QMetaType::QVariantMap) {
            LuaTable t(_lua);
            t.fromVariantMap(v.toMap(), false);
            _lua->setGlobal(name, t.toVariant());
        } else if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
            LuaTable t(_lua);
            t.fromVariantList(v.toList());
            _lua->setGlobal(name, t.toVariant());
        } else {
            _lua->setGlobal(name, v);
        }
    }
    lua_settop(*_lua, top);
    return true;
}
