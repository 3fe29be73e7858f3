// Real Claude Code in a pseudo-terminal, started with the hook settings the
// application gives it and the built `quenmar` as its hook command: every
// event travels over the control socket and reaches the status handling
// with the session's words and its caller, and the session registry follows
// the session from idle to working and back.
#include "control/ControlDispatcher.h"
#include "control/ControlServer.h"
#include "control/StatusReporting.h"
#include "sessions/SessionRegistry.h"
#include "core/ClaudeLaunch.h"
#include "support/ClaudeOffline.h"
#include "support/ClaudeTerminal.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace std::chrono_literals;
using quenmar::ControlCommand;
using quenmar::ControlRequest;
using quenmar::ControlServer;
using quenmar::test::ClaudeInTerminal;
using quenmar::test::ClaudeOffline;

namespace {

struct Report {
    std::string state;
    std::optional<std::string> sessionId;
    std::optional<std::string> caller;
};

// A control server answering through `dispatcher`, and real Claude Code whose
// hooks call the built `quenmar` with that server's socket.
class ClaudeHookRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<ControlServer>(
            socket, [this](const ControlRequest& request, std::int32_t pid, ControlServer::Reply reply) {
                reply(dispatcher.answer(request, pid));
            });
        ASSERT_TRUE(server->start());
    }

    std::unique_ptr<ClaudeInTerminal> startClaude(const std::string& conversation, const std::string& sessionKey)
    {
        auto environment = claude.environment();
        environment["QUENMAR"] = (quenmar::test::binaryFolder() / "quenmar").string();
        environment["QUENMAR_SOCKET"] = socket;
        environment["QUENMAR_SESSION_KEY"] = sessionKey;
        std::vector<std::string> argv{ClaudeOffline::executable().string(), "--session-id", conversation,
                                      "--permission-mode", "default"};
        for (const auto& word : quenmar::hookSettingsArgument())
            argv.push_back(word);
        return std::make_unique<ClaudeInTerminal>(argv, environment, claude.projectDirectory());
    }

    // Waits for the input prompt and sends one prompt. The server's handler
    // runs on this thread, between the terminal's reads.
    ::testing::AssertionResult sendPrompt(ClaudeInTerminal& terminal)
    {
        const bool ready = terminal.waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return terminal.screenText().find("shortcuts") != std::string::npos;
            },
            30s);
        if (!ready)
            return ::testing::AssertionFailure() << terminal.screenText();
        if (!terminal.type("Hallo Welt"))
            return ::testing::AssertionFailure() << "the prompt could not be typed";
        terminal.waitUntil([] { QCoreApplication::processEvents(); return false; }, 300ms);
        if (!terminal.type("\r"))
            return ::testing::AssertionFailure() << "Return could not be typed";
        return ::testing::AssertionSuccess();
    }

    static std::function<bool()> processedUntil(std::function<bool()> condition)
    {
        return [condition] {
            QCoreApplication::processEvents();
            return condition();
        };
    }

    quenmar::test::TempHome home;
    ClaudeOffline claude{home.root()};
    const std::string socket = (home.root() / "quenmar.sock").string();
    quenmar::ControlDispatcher dispatcher;
    std::unique_ptr<ControlServer> server;
};

TEST_F(ClaudeHookRoad, EveryEventReachesTheStatusHandling)
{
    QUENMAR_REQUIRE_CLAUDE();
    const std::string conversation = "3e9a1c47-2b6d-4f80-9a1e-5c7d2b4f6e81";
    std::vector<Report> reports;
    dispatcher.reportStatus = [&](const ControlCommand::Status& status, const ControlRequest& request,
                                  std::int32_t) -> quenmar::ControlResult<void> {
        reports.push_back({status.state, status.sessionId, request.caller});
        return {};
    };
    auto terminal = startClaude(conversation, "claude-strasse");
    ASSERT_TRUE(terminal->waitUntil(processedUntil([&] { return !reports.empty(); }), 30s)) << terminal->screenText();
    ASSERT_TRUE(sendPrompt(*terminal));
    ASSERT_TRUE(terminal->waitUntil(processedUntil([&] { return reports.size() >= 3; }), 20s))
        << terminal->screenText();

    ASSERT_EQ(reports.size(), 3u);
    const std::vector<std::string> states{reports[0].state, reports[1].state, reports[2].state};
    EXPECT_EQ(states, (std::vector<std::string>{"idle", "working", "idle"}));
    for (const Report& report : reports) {
        EXPECT_EQ(report.sessionId, conversation);
        EXPECT_EQ(report.caller, "claude-strasse");
    }
}

TEST_F(ClaudeHookRoad, TheRegistryFollowsTheSession)
{
    QUENMAR_REQUIRE_CLAUDE();
    const std::string conversation = "7b1d2e3f-4a5b-4c6d-8e9f-0a1b2c3d4e5f";
    quenmar::ProcessEnvironment cliEnvironment;
    for (const auto& [name, value] : claude.environment())
        cliEnvironment.insert(QString::fromStdString(name), QString::fromStdString(value));
    quenmar::SessionRegistry registry(quenmar::ClaudeCLI(QString::fromStdString(ClaudeOffline::executable().string()),
                                                         cliEnvironment),
                                      QString::fromStdString((home.root() / "sessions.json").string()));
    quenmar::Session session;
    session.id = QString::fromStdString(conversation);
    session.sessionId = session.id;
    session.cwd = QString::fromStdString(claude.projectDirectory().string());
    registry.add(session);
    std::vector<std::string> statuses;
    registry.setOnChange([&](const QList<quenmar::Session>& sessions) {
        for (const quenmar::Session& s : sessions)
            if (s.id == session.id) {
                const std::string now = quenmar::sessionStatusText(s.status()).toStdString();
                if (statuses.empty() || statuses.back() != now)
                    statuses.push_back(now);
            }
    });
    dispatcher.reportStatus = quenmar::statusReportsTo(registry);

    auto terminal = startClaude(conversation, conversation);
    ASSERT_TRUE(sendPrompt(*terminal));
    ASSERT_TRUE(terminal->waitUntil(processedUntil([&] { return statuses.size() >= 3; }), 20s))
        << terminal->screenText();
    EXPECT_EQ(statuses, (std::vector<std::string>{"idle", "running", "idle"}));
    dispatcher.reportStatus = nullptr;
}

}  // namespace
