#pragma once
// Version list of the thermo-hydraulic plugin (version, date, own revision,
// build time stamp, build revision, source folder) and the (library,
// revision) pairs it was built against. Both are built once.

#include <QStringList>

const QStringList& OvpThCoupledFemPhysicsVersionInfo();
const QStringList& OvpThCoupledFemPhysicsRevisionDependencies();
