// Real Claude Code and the palette's past conversations: a conversation of
// a closed tile is listed under "#" and resumed in a new tile, where the
// next prompt continues its transcript; one still held by a claude started
// outside is refused with that process's id.
#include "app/AppDelegate.h"
#include "core/Transcript.h"
#include "model/SettingsDefaults.h"
#include "ui/ConfirmView.h"
#include "ui/OverlayPanel.h"
#include "ui/OverlayScroll.h"

#include "app/EventWait.h"
#include "app/e2e/ClaudeAppKit.h"
#include "support/ClaudeTerminal.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

#include <signal.h>

using namespace quenmar;
using namespace quenmar::test;
using namespace std::chrono_literals;

namespace {

// Runs both resume cases against the same offline Claude. Tile keys double as conversation ids for
// a freshly started session, which is why `transcript` accepts the key `startSession` returned.
// The helpers poll while the event loop runs, since the terminal, the palette refresh and the
// session registry all change asynchronously.
class HistoryResumeClaude : public ClaudeApp {
protected:
    QuenmarTerminalView* terminal(const QString& key) const { return delegate->attachManager()->terminal(key); }
    // Claude's footer, drawn once its prompt takes input.
    static bool ready(const QString& screen)
    {
        return screen.contains(u"shortcuts"_qs) || screen.contains(u"auto mode on"_qs);
    }
    bool readyIn(const QString& key)
    {
        // The terminal is looked up on every poll because the tile may not have one yet; the null
        // check keeps the wait going until it does.
        return waitWithEvents([&] { return terminal(key) && ready(terminal(key)->bufferText()); }, 90s);
    }
    std::string transcript(const QString& conversation) const
    {
        // Until Claude has written a transcript there is no path, and the empty string lets
        // callers search the result without a separate check.
        const auto path = Transcript::locate(conversation.toStdString(), offline->configDirectory().string());
        return path ? readFile(*path) : std::string();
    }
    // Text and Return go separately, as a person types.
    void submit(const QString& key, const QString& text)
    {
        terminal(key)->sendText(text);
        // The condition never holds, so this is a plain 300 ms pause that keeps events running
        // between text and Return.
        waitWithEvents([] { return false; }, 300ms);
        terminal(key)->sendText(u"\r"_qs);
    }
    // Opens the palette's past conversations and waits for the line titled
    // `title`, which the refresh the palette starts brings; its row.
    int historyRow(const QString& title)
    {
        delegate->showPalette(u"#"_qs);
        int row = -1;
        // The row is set only by a match and stays -1 on timeout, which callers check with
        // `ASSERT_GE(row, 0)`. With equal titles the last one wins, as the loop does not stop at a
        // match.
        waitWithEvents(
            [&] {
                const QList<PaletteItem>& items = delegate->palette().items();
                for (int at = 0; at < items.size(); ++at)
                    if (items[at].label == title)
                        row = at;
                return row >= 0;
            },
            60s);
        return row;
    }
    ConfirmView* question() const
    {
        OverlayPanel* overlay = delegate->sheets().overlay();
        // Null when no overlay is open, when it has no scroll area, or when its content is some
        // other view.
        return overlay && overlay->scroll() ? qobject_cast<ConfirmView*>(overlay->scroll()->content()) : nullptr;
    }

    // Both members are built with the fixture, before SetUp creates the delegate, so the redirect
    // is already in place when the application starts. The settings come first because the
    // redirect refers to them, and they are destroyed after it.
    SettingsDefaults settings{qs(home.configHome() / "history-resume-e2e.json")};
    SettingsDefaults::Redirect redirect{settings};
};

TEST_F(HistoryResumeClaude, AClosedTilesConversationResumesInANewTile)
{
    const QString project = qs(offline->projectDirectory());
    const QString first = delegate->startSession(std::nullopt, project, true);
    ASSERT_TRUE(readyIn(first)) << terminal(first)->bufferText().toStdString();
    submit(first, u"Baue den Parser um"_qs);
    // An assistant entry shows the turn was answered, so the conversation has content to list
    // before its tile is closed.
    ASSERT_TRUE(waitWithEvents([&] { return transcript(first).find(R"("type":"assistant")") != std::string::npos; }, 60s))
        << terminal(first)->bufferText().toStdString();
    // Read before closing, since the tile's terminal is needed to learn the process id.
    const pid_t pid = terminal(first)->processId();
    delegate->sessionActions().closeSession(first);
    // Until its process is gone, its status file still claims the conversation.
    ASSERT_TRUE(waitWithEvents([&] { return ::kill(pid, 0) != 0; }, 30s));

    const int row = historyRow(u"Baue den Parser um"_qs);
    ASSERT_GE(row, 0);
    ASSERT_EQ(delegate->palette().items().size(), 1);
    // No session key means the line stands for a past conversation, not for an open tile.
    EXPECT_FALSE(delegate->palette().items().first().sessionKey);
    delegate->palette().runRow(row);

    std::optional<Session> resumed;
    ASSERT_TRUE(waitWithEvents([&] {
        // The resumed tile has its own id but carries the old conversation in `sessionId`, so it
        // is searched by that field.
        for (const Session& session : delegate->sessionRegistry()->sessions())
            if (session.sessionId == first)
                resumed = session;
        return resumed.has_value();
    }));
    EXPECT_NE(resumed->id, first);
    EXPECT_EQ(resumed->cwd, project);
    EXPECT_EQ(AppDelegate::workspaceOf(*delegate->current())->focused, resumed->id);
    ASSERT_TRUE(readyIn(resumed->id)) << terminal(resumed->id)->bufferText().toStdString();
    submit(resumed->id, u"Und jetzt die Tests"_qs);
    // Looking in the first conversation's transcript proves the prompt continued it; a new
    // conversation would have left that file unchanged.
    EXPECT_TRUE(waitWithEvents([&] { return transcript(first).find("Und jetzt die Tests") != std::string::npos; }, 60s))
        << terminal(resumed->id)->bufferText().toStdString();
}

TEST_F(HistoryResumeClaude, AConversationHeldOutsideIsRefusedWithThatProcess)
{
    // A fixed id lets the test find the transcript of a Claude that the application did not start.
    const std::string conversation = "5b6c7d8e-9f00-4a1b-8c2d-3e4f5a6b7c8d";
    ClaudeInTerminal outside({ClaudeOffline::executable().string(), "--session-id", conversation},
                             offline->environment(), offline->projectDirectory());
    ASSERT_TRUE(outside.waitUntil([&] { return ready(QString::fromStdString(outside.screenText())); }, 90s))
        << outside.screenText();
    ASSERT_TRUE(outside.type("Prüfe den Export"));
    // The same 300 ms pause as in `submit`, here driven through the outside terminal.
    outside.waitUntil([] { return false; }, 300ms);
    ASSERT_TRUE(outside.type("\r"));
    const QString id = QString::fromStdString(conversation);
    ASSERT_TRUE(outside.waitUntil([&] { return transcript(id).find(R"("type":"assistant")") != std::string::npos; }, 60s))
        << outside.screenText();

    const int row = historyRow(u"Prüfe den Export"_qs);
    ASSERT_GE(row, 0);
    ASSERT_EQ(delegate->palette().items().size(), 1);
    delegate->palette().runRow(row);

    ASSERT_TRUE(question());
    EXPECT_EQ(question()->question().title, u"Session lässt sich nicht fortsetzen"_qs);
    EXPECT_EQ(question()->question().info,
              u"„Prüfe den Export“ läuft noch außerhalb dieses Quenmar (pid %1). Erst dort beenden."_qs.arg(outside.pid()));
    // The refusal must leave no session behind, not merely show the question.
    EXPECT_TRUE(delegate->sessionRegistry()->sessions().isEmpty());
}

}  // namespace
