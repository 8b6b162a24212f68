#include "QtHardwareInfo.h"

#include <QFile>
#include <QSet>
#include <QSysInfo>
#include <QTextStream>
#include <QThread>

#include <unistd.h>

bool QtGetHardwareInfo(QtHardwareInfo& info)
{
    info = QtHardwareInfo();
    info.systemType = QSysInfo::prettyProductName() + " (" + QSysInfo::kernelType() + " " +
                      QSysInfo::kernelVersion() + ", " + QSysInfo::currentCpuArchitecture() + ")";
    info.numLogicalProcessors = qMax(1, QThread::idealThreadCount());

    // Physical cores are the distinct (physical id, core id) pairs.
    QFile cpuinfo("/proc/cpuinfo");
    QSet<QString> cores;
    if (cpuinfo.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&cpuinfo);
        QString physicalId;
        for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
            const QString key = line.section(':', 0, 0).trimmed();
            const QString value = line.section(':', 1).trimmed();
            if (key == "model name" && info.processorType.isEmpty())
                info.processorType = value;
            else if (key == "physical id")
                physicalId = value;
            else if (key == "core id")
                cores.insert(physicalId + "/" + value);
        }
    }
    info.numPhysicalProcessors = cores.isEmpty() ? info.numLogicalProcessors : cores.size();
    if (info.processorType.isEmpty())
        info.processorType = QSysInfo::currentCpuArchitecture();

    const long line = sysconf(_SC_LEVEL1_DCACHE_LINESIZE);
    info.cacheLineSize = line > 0 ? quint64(line) : 64;
    return true;
}
