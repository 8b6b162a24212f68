#pragma once

#include <QStringList>

// Six-entry version list ("utils/unit") and its (empty) revision pairs.
const QStringList& UnitLibVersionInfo();
const QStringList& UnitLibRevisionDependencies();
