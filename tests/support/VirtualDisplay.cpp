/*
 * Starts an Xvfb server and keeps it only after a client has really connected, trying up to three
 * times. Each attempt reads the display number from the server's output, then polls with xdpyinfo.
 */
#include "support/VirtualDisplay.h"

#include <chrono>
#include <cstdlib>
#include <iostream>

namespace quenmar::test {

namespace {

using namespace std::chrono_literals;

// xdpyinfo exits with 0 when it could connect.
bool accepts(const std::string& display)
{
    const std::string command = "/usr/bin/xdpyinfo -display " + display + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace

VirtualDisplay::VirtualDisplay(const std::string& screen)
{
    BackgroundProcess::Options capture;
    capture.captureOutput = true;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // -displayfd 1 lets Xvfb choose a free number and write it to standard output, hence the
        // capture.
        auto server = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", screen},
            capture);
        const auto number = server->readLine(20s);
        // No number in 20 seconds: this server goes with its pointer and the next attempt begins.
        if (!number)
            continue;
        const std::string display = ":" + *number;
        const auto start = std::chrono::steady_clock::now();
        if (waitUntil([&] { return accepts(display); }, 10s)) {
            if (std::chrono::steady_clock::now() - start > 100ms)
                std::cerr << "Xvfb on " << display << " took a client only after a wait\n";
            // Set on success alone; after three failures both members keep their initial state.
            m_server = std::move(server);
            m_name = display;
            return;
        }
        std::cerr << "Xvfb on " << display << " takes no client; starting another\n";
    }
}

}  // namespace quenmar::test
