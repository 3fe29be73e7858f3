// Real Claude Code and the usage counters: every prompt the user sends to a
// session started in the application counts as one message within a few
// seconds of Claude taking it, whichever way it came: the idea a session
// starts with, a prompt typed into its tile, one sent by `quenmar send`.
#include "app/AppDelegate.h"
#include "app/SessionActions.h"
#include "core/Transcript.h"
#include "model/SettingsDefaults.h"
#include "model/UsageCounters.h"

#include "app/EventWait.h"
#include "app/e2e/ClaudeAppKit.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace quenmar;
using namespace quenmar::test;
using namespace std::chrono_literals;

namespace {

class MessageCountClaude : public ClaudeApp {
protected:
    QuenmarTerminalView* terminal(const QString& key) const { return delegate->attachManager()->terminal(key); }
    QString screen(const QString& key) const { return terminal(key) ? terminal(key)->bufferText() : QString(); }
    // Claude's footer, drawn once its prompt takes input.
    bool readyIn(const QString& key)
    {
        return waitWithEvents(
            [&] { return screen(key).contains(u"shortcuts"_qs) || screen(key).contains(u"auto mode on"_qs); }, 90s);
    }
    std::string transcript(const QString& conversation) const
    {
        const auto path = Transcript::locate(conversation.toStdString(), offline->configDirectory().string());
        return path ? readFile(*path) : std::string();
    }
    static std::size_t occurrences(const std::string& text, const std::string& part)
    {
        std::size_t count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
    std::size_t answers(const QString& conversation) const
    {
        return occurrences(transcript(conversation), R"("type":"assistant")");
    }
    static std::int64_t messages() { return UsageCounters::value(UsageCounters::Counter::messages); }

    // Once Claude has written the prompt into its conversation, the counter
    // has it within five seconds; then the answer (beyond the `before` there
    // were) is waited for, so the next prompt finds the prompt line free.
    void expectCounted(const QString& key, const std::string& prompt, std::int64_t expected, std::size_t before,
                       const char* way)
    {
        ASSERT_TRUE(waitWithEvents([&] { return transcript(key).find(prompt) != std::string::npos; }, 90s))
            << way << "\n" << screen(key).toStdString();
        EXPECT_TRUE(waitWithEvents([&] { return messages() >= expected; }, 5s))
            << way << ": " << messages() << " of " << expected;
        ASSERT_TRUE(waitWithEvents([&] { return answers(key) > before; }, 60s))
            << way << "\n" << screen(key).toStdString();
        ASSERT_TRUE(readyIn(key)) << way;
    }

    SettingsDefaults settings{qs(home.configHome() / "message-count-e2e.json")};
    SettingsDefaults::Redirect redirect{settings};
};

TEST_F(MessageCountClaude, AnIdeaATypedPromptAndASentOneEachCountOnceWithinSeconds)
{
    // `quenmar send` reaches this application, not one it starts.
    delegate->startControlServer();
    ASSERT_TRUE(waitWithEvents([&] { return delegate->isReady(); }, 60s));
    EXPECT_EQ(messages(), 0);
    // A quick-start idea: the first prompt of a new conversation.
    delegate->sessionActions().pickAgentAndStart(std::nullopt, qs(offline->projectDirectory()),
                                                 u"Lies die README"_qs);
    ASSERT_TRUE(waitWithEvents([&] { return delegate->attachManager()->terminalKeys().size() == 1; }, 30s));
    const QString key = delegate->attachManager()->terminalKeys().first();
    expectCounted(key, "Lies die README", 1, 0, "idea");

    // Typed into the tile: text and Return apart, as a person types.
    std::size_t before = answers(key);
    terminal(key)->sendText(u"Fasse sie zusammen"_qs);
    waitWithEvents([] { return false; }, 300ms);
    terminal(key)->sendText(u"\r"_qs);
    expectCounted(key, "Fasse sie zusammen", 2, before, "typed");

    before = answers(key);
    QProcess send;
    send.start(qs(binaryFolder() / "quenmar"), {u"send"_qs, u"-t"_qs, key, u"Danke"_qs});
    expectCounted(key, "Danke", 3, before, "quenmar send");
    ASSERT_TRUE(waitWithEvents([&] { return send.state() == QProcess::NotRunning; }, 30s));
    EXPECT_EQ(send.exitCode(), 0) << send.readAllStandardOutput().toStdString() << send.readAllStandardError().toStdString();

    // Later passes count nothing twice.
    waitWithEvents([] { return false; }, 5s);
    EXPECT_EQ(messages(), 3);
}

}  // namespace
