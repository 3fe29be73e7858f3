// The process entry: picks the mode before any Qt code is loaded.
#include "core/CommandLineClient.h"
#include "core/DesktopLoader.h"
#include "core/ProcessMode.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace quenmar;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::expected<int, std::string> status;
    switch (chooseProcessMode(arguments)) {
    case ProcessMode::client:
        return runCommandLineClient(arguments);
    case ProcessMode::extensionHost:
        // The folder argument is not passed on: the extension's folder
        // reaches the host in the application's hello message.
        status = DesktopLoader::runExtensionHost(1, argv);
        break;
    case ProcessMode::desktop:
        status = DesktopLoader::run(argc, argv);
        break;
    }
    if (!status) {
        std::fprintf(stderr, "quenmar: %s\n", status.error().c_str());
        return 1;
    }
    return *status;
}
