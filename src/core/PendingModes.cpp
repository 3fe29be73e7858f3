/*
 * Prints a fixed notice and returns 69 on every call, leaving `folder` unread.
 */
#include "core/PendingModes.h"

#include <cstdio>

namespace quenmar {

namespace {
constexpr int exUnavailable = 69;
}

int runExtensionHost(const std::string& folder)
{
    std::fputs("quenmar: Der Erweiterungs-Host ist noch nicht verfügbar.\n", stderr);
    return exUnavailable;
}

}  // namespace quenmar
