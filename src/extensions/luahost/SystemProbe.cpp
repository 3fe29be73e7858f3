/*
 * Reads processor, memory and volume figures and shapes them as JSON or plain samples. Processor
 * load needs two calls of `ticks` some time apart, which cpuLoads compares and cpuResult averages;
 * memory and disk each answer from a single reading. The functions keep no state between calls, so
 * the caller holds the earlier sample.
 */
#include "SystemProbe.h"

#include "sysprobe.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace quenmar::SystemProbe {

namespace {

std::string expandHome(const std::string& path)
{
    const char* home = std::getenv("HOME");
    // "~/x" becomes the home folder followed by "/x"; "~name" stays as it is, and so does every
    // path when HOME is unset.
    if (home && (path == "~" || path.starts_with("~/")))
        return home + path.substr(1);
    return path;
}

// /dev/disk/by-label writes unusual bytes of a label as "\xNN".
std::string unescapedLabel(const std::string& name)
{
    std::string label;
    for (size_t i = 0; i < name.size(); ++i) {
        // Both hex digits must be there: "A\x20B" becomes "A B", while a cut-off "\x2" at the end
        // is copied as it stands.
        if (name.compare(i, 2, "\\x") == 0 && i + 3 < name.size() && std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            label.push_back(static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16)));
            i += 3;
        } else {
            label.push_back(name[i]);
        }
    }
    return label;
}

// The label of the block device that holds `path`, or "".
std::string volumeName(const std::string& path)
{
    struct stat target;
    if (::stat(path.c_str(), &target) != 0)
        return {};
    std::error_code error;
    // With the error code given, a missing folder yields an empty loop instead of an exception,
    // and the name stays empty.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/disk/by-label", error)) {
        struct stat device;
        // st_rdev is the device a node stands for, st_dev the device a file lies on; equal numbers
        // mean this label belongs to the path's volume.
        if (::stat(entry.path().c_str(), &device) == 0 && S_ISBLK(device.st_mode) && device.st_rdev == target.st_dev)
            return unescapedLabel(entry.path().filename().string());
    }
    return {};
}

}  // namespace

std::optional<std::vector<Ticks>> ticks(const std::string& procRoot)
{
    // Each core takes two neighbouring numbers, busy and then total.
    std::vector<std::uint64_t> pairs(2 * maximumCores);
    const int count = sysprobe_cpu_ticks(procRoot.c_str(), pairs.data(), maximumCores);
    if (count <= 0)
        return std::nullopt;
    std::vector<Ticks> sample;
    for (int i = 0; i < count; ++i)
        sample.push_back({pairs[2 * i], pairs[2 * i + 1]});
    return sample;
}

std::vector<double> cpuLoads(const std::vector<Ticks>& previous, const std::vector<Ticks>& current)
{
    std::vector<double> loads;
    for (size_t i = 0; i < std::min(previous.size(), current.size()); ++i) {
        const Ticks& before = previous[i];
        const Ticks& now = current[i];
        // Checked before subtracting, as unsigned counters that went back would wrap to huge
        // values. From busy 100 and total 400 to 150 and 600, the load is 50 / 200 = 0.25.
        if (now.total > before.total && now.busy >= before.busy)
            loads.push_back(std::min(1.0, double(now.busy - before.busy) / double(now.total - before.total)));
        else
            loads.push_back(0);
    }
    return loads;
}

nlohmann::json cpuResult(const std::vector<double>& loads)
{
    nlohmann::json result{{"cores", loads}};
    if (loads.empty()) {
        result["total"] = 0;
    } else {
        double sum = 0;
        for (double load : loads)
            sum += load;
        result["total"] = sum / double(loads.size());
    }
    return result;
}

std::optional<nlohmann::json> memory(const std::string& procRoot)
{
    std::uint64_t total = 0, used = 0, free = 0;
    if (sysprobe_memory(procRoot.c_str(), &total, &used, &free) != 0 || total == 0)
        return std::nullopt;
    // Capping `used` keeps the unsigned subtraction below from wrapping and the fraction at 1 or
    // less.
    used = std::min(used, total);
    return nlohmann::json{{"total", double(total)},
                          {"used", double(used)},
                          {"free", double(total - used)},
                          {"fraction", double(used) / double(total)}};
}

std::optional<nlohmann::json> disk(const std::string& path)
{
    const std::string expanded = expandHome(path);
    struct statvfs volume;
    if (::statvfs(expanded.c_str(), &volume) != 0)
        return std::nullopt;
    const double total = double(volume.f_blocks) * double(volume.f_frsize);
    // Some virtual file systems report no blocks; they give nothing here, which also avoids a
    // division by zero.
    if (total <= 0)
        return std::nullopt;
    // f_bavail leaves out blocks reserved for privileged users, so these count as used: 1000 bytes
    // in total with 250 available give 750 used and a fraction of 0.75.
    const double available = double(volume.f_bavail) * double(volume.f_frsize);
    const double free = std::clamp(available, 0.0, total);
    return nlohmann::json{{"total", total},
                          {"free", free},
                          {"used", total - free},
                          {"fraction", (total - free) / total},
                          {"name", volumeName(expanded)}};
}

}  // namespace quenmar::SystemProbe
