/*
 * Takes the adoption through once with the real claude program, in a configuration folder of its
 * own. One interactive session runs in a terminal and one is started in the background; the test
 * polls the listing until both appear. Then the adoption runs as in the application: list,
 * confirm, stop, add. At the end claude is asked again, so its own view of the stopped session is
 * compared and not just the registry's.
 */
#include "app/BackgroundAdoption.h"

#include "sessions/SessionRegistry.h"
#include "ui/ConfirmView.h"
#include "ui/Localization.h"
#include "ui/OverlayPanel.h"
#include "ui/SheetPresenter.h"
#include "workspace/WorkspaceView.h"

#include "support/BackgroundProcess.h"
#include "support/ClaudeOffline.h"
#include "support/ClaudeTerminal.h"
#include "support/EventLoopWait.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>

using quenmar::test::ClaudeOffline;
using namespace std::chrono_literals;

namespace {

// Claude's background service leaves its own session; everything started
// with this test's configuration folder is ended by it.
void endProcessesUsing(const std::string& configDirectory)
{
    // The entries in a process's environ file end with a NUL byte. Searching for the setting with
    // that byte included matches the full folder path only, not a longer one that begins the same
    // way.
    const std::string marker = "CLAUDE_CONFIG_DIR=" + configDirectory;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Entries of /proc with other characters than digits are not processes. The test's own
        // process is left out so that it cannot kill itself.
        if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == getpid())
            continue;
        const std::string environment = quenmar::test::readProcessFile(entry.path() / "environ");
        if (environment.find(marker + '\0') != std::string::npos)
            ::kill(std::stoi(name), SIGKILL);
    }
}

}  // namespace

TEST(ClaudeAdoption, RealBackgroundSessionIsOfferedStoppedAndAdded)
{
    QUENMAR_REQUIRE_CLAUDE();
    // As at launch: German carries the forms of its counted texts.
    quenmar::Localization::apply(quenmar::Settings::Language::de);
    quenmar::test::TempHome home;
    ClaudeOffline offline(home.root() / "claude");
    auto environment = offline.environment();
    // Temporary files go below the test's home as well, and the folder has to exist before claude
    // is started.
    environment["TMPDIR"] = (home.root() / "tmp").string();
    std::filesystem::create_directories(home.root() / "tmp");
    quenmar::ProcessEnvironment processEnvironment;
    for (const auto& [name, value] : environment)
        processEnvironment.insert(QString::fromStdString(name), QString::fromStdString(value));
    const quenmar::ClaudeCLI cli(QString::fromStdString(ClaudeOffline::executable().string()), processEnvironment);
    // Declared before the terminal and after the home, so on the way out the terminal goes first,
    // then the remaining processes are killed, and the folders they use outlive them. As a
    // destructor it also runs when an ASSERT leaves the test early.
    struct Cleanup {
        std::string config;
        ~Cleanup() { endProcessesUsing(config); }
    } cleanup{offline.configDirectory().string()};

    // One interactive session in a terminal, one in the background.
    quenmar::test::ClaudeInTerminal terminal({ClaudeOffline::executable().string()}, environment,
                                             offline.projectDirectory());
    const QString project = QString::fromStdString(offline.projectDirectory().string());
    const auto started = cli.runNow({"--bg", "say hi"}, project);
    ASSERT_TRUE(started) << quenmar::errorSummary(started.error()).toStdString();
    // The listing names the background session's process once it runs.
    std::optional<quenmar::Agent> background;
    int interactive = 0;
    // Both results are reset in each round, because each listing is a complete picture and sums
    // over rounds would be wrong. A listing that fails counts as empty and is tried again. The
    // round ends the wait only if it shows the background agent with pid and short id, which
    // adoption needs, and exactly one interactive session.
    terminal.waitUntil(
        [&] {
            const auto agents = cli.listAgentsNow();
            interactive = 0;
            background.reset();
            for (const quenmar::Agent& agent : agents ? *agents : QList<quenmar::Agent>()) {
                interactive += agent.kind == "interactive" ? 1 : 0;
                if (agent.kind == "background" && agent.pid && agent.shortId)
                    background = agent;
            }
            return background && interactive == 1;
        },
        60s);
    // A wait that ran out of time shows up here, with the terminal's screen as the hint.
    ASSERT_TRUE(background) << terminal.screenText();
    ASSERT_EQ(interactive, 1) << terminal.screenText();

    // This registry starts empty, so the interactive session counts as one from elsewhere and the
    // adopted one will be its only entry.
    quenmar::SessionRegistry registry(cli, QString::fromStdString((home.dataFolder() / "sessions.json").string()));
    quenmar::SheetPresenter sheets{[] { return nullptr; }, [] { return nullptr; }};
    quenmar::WorkspaceView first{""}, second{".2"};
    quenmar::BackgroundAdoption adoption(registry, sheets, [&] { return QList<quenmar::WorkspaceView*>{&first, &second}; },
                                         true);
    const auto listed = adoption.run();
    ASSERT_TRUE(quenmar::test::waitFor([&] { return listed.isFinished(); }, 60s));
    EXPECT_EQ(first.otherInteractiveCount, 1);
    EXPECT_EQ(second.otherInteractiveCount, 1);
    auto* dialog = sheets.overlay() ? sheets.overlay()->findChild<quenmar::ConfirmView*>() : nullptr;
    ASSERT_NE(dialog, nullptr);
    // One agent takes the singular form of the German text.
    EXPECT_EQ(dialog->question().title, "1 Hintergrund-Session übernehmen?");

    dialog->onConfirm();
    // adoption() is asked for its future again on each check, after the confirmation has started
    // the stop.
    ASSERT_TRUE(quenmar::test::waitFor([&] { return adoption.adoption().isFinished(); }, 90s));
    ASSERT_EQ(registry.sessions().size(), 1);
    // The short id from the listing is the key, and the conversation's id is carried over
    // unchanged, which is what lets the session be continued here.
    EXPECT_EQ(registry.sessions()[0].id, QString::fromStdString(*background->shortId));
    EXPECT_EQ(registry.sessions()[0].sessionId, QString::fromStdString(background->sessionId));
    EXPECT_EQ(sheets.overlay(), nullptr) << "no failure reported";
    // Claude itself now lists the session as stopped.
    const auto after = cli.listAgentsNow();
    ASSERT_TRUE(after);
    // Entries are matched by short id, so the interactive session, which is still running, is
    // passed over.
    for (const quenmar::Agent& agent : *after) {
        if (agent.shortId == background->shortId)
            EXPECT_EQ(agent.state, "stopped");
    }
}
