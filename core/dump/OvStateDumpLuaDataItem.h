#pragma once
// Lua variables of a script: the configured globals, plus the caller's local
// variables gathered into one global table. A load sets the configured names
// only, whatever else the dump holds.

#include "dump/OvStateDumpBaseDataItem.h"

#include <QByteArray>
#include <QStringList>

#include <luakit/LuaEnv.h>


class OvStateDumpLuaDataItem : public OvStateDumpBaseDataItem
{
public:
    OvStateDumpLuaDataItem(qint32 id, lua_State* lua, const QStringList& globalNames,
                           const QStringList& localNames, const QString& localTableName,
                           const OvLogCategory& logger, const QString& name = QString());

    qint32 itemType() const override { return 0x07000000; }
    bool canCompress() const override { return true; }
    bool partialOp() const override { return false; }
    bool fixedSize() const override { return false; }
    bool opStart(int op) override;
    // A load whose bytes do not decode fails here, naming the item.
    bool opEnd(int op) override;
    qint64 size() const override { return _bytes.size(); }
    void getDataBuffer(OvMemoryBufferList& list, qint64 size, qint64 offset) override;
    bool setDataBuffer(OvMemoryBufferList& list, const char* header, qint64 size,
                       qint64 offset) override;
    void bufferReleased(int op, bool ok) override;

private:
    bool restore();

    LuaEnv _env;  // wraps the caller's state
    LuaEnv* _lua = &_env;
    QStringList _globalNames;
    QStringList _localNames;
    QString _localTableName;
    QByteArray _bytes;
    bool _restored = false;
};
