#pragma once
// Version list of orvaLuaCoreLib (version, date, own revision, build time
// stamp, build revision, library name) and the (library, revision) pairs it
// was built against. Both are built once, on the first call.

#include <QStringList>

const QStringList& OvLuaCoreLibVersionInfo();
const QStringList& OvLuaCoreLibRevisionDependencies();
