#pragma once

#include <string>

namespace quenmar {

// Stand-in for the extension-host mode until it exists: it says so in German
// on standard error and fails with EX_UNAVAILABLE.
int runExtensionHost(const std::string& folder);

}  // namespace quenmar
