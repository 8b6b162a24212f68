#pragma once

#include <QStringList>

// Six-entry version list; entry 5 is the library's name, "utils/qtaux".
const QStringList& QtauxVersionInfo();
