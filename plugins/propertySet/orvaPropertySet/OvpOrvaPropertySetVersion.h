#pragma once
// Version list of the orvaPropertySet plugin (version, date, own revision,
// build time stamp, build revision, source folder) and the (library,
// revision) pairs it was built against. Both are built once, on first call.

#include <QStringList>

const QStringList& OvpOrvaPropertySetVersionInfo();
const QStringList& OvpOrvaPropertySetRevisionDependencies();
