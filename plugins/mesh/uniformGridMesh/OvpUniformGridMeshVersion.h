#pragma once
// Version list of the uniformGridMesh plugin (version, date, own revision,
// build time stamp, build revision, source folder) and the (library,
// revision) pairs it was built against. Both are built once, on first call.

#include <QStringList>

const QStringList& OvpUniformGridMeshVersionInfo();
const QStringList& OvpUniformGridMeshRevisionDependencies();
