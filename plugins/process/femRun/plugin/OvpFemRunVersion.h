#pragma once
// Version list of the femRun plugin (version, date, own revision, build time
// stamp, build revision, source folder) and the (library, revision) pairs it
// was built against. Both are built once, on the first call.

#include <QStringList>

const QStringList& OvpFemRunVersionInfo();
const QStringList& OvpFemRunRevisionDependencies();
