/*
 * Runs a Lua script, copies its table configValues into one process-wide map, and answers lookups
 * from QSettings first, then from that map, then with the caller's default. Loads add up: a key
 * from an earlier file stays until a later file sets it again.
 */
#include "UserConfig.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"

#include <QDir>
#include <QObject>
#include <QSettings>

UserConfig& UserConfig::instance()
{
    static UserConfig config;
    return config;
}

bool UserConfig::load(QString fileName, bool clearSettings, QString& message)
{
    message.clear();
    AutoLuaEnv lua(255);
    if (!lua.runScript(fileName, QString(), message))
        return false;
    bool isTable = false;
    QVariantMap map;
    // Read inside a protected call: a raising metamethod must not abort the monitor.
    auto readTable = [&] {
        QVariant table = lua.getGlobal("configValues", LuaEnv::KeepReferencesOnStack);
        isTable = table.canConvert<LuaTable>();
        if (!isTable)
            return;
        QVariant plain = table.value<LuaTable>().toVariant();
        LuaEnv::clearReferences(plain, true, true, false);
        map = plain.toMap();
    };
    if (!lua.protectedCall(readTable, message))
        return false;
    if (!isTable) {
        message = QObject::tr("Missing table configValues in file %1.").arg(QDir::toNativeSeparators(fileName));
        return false;
    }
    QSettings settings;
    // The map iterates in key order, so the duplicate warnings come out sorted. They are put into
    // message although load still returns true, so message matters on success too.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (_values.contains(it.key()))
            message += QObject::tr("Duplicate configuration key '%1' found. Previous value will be overwritten.\n")
                           .arg(it.key());
        _values[it.key()] = it.value();
        if (clearSettings)
            settings.remove(it.key());
    }
    return true;
}

QVariant UserConfig::value(const QString& key, const QVariant& defaultValue) const
{
    // An invalid QVariant means that the key is absent or has no usable value; both cases fall
    // back to defaultValue.
    const QVariant stored = _values.value(key);
    return QSettings().value(key, stored.isValid() ? stored : defaultValue);
}
