#include "utils/OvMemoryRequest.h"

#include "qtaux/QtMemoryUsage.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// The machine's memory does not change during a run: read it once, since
// small requests (every Lua matrix) come here too.
double physicalMemory()
{
    static const double bytes = [] {
        QtGlobalMemUsage machine;
        return QtGetGlobalMemoryUsage(machine) && machine.totalPhysicalMemory > 0
                   ? double(machine.totalPhysicalMemory)
                   : 0.0;
    }();
    return bytes;
}

}  // namespace

QString OvMemoryRequestError(double bytes, const QString& what, double typeLimit)
{
    double limit = typeLimit;
    if (physicalMemory() > 0)
        limit = std::min(limit, physicalMemory());
    if (bytes <= limit)
        return QString();
    return QCoreApplication::translate("OvMemoryRequest", "Unable to allocate %1 MB for %2.")
        .arg(bytes / (1024.0 * 1024.0), 0, 'f', 0)
        .arg(what);
}
