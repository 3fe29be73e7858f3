#include "core/FileText.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace quenmar {

// The standard streams throw from inside their buffer when a read fails,
// whatever their exception mask says, so files are read directly.
std::optional<std::string> readFileText(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        ::close(fd);
        if (n < 0)
            return std::nullopt;
        return text;
    }
}

}  // namespace quenmar
