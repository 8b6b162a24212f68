#pragma once
// Version list of the orva program (version, date, own revision, build time
// stamp, build revision, program name), built once.

#include <QStringList>

const QStringList& OrvaVersionInfo();
