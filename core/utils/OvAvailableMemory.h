#pragma once
// The memory this process may still take: the smallest of the host's
// available memory (/proc/meminfo's MemAvailable), what its memory cgroup
// leaves (v2 memory.max less memory.current, v1 memory.limit_in_bytes less
// memory.usage_in_bytes, at its own level and every level above) and what
// its address-space limit (RLIMIT_AS) leaves beside its virtual size. A
// container's or a batch job's limit is far below the host's memory; going
// past it gets the process killed rather than refused.

#include <functional>
#include <string>

class OvAvailableMemory
{
public:
    // The contents of a file by its absolute path; empty when it is missing.
    using Reader = std::function<std::string(const std::string& path)>;

    // The readings now, from the real files.
    OvAvailableMemory();
    // The readings from the given files' contents.
    explicit OvAvailableMemory(const Reader& read);

    // False when no source could be read: nothing is known.
    bool known() const;
    // Bytes that may be allocated now; infinite when not known.
    double available() const { return _available; }
    // The most this process may ever hold: the smallest of the host's
    // memory, the cgroups' limits and the address-space limit.
    double total() const { return _total; }
    // Whether a limit of this process's own (its cgroup's, its address
    // space's) is below the host's memory: what is taken of it is then the
    // process's (and its cgroup's), not every process's on the host.
    bool ownLimit() const { return _total < _hostTotal; }

private:
    void limit(double total, double available);
    void readCgroups(const Reader& read);
    void readAddressSpace(const Reader& read);

    double _available;
    double _total;
    double _hostTotal;
};
