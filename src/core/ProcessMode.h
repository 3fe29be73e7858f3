#pragma once

#include <span>
#include <string>

namespace quenmar {

// The role one run of the executable takes, chosen from its arguments alone.
enum class ProcessMode { desktop, client, extensionHost };

// `arguments` are the process arguments without the program path.
ProcessMode chooseProcessMode(std::span<const std::string> arguments);

}  // namespace quenmar
