#pragma once
// The free-form table of a PluginData section, kept for a plugin to read.
// Every Lua function among its values is replaced by a per-thread table of
// copies (a void* variant holding an OvPerThreadLuaFunction), so that each
// worker thread calls a copy living in its own Lua state.

#include <QString>
#include <QVariant>
#include <QVariantMap>

class LuaFunction;
class OvLogCategory;

class OvPluginData
{
public:
    explicit OvPluginData(const QVariantMap& data);
    ~OvPluginData();
    OvPluginData(const OvPluginData&) = delete;
    OvPluginData& operator=(const OvPluginData&) = delete;

    const QVariantMap& data() const { return _data; }
    // Invalid when absent; for a function key, the variant holding its table.
    QVariant value(const QString& key) const { return _data.value(key); }

    QString id() const { return _data.value(QStringLiteral("id")).toString(); }
    QString description() const { return _data.value(QStringLiteral("description")).toString(); }
    QString typeName() const { return _data.value(QStringLiteral("typeName")).toString(); }

    // The calling thread's copy of a function value; null for an absent key,
    // a key that is not a function, or a thread without a copy.
    LuaFunction* luaFunction(const QString& key) const;
    // Installs thread's copy (owned from then on), deleting the previous one.
    // A key without a function table or a thread outside the table is a
    // caller error: f is deleted and nothing changes.
    void setLuaFunction(const QString& key, int thread, LuaFunction* f);

    void printParameters(const OvLogCategory& logger) const;

private:
    QVariantMap _data;
};
