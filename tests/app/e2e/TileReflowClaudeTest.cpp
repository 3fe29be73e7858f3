// Real Claude Code in a tile runs a command, and its tile narrows and
// widens again as the layout changes (unzoomed beside a shell, zoomed
// again): the tool's result reads whole afterwards, and the picture of the
// conversation is the one it was before, with no old text left over it.
#include "app/AppDelegate.h"
#include "model/SettingsDefaults.h"
#include "workspace/WorkspaceView.h"

#include "app/EventWait.h"
#include "app/e2e/ClaudeAppKit.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"

#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

using namespace quenmar;
using namespace quenmar::test;
using namespace std::chrono_literals;

namespace {

// The command and what it prints: one line longer than the narrow tile is
// wide, which the command itself does not spell out.
const QString kCommand = u"touch marke.txt && seq -s ' ' 1001 1018"_qs;
QString output()
{
    QStringList numbers;
    for (int n = 1001; n <= 1018; ++n)
        numbers.append(QString::number(n));
    return numbers.join(u' ');
}

class TileReflowClaude : public ClaudeApp {
protected:
    void prepareProfile() override
    {
        // Claude asks before it runs the command, so the prompt gets a tool call.
        writeFile(offline->configDirectory() / "settings.json", R"({"permissions":{"defaultMode":"default"}})");
        Settings::setClaudeMode(u"default"_qs);
    }
    QuenmarTerminalView* terminal() const { return delegate->attachManager()->terminal(key); }
    WorkspaceView& workspace() const { return *AppDelegate::workspaceOf(*delegate->current()); }
    QString screen() const { return terminal() ? terminal()->visibleRows().join(u'\n') : QString(); }
    // Text and Return go separately, as a person types.
    void submit(const QString& text)
    {
        terminal()->sendText(text);
        waitWithEvents([] { return false; }, 300ms);
        terminal()->sendText(u"\r"_qs);
    }
    bool shows(const QString& text, std::chrono::milliseconds limit = 90s)
    {
        return waitWithEvents([&] { return screen().contains(text); }, limit);
    }
    // Claude Code passes over a change of size that comes while it still
    // draws for the one before: the next change waits until its screen
    // stayed the same for a second.
    void settle()
    {
        QString last = screen();
        QElapsedTimer still;
        still.start();
        waitWithEvents(
            [&] {
                if (const QString now = screen(); now != last) {
                    last = now;
                    still.restart();
                }
                return still.elapsed() >= 1000;
            },
            20s);
    }
    // Claude drew its screen for the terminal's width: its rule spans it.
    bool redrawnAt(int columns)
    {
        return waitWithEvents(
            [&] {
                return terminal()->columns() == columns && terminal()->visibleRows().contains(QString(columns, u'\u2500'));
            },
            60s);
    }
    // Ctrl+O: the detailed transcript, which shows the command's result
    // under "⎿", or back.
    void toggleTranscript() { terminal()->sendText(u"\x0f"_qs); }
    // The rows from the top of the screen down to Claude's last answer.
    QImage conversation()
    {
        const QStringList rows = terminal()->visibleRows();
        int last = int(rows.size()) - 1;
        while (last > 0 && !rows[last].contains(u"Erledigt."_qs))
            --last;
        const QImage image = terminal()->viewport()->grab().toImage();
        return image.copy(0, 0, image.width(), int((last + 1) * terminal()->cellSize().height()));
    }

    SettingsDefaults settings{qs(home.configHome() / "tile-reflow-e2e.json")};
    SettingsDefaults::Redirect redirect{settings};
    QString key;
};

TEST_F(TileReflowClaude, ToolOutputReadsWholeAfterTheTileNarrowedAndWidened)
{
    // The command's line is measured against tiles of a window this wide,
    // wider than the test screen lets a new window open.
    delegate->current()->window()->resize(1400, 900);
    const QString project = qs(offline->projectDirectory());
    key = delegate->sessionActions().startSession(std::nullopt, project, true);
    ASSERT_TRUE(waitWithEvents([&] { return terminal() != nullptr; }, 30s));
    // In manual mode Claude Code may first offer to make auto mode the default: declined.
    ASSERT_TRUE(waitWithEvents([&] { return screen().contains(u"shortcuts"_qs) || screen().contains(u"auto mode your default"_qs); },
                               90s))
        << screen().toStdString();
    if (screen().contains(u"auto mode your default"_qs)) {
        terminal()->sendText(u"\x1b[B"_qs);
        waitWithEvents([] { return false; }, 500ms);
        terminal()->sendText(u"\r"_qs);
        ASSERT_TRUE(shows(u"shortcuts"_qs)) << screen().toStdString();
    }
    delegate->sessionActions().newShell(project);
    ASSERT_TRUE(waitWithEvents([&] { return workspace().tileFrames.size() == 2; }, 30s));
    workspace().focus(key, false);
    workspace().toggleZoom();
    ASSERT_TRUE(workspace().zen);
    const int wide = terminal()->columns();
    ASSERT_TRUE(waitWithEvents([&] { return terminal()->columns() == wide && screen().contains(u"shortcuts"_qs); }));

    // The first prompt of a session gets text; the next one the command.
    submit(u"Hallo"_qs);
    ASSERT_TRUE(shows(u"Erledigt."_qs)) << screen().toStdString();
    submit(u"RUN: "_qs + kCommand);
    ASSERT_TRUE(shows(u"proceed"_qs)) << screen().toStdString();
    // Return on "Yes", again until the question takes it.
    ASSERT_TRUE(waitWithEvents(
        [&] {
            if (!screen().contains(u"proceed"_qs))
                return true;
            waitWithEvents([] { return false; }, 1s);
            terminal()->sendText(u"\r"_qs);
            return false;
        },
        30s))
        << screen().toStdString();
    ASSERT_TRUE(waitWithEvents([&] { return screen().count(u"Erledigt."_qs) == 2; }, 90s)) << screen().toStdString();
    toggleTranscript();
    ASSERT_TRUE(shows(output())) << screen().toStdString();
    ASSERT_TRUE(screen().contains(u"\u23bf"_qs)) << screen().toStdString();
    toggleTranscript();
    ASSERT_TRUE(waitWithEvents([&] { return !screen().contains(output()) && screen().contains(u"shortcuts"_qs); }))
        << screen().toStdString();
    ASSERT_TRUE(redrawnAt(wide)) << screen().toStdString();
    const QImage before = conversation();

    // Unzoomed, the tile shares the width with the shell's.
    settle();
    workspace().toggleZoom();
    ASSERT_FALSE(workspace().zen);
    const int narrow = terminal()->columns();
    ASSERT_LT(narrow, output().size());
    EXPECT_TRUE(redrawnAt(narrow)) << screen().toStdString();

    settle();
    workspace().toggleZoom();
    ASSERT_TRUE(redrawnAt(wide)) << screen().toStdString();
    EXPECT_EQ(conversation(), before) << screen().toStdString();
    toggleTranscript();
    EXPECT_TRUE(shows(output())) << screen().toStdString();
    EXPECT_EQ(screen().count(output()), 1) << screen().toStdString();
}

}  // namespace
