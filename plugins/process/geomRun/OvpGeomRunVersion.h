#pragma once
// Version list of the geomRun plugin (version, date, own revision, build
// time stamp, build revision, source folder) and the (library, revision)
// pairs it was built against. Both are built once, on the first call.

#include <QStringList>

const QStringList& OvpGeomRunVersionInfo();
const QStringList& OvpGeomRunRevisionDependencies();
