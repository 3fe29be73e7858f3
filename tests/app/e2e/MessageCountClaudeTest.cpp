// Real Claude Code and the usage counters: every prompt the user sends to a
// session started in the application counts as one message, the first of a
// new conversation too, whether or not its hooks report it.
#include "app/AppDelegate.h"
#include "core/Transcript.h"
#include "model/SettingsDefaults.h"
#include "model/UsageCounters.h"

#include "app/EventWait.h"
#include "app/e2e/ClaudeAppKit.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

using namespace quenmar;
using namespace quenmar::test;
using namespace std::chrono_literals;

namespace {

class MessageCountClaude : public ClaudeApp {
protected:
    QuenmarTerminalView* terminal(const QString& key) const { return delegate->attachManager()->terminal(key); }
    // Claude's footer, drawn once its prompt takes input.
    bool readyIn(const QString& key)
    {
        return waitWithEvents(
            [&] {
                const QString screen = terminal(key) ? terminal(key)->bufferText() : QString();
                return screen.contains(u"shortcuts"_qs) || screen.contains(u"auto mode on"_qs);
            },
            90s);
    }
    std::size_t answers(const QString& conversation) const
    {
        const auto path = Transcript::locate(conversation.toStdString(), offline->configDirectory().string());
        const std::string text = path ? readFile(*path) : std::string();
        std::size_t count = 0;
        for (std::size_t at = text.find(R"("type":"assistant")"); at != std::string::npos;
             at = text.find(R"("type":"assistant")", at + 1))
            ++count;
        return count;
    }
    // Text and Return go separately, as a person types.
    void submit(const QString& key, const QString& text)
    {
        terminal(key)->sendText(text);
        waitWithEvents([] { return false; }, 300ms);
        terminal(key)->sendText(u"\r"_qs);
    }

    SettingsDefaults settings{qs(home.configHome() / "message-count-e2e.json")};
    SettingsDefaults::Redirect redirect{settings};
};

TEST_F(MessageCountClaude, ThreePromptsAreThreeMessages)
{
    const QString key = delegate->startSession(std::nullopt, qs(offline->projectDirectory()), true);
    ASSERT_TRUE(readyIn(key)) << terminal(key)->bufferText().toStdString();
    EXPECT_EQ(UsageCounters::value(UsageCounters::Counter::messages), 0);
    const QStringList prompts{u"Lies die README"_qs, u"Fasse sie zusammen"_qs, u"Danke"_qs};
    for (qsizetype i = 0; i < prompts.size(); ++i) {
        const std::size_t before = answers(key);
        submit(key, prompts[i]);
        ASSERT_TRUE(waitWithEvents([&] { return answers(key) > before; }, 60s))
            << terminal(key)->bufferText().toStdString();
        ASSERT_TRUE(readyIn(key));
    }
    EXPECT_TRUE(waitWithEvents([] { return UsageCounters::value(UsageCounters::Counter::messages) >= 3; }, 30s));
    // Later passes read nothing twice.
    waitWithEvents([] { return false; }, 5s);
    EXPECT_EQ(UsageCounters::value(UsageCounters::Counter::messages), 3);
}

}  // namespace
