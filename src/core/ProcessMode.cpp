#include "core/ProcessMode.h"

namespace quenmar {

ProcessMode chooseProcessMode(std::span<const std::string> arguments)
{
    if (arguments.empty())
        return ProcessMode::desktop;
    const std::string& first = arguments.front();
    // "ext-host" with any other number of words is an ordinary client command.
    if (first == "ext-host" && arguments.size() == 2)
        return ProcessMode::extensionHost;
    if (!first.starts_with('-') || first == "-h" || first == "--help")
        return ProcessMode::client;
    return ProcessMode::desktop;
}

}  // namespace quenmar
