// Real Claude Code started by the attach manager in a session's terminal,
// with the hook settings the application gives it and the built `quenmar`
// as its hook command: every event travels over the control socket, is
// traced to the session by the hook's process alone, and the session
// registry follows the session from idle to working and back.
#include "../ControlRig.h"

#include "model/SessionStatus.h"
#include "support/ClaudeOffline.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using quenmar::test::ClaudeOffline;
using quenmar::test::ControlRig;

namespace {

quenmar::ClaudeCLI claudeFor(const ClaudeOffline& claude)
{
    quenmar::ProcessEnvironment environment;
    for (const auto& [name, value] : claude.environment())
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    return {QString::fromStdString(ClaudeOffline::executable().string()), environment};
}

TEST(ClaudeHookRoad, TheRegistryFollowsTheSession)
{
    QUENMAR_REQUIRE_CLAUDE();
    quenmar::test::TempHome claudeHome;
    ClaudeOffline claude{claudeHome.root()};
    ControlRig rig(claudeFor(claude));
    ASSERT_TRUE(quenmar::AttachManager::clientExecutable()) << "the test runs beside the built quenmar";
    const QString conversation = u"7b1d2e3f-4a5b-4c6d-8e9f-0a1b2c3d4e5f"_qs;
    rig.addSession(conversation, {}, QString::fromStdString(claude.projectDirectory().string()));
    std::vector<std::string> statuses;
    QStringList conversations;
    rig.registry->setOnChange([&](const QList<quenmar::Session>& sessions) {
        for (const quenmar::Session& s : sessions)
            if (s.id == conversation) {
                const std::string now = quenmar::sessionStatusText(s.status()).toStdString();
                if (s.rawStatus && (statuses.empty() || statuses.back() != now))
                    statuses.push_back(now);
            }
    });

    rig.attach->startAgentSession(*rig.find(conversation));
    quenmar::QuenmarTerminalView* terminal = rig.attach->terminal(conversation);
    ASSERT_TRUE(terminal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal->bufferText().contains(u"❯"_qs) && !statuses.empty(); }, 30000))
        << terminal->bufferText().toStdString();
    terminal->sendText(u"Hallo Welt"_qs);
    QTest::qWait(300);
    terminal->sendText(u"\r"_qs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return statuses.size() >= 3; }, 30000)) << terminal->bufferText().toStdString();
    EXPECT_EQ(statuses, (std::vector<std::string>{"idle", "running", "idle"}));
    EXPECT_EQ(rig.find(conversation)->sessionId, conversation);
}

}  // namespace
