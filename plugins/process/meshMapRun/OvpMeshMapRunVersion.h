#pragma once
// Version list of the meshMapRun plugin (version, date, own revision, build
// time stamp, build revision, source folder) and the (library, revision)
// pairs it was built against. Both are built once, on the first call.

#include <QStringList>

__attribute__((visibility("default"))) const QStringList& OvpMeshMapRunVersionInfo();
__attribute__((visibility("default"))) const QStringList& OvpMeshMapRunRevisionDependencies();
