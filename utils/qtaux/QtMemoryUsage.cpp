#include "QtMemoryUsage.h"

#include <QFile>
#include <QMap>
#include <QTextStream>

namespace {

// Reads "Key:   value kB" lines into a map of byte counts.
QMap<QString, quint64> readKbFile(const QString& path)
{
    QMap<QString, quint64> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    QTextStream in(&file);
    for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QStringList fields = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const quint64 v = fields.value(0).toULongLong(&ok);
        if (ok)
            values.insert(line.left(colon), fields.value(1) == "kB" ? v * 1024 : v);
    }
    return values;
}

}  // namespace

bool QtGetCurrentMemoryUsage(QtMemUsage& usage)
{
    usage = QtMemUsage();
    const auto status = readKbFile("/proc/self/status");
    if (!status.contains("VmRSS") || !status.contains("VmSize"))
        return false;
    usage.physicalMemory = status.value("VmRSS");
    usage.virtualMemory = status.value("VmSize");
    // The peak can lag the current figure by a page when read separately.
    usage.peakPhysicalMemory = qMax(status.value("VmHWM"), usage.physicalMemory);
    usage.peakVirtualMemory = qMax(status.value("VmPeak"), usage.virtualMemory);
    usage.valid = 1;
    return true;
}

bool QtGetGlobalMemoryUsage(QtGlobalMemUsage& usage)
{
    usage = QtGlobalMemUsage();
    const auto info = readKbFile("/proc/meminfo");
    if (!info.contains("MemTotal"))
        return false;
    usage.totalPhysicalMemory = info.value("MemTotal");
    usage.availablePhysicalMemory = info.value("MemAvailable", info.value("MemFree"));
    usage.totalVirtualMemory = usage.totalPhysicalMemory + info.value("SwapTotal");
    usage.availableVirtualMemory = usage.availablePhysicalMemory + info.value("SwapFree");
    return true;
}
