#pragma once
// Version list of the luakit library: version, date, revision, build time
// stamp, build revision, source folder.

#include <QStringList>

const QStringList& LuakitVersionInfo();
