/*
 * Reads a Lua script from the Qt resources and runs it in the given environment; opening and
 * running share one flag and one error text, so either failure reaches the same two log calls.
 */
#include "OvLuaBasicDefinitions.h"

#include <QCoreApplication>
#include <QFile>

#include "log/OvLogCategory.h"
#include "luakit/LuaEnv.h"

bool OvLuaRunBasicDefinitions(LuaEnv* env, const OvLogCategory& logger)
{
    const QString path = QStringLiteral(":/OrvaLuaCore/basicDefinitions.lua");
    QString error;
    QFile file(path);
    bool ok = file.open(QIODevice::ReadOnly);
    if (ok) {
        QByteArray script = file.readAll();
        // Replaces the flag from open(), so a script that was read but did not run also counts as
        // failed.
        ok = env->runScriptStr(script, QString(), QStringLiteral("basicDefinitions.lua"), error);
    } else {
        error = QCoreApplication::translate("OvLuaBasicDefinitions", "Error loading resource [%1].").arg(path);
    }
    if (!ok) {
        OV_LOG(logger, ErrorLevel, error);
        OV_LOG(logger, FatalLevel,
               QCoreApplication::translate("OvLuaBasicDefinitions", "Could not load Basic Lua definitions."));
    }
    return ok;
}
