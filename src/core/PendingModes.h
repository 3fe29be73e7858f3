#pragma once

#include <span>
#include <string>

namespace quenmar {

// Stand-ins for the client and extension-host modes until they exist: each
// says so in German on standard error and fails with EX_UNAVAILABLE.
int runCommandLineClient(std::span<const std::string> arguments);
int runExtensionHost(const std::string& folder);

}  // namespace quenmar
