#pragma once
// The monitor server's connection file, read as the Lua it is.

#include "luakit/LuaEnv.h"

#include <QPair>
#include <QString>

// (ip, port); (the Lua error, -1) when the file does not run.
inline QPair<QString, int> connectionInfo(const QString& file)
{
    AutoLuaEnv env;
    QString error;
    if (!env.runScript(file, QString(), error))
        return {error, -1};
    return {env.getGlobal("ip").toString(), env.getGlobal("port").toInt()};
}
