#pragma once
// Memory figures of this process and of the machine, read from /proc.

#include <QtGlobal>

// The leading field is not a measure: it tells which of the figures were read.
struct QtMemUsage {
    quint32 valid = 0;
    quint64 physicalMemory = 0;       // resident set, bytes
    quint64 peakPhysicalMemory = 0;   // high-water mark of the resident set
    quint64 virtualMemory = 0;        // address-space size
    quint64 peakVirtualMemory = 0;
};

struct QtGlobalMemUsage {
    quint64 totalPhysicalMemory = 0;
    quint64 availablePhysicalMemory = 0;
    quint64 totalVirtualMemory = 0;   // physical memory plus swap
    quint64 availableVirtualMemory = 0;
};

// Both return false, leaving zeros, where the figures cannot be read.
bool QtGetCurrentMemoryUsage(QtMemUsage& usage);
bool QtGetGlobalMemoryUsage(QtGlobalMemUsage& usage);
