#pragma once
// What the machine is: system, processor, core counts, cache line.

#include <QString>

struct QtHardwareInfo {
    QString systemType;
    QString processorType;
    int numPhysicalProcessors = 0;
    int numLogicalProcessors = 0;
    quint64 cacheLineSize = 0;        // bytes
};

bool QtGetHardwareInfo(QtHardwareInfo& info);
