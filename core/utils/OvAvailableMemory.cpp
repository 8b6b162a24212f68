#include "utils/OvAvailableMemory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

namespace {

constexpr double unlimited = std::numeric_limits<double>::infinity();

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return std::string();
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// A whole file holding one byte count; "max" (cgroup v2) is no limit. NaN
// when missing or not a number.
double byteCount(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\n");
    if (begin == std::string::npos)
        return std::nan("");
    if (text.compare(begin, 3, "max") == 0)
        return unlimited;
    char* end = nullptr;
    const double v = std::strtod(text.c_str() + begin, &end);
    return end != text.c_str() + begin && v >= 0.0 ? v : std::nan("");
}

// The value of "key:  value kB" in /proc/meminfo or /proc/self/status, in
// bytes; NaN when absent.
double kbField(const std::string& text, const std::string& key)
{
    for (const std::string& line : lines(text))
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return 1024.0 * byteCount(line.substr(key.size() + 1));
    return std::nan("");
}

std::vector<std::string> split(const std::string& s, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(s);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

// One cgroup hierarchy's mount: where it is mounted and which of its
// cgroups is mounted there.
struct Mount {
    std::string root, point;
    bool found = false;
};

// The mount of cgroup v2 (memory: false) or of v1's memory controller from
// /proc/self/mountinfo ("id parent dev root point options ... - type source
// superoptions").
Mount cgroupMount(const std::string& mountinfo, bool memory)
{
    Mount m;
    for (const std::string& line : lines(mountinfo)) {
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        std::istringstream head(line.substr(0, dash)), tail(line.substr(dash + 3));
        std::string id, parent, device, root, point, type, source, options;
        if (!(head >> id >> parent >> device >> root >> point) || !(tail >> type >> source >> options))
            continue;
        const std::vector<std::string> superOptions = split(options, ',');
        const bool wanted = memory ? type == "cgroup" && std::find(superOptions.begin(), superOptions.end(),
                                                                    "memory") != superOptions.end()
                                   : type == "cgroup2";
        if (wanted) {
            m.root = root;
            m.point = point;
            m.found = true;
            return m;
        }
    }
    return m;
}

// This process's cgroup from /proc/self/cgroup ("id:controllers:path"): in
// v2 (memory: false) the line of id 0 with no controllers, in v1 the one
// whose controllers name memory; empty when there is none.
std::string cgroupPath(const std::string& cgroups, bool memory)
{
    for (const std::string& line : lines(cgroups)) {
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::vector<std::string> controllers = split(line.substr(first + 1, second - first - 1), ',');
        const bool wanted = memory ? std::find(controllers.begin(), controllers.end(), "memory") != controllers.end()
                                   : line.compare(0, first, "0") == 0 && controllers.empty();
        if (wanted)
            return line.substr(second + 1);
    }
    return std::string();
}

// The folders of the cgroup and of every cgroup above it within the mount,
// innermost first. A cgroup outside the mounted part (another namespace's
// view) is taken to be the mounted one.
std::vector<std::string> cgroupFolders(const Mount& m, const std::string& path)
{
    std::string relative = path;
    if (m.root != "/" && relative.compare(0, m.root.size(), m.root) == 0 &&
        (relative.size() == m.root.size() || relative[m.root.size()] == '/'))
        relative = relative.substr(m.root.size());
    else if (m.root != "/")
        relative.clear();
    std::vector<std::string> folders;
    while (!relative.empty() && relative != "/") {
        folders.push_back(m.point + relative);
        relative = relative.substr(0, relative.find_last_of('/'));
    }
    folders.push_back(m.point);
    return folders;
}

}  // namespace

OvAvailableMemory::OvAvailableMemory() : OvAvailableMemory(readFile)
{
}

OvAvailableMemory::OvAvailableMemory(const Reader& read)
    : _available(unlimited), _total(unlimited), _hostTotal(unlimited)
{
    const std::string meminfo = read("/proc/meminfo");
    double available = kbField(meminfo, "MemAvailable");
    if (std::isnan(available))
        available = kbField(meminfo, "MemFree");
    limit(kbField(meminfo, "MemTotal"), available);
    _hostTotal = _total;
    readCgroups(read);
    readAddressSpace(read);
}

bool OvAvailableMemory::known() const
{
    return std::isfinite(_total) || std::isfinite(_available);
}

void OvAvailableMemory::limit(double total, double available)
{
    // NaN (a missing reading) compares false: no limit.
    if (total < _total)
        _total = total;
    if (available < _available)
        _available = std::max(0.0, available);
}

void OvAvailableMemory::readCgroups(const Reader& read)
{
    const std::string mountinfo = read("/proc/self/mountinfo"), cgroups = read("/proc/self/cgroup");
    struct Version {
        bool memory;
        const char *limitFile, *usageFile;
    };
    for (const Version& v : {Version{false, "/memory.max", "/memory.current"},
                             Version{true, "/memory.limit_in_bytes", "/memory.usage_in_bytes"}}) {
        const Mount m = cgroupMount(mountinfo, v.memory);
        if (!m.found)
            continue;
        for (const std::string& folder : cgroupFolders(m, cgroupPath(cgroups, v.memory))) {
            const double max = byteCount(read(folder + v.limitFile));
            // An unreadable usage leaves the whole limit.
            const double usage = byteCount(read(folder + v.usageFile));
            limit(max, std::isnan(usage) ? max : max - usage);
        }
    }
}

void OvAvailableMemory::readAddressSpace(const Reader& read)
{
    // "Max address space   <soft>   <hard>   bytes"
    for (const std::string& line : lines(read("/proc/self/limits"))) {
        if (line.compare(0, 17, "Max address space") != 0)
            continue;
        std::istringstream fields(line.substr(17));
        std::string soft;
        fields >> soft;
        if (soft == "unlimited")
            return;
        const double max = byteCount(soft);
        const double used = kbField(read("/proc/self/status"), "VmSize");
        limit(max, std::isnan(used) ? max : max - used);
        return;
    }
}
