#include "core/ProcessStartTime.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <string>

namespace quenmar {

namespace {

double seconds(const timespec& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

std::optional<double> processStartTime(std::int64_t pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return std::nullopt;
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[1024];
    ssize_t length = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (length <= 0)
        return std::nullopt;
    std::string_view stat(buffer, static_cast<std::size_t>(length));

    // The command name (field 2) in parentheses may hold spaces and ")";
    // after its last ")" each field follows one space, up to the start time
    // in field 22 (clock ticks since boot).
    std::size_t at = stat.rfind(')');
    if (at == std::string_view::npos)
        return std::nullopt;
    for (int field = 2; field < 22; ++field) {
        at = stat.find(' ', at);
        if (at == std::string_view::npos)
            return std::nullopt;
        ++at;
    }
    unsigned long long ticks = 0;
    auto [end, error] = std::from_chars(stat.data() + at, stat.data() + stat.size(), ticks);
    if (error != std::errc())
        return std::nullopt;

    // The kernel counts the start from boot on the boot-time clock; the
    // realtime clock minus that clock gives the boot moment to well under a
    // tick, where /proc/stat's "btime" is whole seconds.
    timespec realtime {}, boottime {};
    ::clock_gettime(CLOCK_REALTIME, &realtime);
    ::clock_gettime(CLOCK_BOOTTIME, &boottime);
    const double bootedAt = seconds(realtime) - seconds(boottime);
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0)
        return std::nullopt;
    return bootedAt + static_cast<double>(ticks) / static_cast<double>(ticksPerSecond);
}

}  // namespace quenmar
