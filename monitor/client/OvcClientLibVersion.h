#pragma once
// Version list of orvaClientLib (version, date, own revision, build time
// stamp, build revision, library name) and the (library, revision) pairs it
// was built against. Both are built once, on the first call.

#include <QStringList>

const QStringList& OvcClientLibVersionInfo();
const QStringList& OvcClientLibRevisionDependencies();
