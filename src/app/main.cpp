// The process entry: picks the mode before any Qt code is loaded.
#include "core/CommandLineClient.h"
#include "core/DesktopLoader.h"
#include "core/ProcessMode.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

// An exception nothing caught (on the event loop, on a pool thread) ends the
// process; it says why in German rather than in the library's English.
[[noreturn]] void endOnUncaughtException()
{
    const char* reason = "unerwarteter Fehler";
    try {
        if (const std::exception_ptr pending = std::current_exception())
            std::rethrow_exception(pending);
    } catch (const std::bad_alloc&) {
        reason = "nicht genug Arbeitsspeicher";
    } catch (...) {
    }
    std::fprintf(stderr, "quenmar: %s, Prozess beendet\n", reason);
    std::abort();
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace quenmar;
    std::set_terminate(endOnUncaughtException);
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
