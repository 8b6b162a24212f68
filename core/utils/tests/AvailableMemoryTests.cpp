/*
 * Checks the memory estimate against made-up system files. The object under test reads through a
 * function given to its constructor, so a case is a map from path to text, and a path missing from
 * the map reads as empty. A limit of the host, a cgroup or the address space gives a total and a
 * remainder, and the expected values are those of the tightest one. The last test reads the real
 * files instead.
 */
#include "utils/OvAvailableMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace {

using Files = std::map<std::string, std::string>;

constexpr double GiB = 1024.0 * 1024.0 * 1024.0;

std::string kB(double bytes)
{
    // The cast drops a fraction of a kB. The sizes used here are multiples of a quarter GiB, so
    // nothing is lost and results can be compared exactly.
    return std::to_string((long long)(bytes / 1024.0)) + " kB";
}

std::string bytes(double b)
{
    return std::to_string((long long)b) + "\n";
}

// MemFree and MemAvailable differ, so that 10 GiB in a result shows which of the two was read.
const std::string meminfo = "MemTotal:       " + kB(16 * GiB) + "\nMemFree:        " + kB(2 * GiB) +
                            "\nMemAvailable:   " + kB(10 * GiB) + "\nSwapTotal:      0 kB\n";
// The optional field shared:4 is present here and absent from v1Mount, so the file system type has
// to be found after the lone dash, not at a fixed position.
const std::string v2Mount = "30 25 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
const std::string v1Mount =
    "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "37 36 0:33 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
    "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
    "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
// The memory line leads to /batch/job7 below the memory mount; the line starting with 0:: belongs
// to the unified hierarchy.
const std::string v1Cgroups = "5:devices:/\n4:memory:/batch/job7\n1:cpu,cpuacct:/\n0::/\n";

}  // namespace

TEST(AvailableMemory, SmallestOfHostCgroupsAndAddressSpace)
{
    struct Case {
        const char* what;
        Files files;
        double available, total;
    };
    // The remainder is limit less usage, taken at each level: where the own limit is max, the
    // parent leaves 2 - 1.5 = 0.5 GiB. Usage 1.25 over limit 1 counts as 0 left, not as a negative
    // amount. A missing usage file counts as no usage, so 6 GiB stay 6. In the container the
    // cgroup path equals the mount's root, so the files lie directly under the mount point. For
    // the address space, 8589934592 bytes are 8 GiB, and VmSize 3 leaves 5; VmPeak would leave 4.
    const Case cases[] = {
        {"the host alone", {{"/proc/meminfo", meminfo}}, 10 * GiB, 16 * GiB},
        {"an old kernel without MemAvailable",
         {{"/proc/meminfo", "MemTotal: " + kB(16 * GiB) + "\nMemFree: " + kB(2 * GiB) + "\n"}},
         2 * GiB,
         16 * GiB},
        {"v2 limit of its own cgroup",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", v2Mount},
          {"/proc/self/cgroup", "0::/job/step\n"},
          {"/sys/fs/cgroup/job/step/memory.max", bytes(4 * GiB)},
          {"/sys/fs/cgroup/job/step/memory.current", bytes(1 * GiB)}},
         3 * GiB,
         4 * GiB},
        {"v2: max below, a parent's limit above",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", v2Mount},
          {"/proc/self/cgroup", "0::/job/step\n"},
          {"/sys/fs/cgroup/job/step/memory.max", "max\n"},
          {"/sys/fs/cgroup/job/step/memory.current", bytes(1 * GiB)},
          {"/sys/fs/cgroup/job/memory.max", bytes(2 * GiB)},
          {"/sys/fs/cgroup/job/memory.current", bytes(1.5 * GiB)}},
         0.5 * GiB,
         2 * GiB},
        {"v2 without the memory controller's files",
         {{"/proc/meminfo", meminfo}, {"/proc/self/mountinfo", v2Mount}, {"/proc/self/cgroup", "0::/user.slice\n"}},
         10 * GiB,
         16 * GiB},
        {"v2 in a container: its cgroup is the mount's root",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", "30 25 0:26 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n"},
          {"/proc/self/cgroup", "0::/docker/abc\n"},
          {"/sys/fs/cgroup/memory.max", bytes(1 * GiB)},
          {"/sys/fs/cgroup/memory.current", bytes(0.25 * GiB)}},
         0.75 * GiB,
         1 * GiB},
        {"v2 usage above the limit",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", v2Mount},
          {"/proc/self/cgroup", "0::/\n"},
          {"/sys/fs/cgroup/memory.max", bytes(1 * GiB)},
          {"/sys/fs/cgroup/memory.current", bytes(1.25 * GiB)}},
         0.0,
         1 * GiB},
        {"v1 memory controller beside a unified mount",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", v1Mount},
          {"/proc/self/cgroup", v1Cgroups},
          {"/sys/fs/cgroup/memory/batch/job7/memory.limit_in_bytes", bytes(6 * GiB)},
          {"/sys/fs/cgroup/memory/batch/job7/memory.usage_in_bytes", bytes(2 * GiB)},
          {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
          {"/sys/fs/cgroup/memory/memory.usage_in_bytes", bytes(12 * GiB)}},
         4 * GiB,
         6 * GiB},
        {"v1 without a limit",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", v1Mount},
          {"/proc/self/cgroup", v1Cgroups},
          {"/sys/fs/cgroup/memory/batch/job7/memory.limit_in_bytes", "9223372036854771712\n"},
          {"/sys/fs/cgroup/memory/batch/job7/memory.usage_in_bytes", bytes(2 * GiB)}},
         10 * GiB,
         16 * GiB},
        {"v1 limit with its usage file missing",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/mountinfo", v1Mount},
          {"/proc/self/cgroup", v1Cgroups},
          {"/sys/fs/cgroup/memory/batch/job7/memory.limit_in_bytes", bytes(6 * GiB)}},
         6 * GiB,
         6 * GiB},
        {"address-space limit less the virtual size",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/limits", "Limit                     Soft Limit           Hard Limit           Units\n"
                                "Max address space         8589934592           unlimited            bytes\n"},
          {"/proc/self/status", "Name:\torva\nVmPeak:\t" + kB(4 * GiB) + "\nVmSize:\t" + kB(3 * GiB) + "\n"}},
         5 * GiB,
         8 * GiB},
        {"no address-space limit",
         {{"/proc/meminfo", meminfo},
          {"/proc/self/limits", "Max address space         unlimited            unlimited            bytes\n"},
          {"/proc/self/status", "VmSize:\t" + kB(3 * GiB) + "\n"}},
         10 * GiB,
         16 * GiB},
    };
    for (const Case& c : cases) {
        const OvAvailableMemory memory([&](const std::string& path) {
            const auto it = c.files.find(path);
            return it == c.files.end() ? std::string() : it->second;
        });
        EXPECT_TRUE(memory.known()) << c.what;
        EXPECT_EQ(memory.available(), c.available) << c.what;
        EXPECT_EQ(memory.total(), c.total) << c.what;
        // The host has 16 GiB: any lower total is a limit of the process's own.
        EXPECT_EQ(memory.ownLimit(), c.total < 16 * GiB) << c.what;
    }
}

TEST(AvailableMemory, NothingKnownWithoutAnyFile)
{
    // With no source at all the estimate is infinite, not zero, so a finite demand compares as
    // fitting; known() tells this case apart.
    const OvAvailableMemory memory([](const std::string&) { return std::string(); });
    EXPECT_FALSE(memory.known());
    EXPECT_TRUE(std::isinf(memory.available()));
}

TEST(AvailableMemory, ThisProcessReadsItsOwnFiles)
{
    const OvAvailableMemory memory;
    // Needs a system whose own files can be read; the comparisons below mean nothing without them,
    // so a failure ends the test here.
    ASSERT_TRUE(memory.known());
    EXPECT_GT(memory.available(), 0.0);
    EXPECT_LE(memory.available(), memory.total());
}
