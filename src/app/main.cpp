// The process entry: picks the mode before any Qt code is loaded.
#include "core/CommandLineClient.h"
#include "core/DesktopLoader.h"
#include "core/PendingModes.h"
#include "core/ProcessMode.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace quenmar;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    switch (chooseProcessMode(arguments)) {
    case ProcessMode::client:
        return runCommandLineClient(arguments);
    case ProcessMode::extensionHost:
        return runExtensionHost(arguments[1]);
    case ProcessMode::desktop:
        break;
    }
    auto status = DesktopLoader::run(argc, argv);
    if (!status) {
        std::fprintf(stderr, "quenmar: %s\n", status.error().c_str());
        return 1;
    }
    return *status;
}
