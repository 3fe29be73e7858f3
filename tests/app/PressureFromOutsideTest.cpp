// The built application under pressure from outside: a local-model service
// whose list of models never ends, and an extension that never stops asking
// the application to run commands. Through both, `quenmar ls` answers within
// a second; the first ends in its error on the settings page with memory to
// spare, the second leaves quitting within its grace.
#include "ShownApp.h"

#include "core/ControlLine.h"
#include "core/ControlRequest.h"
#include "support/EndlessServer.h"
#include "support/PeakMemory.h"
#include "support/RawSocket.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quenmar::test::AppProcess;
using quenmar::test::AppRun;
using quenmar::test::ShownApp;
using quenmar::test::waitUntil;

namespace {

const fs::path accessibilityLauncher = "/usr/libexec/at-spi-bus-launcher";

// How long one listing took: the socket's answer, from connecting to its
// last byte, and the built client's whole run, which on a loaded machine
// also waits for its own start.
struct Listing {
    std::chrono::steady_clock::duration answer{};
    std::chrono::steady_clock::duration client{};

    void measure(const fs::path& socket)
    {
        auto started = std::chrono::steady_clock::now();
        const int fd = quenmar::test::connectUnixSocket(socket.string());
        const timeval limit{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        quenmar::writeControlLine(fd, quenmar::ControlRequest{{"ls"}, "/"}.encode());
        const auto reply = quenmar::readControlLine(fd);
        ::close(fd);
        EXPECT_TRUE(reply && reply->starts_with(R"({"status":0,)")) << reply.value_or("no answer");
        answer = std::max(answer, std::chrono::steady_clock::now() - started);
        started = std::chrono::steady_clock::now();
        EXPECT_EQ(quenmar::test::quenmarRun({"ls"}).exitStatus, 0);
        client = std::max(client, std::chrono::steady_clock::now() - started);
    }

    // The issue's bound for the socket; the client only within reason.
    void expectWithinASecond(const char* when) const
    {
        const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
        std::cout << "slowest listing " << when << ": answer " << ms(answer) << " ms, client " << ms(client)
                  << " ms\n";
        EXPECT_LT(answer, 1s);
        EXPECT_LT(client, 3s);
    }
};

// Whether the process shows `text` to a screen reader.
bool shows(int pid, const std::string& text)
{
    const quenmar::test::ChildResult read =
        quenmar::test::runChild({"/usr/bin/python3", QUENMAR_ATSPI_TEXT, std::to_string(pid), text}, 60s);
    return read.exitStatus == 0;
}

// A service that answers its version but never ends its list of models: the
// settings page asks for it, cuts it off at the limit and says so, the memory
// the process took meanwhile stays near that limit (the settings page and its
// accessible objects take their own few megabytes), and the control socket
// answers all along.
TEST_F(ShownApp, AnEndlessModelListEndsInItsErrorOnTheSettingsPage)
{
    if (!fs::exists(accessibilityLauncher) || std::system("/usr/bin/python3 -c 'import pyatspi' 2>/dev/null") != 0)
        GTEST_SKIP() << "at-spi2-core or python3-pyatspi is not installed";
    const quenmar::test::EndlessServer ollama(200, ' ', {}, {{"/api/version", R"({"version":"0.9.1"})"}});
    // What is new in this version was seen: its notice would hold the keyboard.
    writeSettings(R"({"helpShown":true,"whatsNew.lastVersion":")" QUENMAR_VERSION
                  R"(","ask.quit":false,"checkForUpdates":false,"local.ollama.url":")" +
                  ollama.baseUrl().toStdString() + "\"}");
    // The accessibility bus on the test's session bus, as a desktop starts it.
    const quenmar::test::BackgroundProcess accessibility({accessibilityLauncher.string(), "--launch-immediately"});
    const quenmar::test::ScopedEnvironment bridge(std::map<std::string, std::string>{{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}});

    AppProcess app({}, log("app"));
    std::vector<std::string> windows;
    ASSERT_TRUE(waitUntil([&] { return (windows = windowsOf(app.pid())).size() == 1; }, 60s)) << app.output();
    ASSERT_TRUE(waitUntil([] { return quenmar::test::quenmarRun({"ls"}).exitStatus == 0; }, 30s)) << app.output();
    const quenmar::test::PeakMemory memory(std::to_string(app.pid()));

    x("xdotool mousemove --window " + windows[0] + " 700 450 click 1 key ctrl+shift+comma");
    Listing slowest;
    const bool shown = waitUntil(
        [&] {
            slowest.measure(home.dataFolder() / "quenmar.sock");
            return shows(app.pid(), "Antwort zu groß (über 4 MiB)");
        },
        120s);
    EXPECT_TRUE(shown) << app.output();
    slowest.expectWithinASecond("meanwhile");
    const qint64 rise = memory.rise();
    std::cout << "peak memory rose by " << (rise >> 20) << " MiB\n";
    EXPECT_LT(rise, 64 << 20) << "peak rise in bytes";

    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(30s), 0) << app.output();
}

// An extension asking for a thousand listings of three hundred sessions
// twice a second, without end: its commands wait their turn, so `quenmar ls`
// is answered within a second throughout, and quitting ends within the five
// seconds of grace with the extension's host gone.
TEST_F(AppRun, AnExtensionFloodingRunLeavesTheSocketAndQuittingAlone)
{
    std::string sessions = "[";
    for (int i = 0; i < 300; ++i)
        sessions += std::string(i ? "," : "") + R"({"id":"shell-)" + std::to_string(i) + R"(","cwd":")" +
                    home.home().string() + R"(","startedAt":1700000000,"sessionId":"","name":"Sitzung )" +
                    std::to_string(i) + "\"}";
    quenmar::test::writeFile(home.dataFolder() / "sessions.json", sessions + "]");
    const fs::path folder = home.configHome() / "quenmar/extensions/flood";
    const fs::path flooding = home.root() / "flooding";
    quenmar::test::writeFile(folder / "quenmar.json", R"({"name":"flood","version":"1","apiVersion":1})");
    quenmar::test::writeFile(folder / "init.lua", R"(
local answered = 0
local function ask()
  quenmar.run({ 'ls', '--json' }, function(reply)
    if reply.status == 0 then
      answered = answered + 1
      if answered == 20 then quenmar.exec({ 'touch', ')" + flooding.string() + R"(' }) end
    end
  end)
end
quenmar.every(0.5, function() for _ = 1, 1000 do ask() end end)
)");
    writeSettings(R"({"helpShown":true,"ask.quit":false,"checkForUpdates":false,"extensions.enabled":["flood"]})");
    const auto hosts = [&] {
        int found = 0;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator("/proc", error)) {
            const std::string line = quenmar::test::readProcessFile(entry.path() / "cmdline");
            if (line.find("ext-host") != std::string::npos && line.find(folder.string()) != std::string::npos)
                ++found;
        }
        return found;
    };

    AppProcess app({}, log("app"));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(flooding); }, 60s)) << app.output();
    Listing slowest;
    for (int i = 0; i < 30; ++i)
        slowest.measure(home.dataFolder() / "quenmar.sock");
    slowest.expectWithinASecond("while flooded");

    const auto asked = std::chrono::steady_clock::now();
    app.signal(SIGTERM);
    ASSERT_EQ(app.waitForExit(30s), 0) << app.output();
    const auto quitting = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    std::cout << "quitting while flooded: " << quitting.count() << " ms\n";
    EXPECT_LT(quitting, 5s);
    EXPECT_TRUE(waitUntil([&] { return hosts() == 0; }, 10s));
}

}  // namespace
