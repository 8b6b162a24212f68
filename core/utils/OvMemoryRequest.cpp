#include "utils/OvMemoryRequest.h"

#include "qtaux/QtMemoryUsage.h"

#include <QCoreApplication>

#include <algorithm>

QString OvMemoryRequestError(double bytes, const QString& what, double typeLimit)
{
    QtGlobalMemUsage machine;
    double limit = typeLimit;
    if (QtGetGlobalMemoryUsage(machine) && machine.totalPhysicalMemory > 0)
        limit = std::min(limit, double(machine.totalPhysicalMemory));
    if (bytes <= limit)
        return QString();
    return QCoreApplication::translate("OvMemoryRequest", "Unable to allocate %1 MB for %2.")
        .arg(bytes / (1024.0 * 1024.0), 0, 'f', 0)
        .arg(what);
}
