#include "core/PendingModes.h"

#include <cstdio>

namespace quenmar {

namespace {
constexpr int exUnavailable = 69;
}

int runCommandLineClient(std::span<const std::string> arguments)
{
    std::fputs("quenmar: Der Befehlszeilen-Client ist noch nicht verfügbar.\n", stderr);
    return exUnavailable;
}

int runExtensionHost(const std::string& folder)
{
    std::fputs("quenmar: Der Erweiterungs-Host ist noch nicht verfügbar.\n", stderr);
    return exUnavailable;
}

}  // namespace quenmar
