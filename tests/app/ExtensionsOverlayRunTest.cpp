// The extensions overlay in the running application under Xvfb, driven by
// keys as a user would: switched on through the warning, a setting and a
// secret changed (the secret kept by gnome-keyring on the test's bus), the
// log shown, and an extension searched and installed from a local stand-in
// for GitHub.
#include "ShownApp.h"

#include "support/GitHubStandIn.h"
#include "support/HttpTestServer.h"

#include <QScopeGuard>

#include <signal.h>

#include <sstream>
#include <utility>

using namespace quenmar::test;

namespace {

class ExtensionsOverlayRun : public ShownApp {
protected:
    void SetUp() override
    {
        ShownApp::SetUp();
        if (HasFatalFailure())
            return;
        bus.startKeyring();
        installClaude();
        // Each start of the probe notes the configuration it was given.
        writeFile(catalog / "probe/quenmar.json",
                  R"({"name":"probe","version":"1","apiVersion":1,"description":"Notiert ihre Einstellungen",)"
                  R"("settings":[{"key":"interval","type":"number","label":"Intervall","default":5},)"
                  R"({"key":"token","type":"secret","label":"Schlüssel"}]})");
        writeFile(catalog / "probe/init.lua",
                  "local file = io.open('" + startsFile.string() + "', 'a')\n"
                  "file:write('interval=' .. tostring(quenmar.config.interval) .. ' token=' .. "
                  "tostring(quenmar.config.token) .. '\\n')\n"
                  "file:close()\n"
                  "quenmar.log('gestartet mit Intervall ' .. tostring(quenmar.config.interval))\n");
        writeFile(home.dataFolder() / "sessions.json",
                  R"([{"id":"shell-1","cwd":")" + home.home().string() +
                      R"(","startedAt":1700000000,"sessionId":"","name":"shell"}])");
        writeSettings(R"({"workspace.selected":["shell-1"],"ask.quit":false,"extensions.catalogAPI":")" +
                      server.baseUrl().toStdString() + R"(/"})");
    }

    std::string settingsText() const
    {
        return readFile(home.configHome() / "de.ostrel.quenmar" / "de.ostrel.quenmar.json");
    }

    std::vector<std::string> probeStarts() const
    {
        std::vector<std::string> lines;
        std::istringstream text(fs::exists(startsFile) ? readFile(startsFile) : std::string());
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    // A digest of the window's middle, where the overlay shows: the tile's
    // cursor, which blinks, stays outside it.
    std::string middle() const
    {
        const std::string shape = x("xdotool getwindowgeometry --shell " + window);
        const auto field = [&](const std::string& name) {
            return std::stoi(shape.substr(shape.find(name + "=") + name.size() + 1));
        };
        const int left = field("X") + field("WIDTH") / 2 - 300;
        return x("xwd -root -silent | convert xwd:- -crop 600x" + std::to_string(field("HEIGHT") - 60) + "+" +
                 std::to_string(left) + "+" + std::to_string(field("Y") + 60) + " -depth 8 rgb:- | md5sum");
    }

    // Sends the keys and waits until the overlay's picture has changed.
    ::testing::AssertionResult keysChangingThePicture(const std::string& keys) const
    {
        const std::string before = middle();
        x("xdotool key --delay 40 " + keys);
        if (waitUntil([&] { return middle() != before; }, 20s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the picture stayed after " << keys;
    }

    // Waits until the overlay stands still: a spinner turns while a search
    // or an installation runs.
    ::testing::AssertionResult settled() const
    {
        std::string last = middle();
        const auto still = [&] {
            std::string now = middle();
            const bool same = now == last;
            last = std::move(now);
            return same;
        };
        if (waitUntil(still, 30s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the overlay kept moving";
    }

    // Closes and opens the overlay, which leaves the keyboard with it and no
    // control focused. From there the tab stops run in the order the
    // controls were made: the header's two keys, the search field and its
    // key, the row's switch, the detail's keys (the
    // reload key only while the extension is on), its fields, then what
    // came later: the warning's keys, a hit's keys.
    ::testing::AssertionResult reopen() const
    {
        if (auto closed = keysChangingThePicture("Escape"); !closed)
            return closed;
        return keysChangingThePicture("ctrl+shift+F4");
    }

    void tab(int times) const
    {
        std::string keys;
        for (int i = 0; i < times; ++i)
            keys += " Tab";
        x("xdotool key --delay 40" + keys);
    }

    void savePicture(const std::string& name) const
    {
        const fs::path folder = binaryFolder().parent_path() / "screenshots";
        fs::create_directories(folder);
        x("xwd -root -silent | convert xwd:- png:'" + (folder / name).string() + "'");
    }

    fs::path catalog = home.configHome() / "quenmar/extensions";
    fs::path startsFile = home.root() / "probe-starts.log";
    HttpTestServer server;
    GitHubStandIn github{server, home.root() / "repos"};
    std::string window;
};

TEST_F(ExtensionsOverlayRun, SwitchOnConfigureShowTheLogAndInstall)
{
    AppProcess app({}, log("app"));
    std::vector<std::string> windows;
    ASSERT_TRUE(waitUntil([&] { return (windows = windowsOf(app.pid())).size() == 1; }, 60s)) << app.output();
    window = windows[0];
    const std::optional<int> shellPid = waitForShell();
    ASSERT_TRUE(shellPid) << app.output();
    // The shell ignores the hang-up and lives in a session of its own.
    const auto endShell = qScopeGuard([&] { ::kill(*shellPid, SIGKILL); });
    x("xdotool mousemove --window " + window + " 700 450 click 1");

    // 1. The hotkey opens the overlay; the probe is listed, off, and selected.
    ASSERT_TRUE(keysChangingThePicture("ctrl+shift+F4")) << app.output();

    // 2. Space asks first, and the question takes the keyboard on its
    // "Abbrechen"; Shift+Tab goes back to "Einschalten".
    ASSERT_TRUE(keysChangingThePicture("space"));
    x("xdotool key --delay 40 shift+Tab space");
    ASSERT_TRUE(waitUntil([&] { return probeStarts().size() == 1; }, 30s)) << app.output();
    EXPECT_EQ(probeStarts()[0], "interval=5 token=nil");
    EXPECT_TRUE(waitUntil([&] { return settingsText().find(R"("extensions.acknowledged": [
        "probe")") != std::string::npos; }, 10s)) << settingsText();

    // 3. The number field (the ninth stop), then the secret: each commit
    // restarts the probe with the new configuration. The secret stays out
    // of the settings.
    ASSERT_TRUE(reopen());
    tab(9);
    x("xdotool type --delay 40 7");
    x("xdotool key Tab");
    ASSERT_TRUE(waitUntil([&] { return probeStarts().size() == 2; }, 30s)) << app.output();
    EXPECT_EQ(probeStarts()[1], "interval=7 token=nil");
    x("xdotool type --delay 40 geheim-e2e");
    x("xdotool key Return");
    ASSERT_TRUE(waitUntil([&] { return probeStarts().size() == 3; }, 30s)) << app.output();
    EXPECT_EQ(probeStarts()[2], "interval=7 token=geheim-e2e");
    EXPECT_TRUE(waitUntil([&] { return settingsText().find(R"("extensions.probe.interval": 7)") != std::string::npos; },
                          10s))
        << settingsText();
    EXPECT_EQ(settingsText().find("geheim-e2e"), std::string::npos);

    // 4. L shows the log below the settings.
    ASSERT_TRUE(reopen());
    ASSERT_TRUE(keysChangingThePicture("l"));
    savePicture("extensions-overlay-run.png");

    // 5. The search field is the third tab stop; Return searches. With
    // the log hidden the hit's "Installieren" is the eleventh.
    server.setReply("/search/repositories",
                    HttpTestServer::json(200, GitHubStandIn::searchAnswer("ann", "kacheln", "Kacheln zählen")));
    const fs::path kachelnRan = home.root() / "kacheln-ran";
    github.publish("ann", "kacheln",
                   {{"quenmar.json", R"({"name":"kacheln","version":"1.0","apiVersion":1})"},
                    {"init.lua", "io.open('" + kachelnRan.string() + "', 'w'):close()\n"}});
    ASSERT_TRUE(reopen());
    tab(3);
    x("xdotool type --delay 40 kacheln");
    ASSERT_TRUE(keysChangingThePicture("Return"));
    ASSERT_TRUE(waitUntil([&] { return !server.requests("/search/repositories").isEmpty(); }, 20s)) << app.output();
    EXPECT_TRUE(server.requests("/search/repositories")[0].path.contains("kacheln"));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(reopen());
    ASSERT_TRUE(keysChangingThePicture("l"));
    tab(11);
    x("xdotool key space");

    // 6. Installed and listed, but off: recorded with its origin, not
    // switched on, and never started, while the probe runs on.
    ASSERT_TRUE(waitUntil([&] { return settingsText().find(R"("kacheln": "ann/kacheln")") != std::string::npos; }, 60s))
        << settingsText() << app.output();
    EXPECT_TRUE(fs::exists(catalog / "kacheln/init.lua"));
    EXPECT_NE(settingsText().find(R"("extensions.enabled": [
        "probe"
    ])"), std::string::npos) << settingsText();
    EXPECT_FALSE(fs::exists(kachelnRan));
    EXPECT_EQ(probeStarts().size(), 3u);

    app.signal(SIGTERM);
    EXPECT_TRUE(app.waitForExit(30s)) << app.output();
}

}  // namespace
