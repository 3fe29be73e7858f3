/*
 * Checks what a screen reader learns from a terminal, both by asking for text and by the events it
 * receives. Output comes either from a real shell or straight into the screen, followed by the
 * notice that the pty's path would give. Changes are gathered for a short while or until flush(),
 * then told as events that the recorder keeps. The interface must be queried before the output,
 * because without it nothing is told. A last group compares the text with the screen's own buffer
 * while the scrollback changes.
 */
#include "terminal/TerminalAccessible.h"
#include "terminal/TerminalView.h"

#include "support/AccessibilityEvents.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using quenmar::TerminalAccessible;
using quenmar::TerminalView;
using quenmar::test::AccessibilityEvents;

namespace {

constexpr int kWait = 10000;

// The event recorder is the first member, so it is there before the widgets and outlives them. The
// view belongs to holder, which deletes it.
class TerminalAccessibleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The name is set on the parent alone; the first test expects the terminal to report it as
        // its own.
        holder.setAccessibleName(u"Session alpha"_qs);
        view = new TerminalView(&holder);
        view->resize(640, 400);
        holder.resize(640, 400);
        holder.show();
    }
    void TearDown() override
    {
        // The negative pid addresses the whole process group, so the sleep that keeps the shell
        // alive ends as well.
        if (view->isProcessRunning())
            ::kill(-view->processId(), SIGKILL);
    }
    // The reader holds the terminal before the program writes, as Orca does.
    QAccessibleInterface* terminal() { return QAccessible::queryAccessibleInterface(view); }
    QAccessibleTextInterface* text() { return terminal()->textInterface(); }
    // A failed ASSERT leaves this helper but not the calling test, which then runs into its own
    // wait.
    void run(const QString& script)
    {
        auto started = view->startProcess(u"/bin/sh"_qs, {u"-c"_qs, script},
                                          {u"PATH=/usr/bin:/bin"_qs, u"LANG=C.UTF-8"_qs}, u"sh"_qs,
                                          QString::fromStdString(home.root().string()));
        ASSERT_TRUE(started) << started.error().message;
    }
    // Output as the pty hands it over, one read after another.
    void receive(const char* bytes)
    {
        // The screen must hold the new text before noteOutput() is called, since that call carries
        // no text itself.
        view->screen().feed(bytes);
        TerminalAccessible::noteOutput(view);
    }

    AccessibilityEvents events;
    quenmar::test::TempHome home;
    QWidget holder;
    TerminalView* view = nullptr;
};

TEST_F(TerminalAccessibleTest, ReadsScreenCaretLinesWordsAndSelection)
{
    ASSERT_NE(terminal(), nullptr);
    EXPECT_EQ(terminal()->role(), QAccessible::Terminal);
    EXPECT_EQ(terminal()->text(QAccessible::Name), u"Session alpha"_qs);
    run(u"printf 'eins\\nzwei drei\\n$ '; sleep 60"_qs);
    // 17 characters: "eins" and its newline are 5, "zwei drei" and its newline 10, the prompt with
    // its blank 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text()->characterCount() == 17; }, kWait)) << text()->text(0, -1).toStdString();

    // Blank rows below the cursor are left out; the caret stands after the
    // prompt's blank, which the screen's own text trims.
    EXPECT_EQ(text()->text(0, -1), u"eins\nzwei drei\n$ "_qs);
    EXPECT_EQ(text()->cursorPosition(), 17);
    EXPECT_EQ(text()->text(5, 9), u"zwei"_qs);

    int start = -1;
    int end = -1;
    // Offset 11 is the r of "drei". Its line starts at 5, behind "eins" and the newline, and its
    // word at 10. The text is trimmed because a line may come with its newline.
    const QString line = text()->textAtOffset(11, QAccessible::LineBoundary, &start, &end);
    EXPECT_EQ(line.trimmed(), u"zwei drei"_qs);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(text()->textAtOffset(11, QAccessible::WordBoundary, &start, &end), u"drei"_qs);
    EXPECT_EQ(start, 10);

    EXPECT_EQ(text()->selectionCount(), 0);
    // The end is exclusive: 5 to 9 covers the four letters of "zwei". The selection is the view's
    // own, so it can be read back from both sides.
    text()->setSelection(0, 5, 9);
    EXPECT_EQ(view->selectedText(), u"zwei"_qs);
    text()->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(5, 9));
    text()->removeSelection(0);
    EXPECT_FALSE(view->hasSelection());
}

TEST_F(TerminalAccessibleTest, ProgramOutputIsToldAsOneInsertionWithTheCaret)
{
    // Asked for before the program starts, so that the interface exists when the output arrives.
    QAccessibleInterface* reader = terminal();
    run(u"printf 'hallo welt'; sleep 60"_qs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.of(QAccessible::TextInserted).isEmpty(); }, kWait));
    const auto inserted = events.of(QAccessible::TextInserted, reader);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0].text, u"hallo welt"_qs);
    EXPECT_EQ(inserted[0].position, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.of(QAccessible::TextCaretMoved).isEmpty(); }, kWait));
    // The caret's last position is behind the ten characters of "hallo welt".
    EXPECT_EQ(events.of(QAccessible::TextCaretMoved, reader).last().position, 10);
}

TEST_F(TerminalAccessibleTest, ReadsInQuickSuccessionGatherIntoOneEvent)
{
    // The result is not needed; the query makes Qt create the interface that later output is told
    // through.
    terminal();
    receive("a");
    receive("b");
    // Carriage return and newline move the cursor to the next row; the reader gets them as a
    // single "\n".
    receive("c\r\nd");
    // Nothing goes out while the output keeps coming.
    EXPECT_TRUE(events.of(QAccessible::TextInserted).isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.of(QAccessible::TextInserted).isEmpty(); }, kWait));
    const auto inserted = events.of(QAccessible::TextInserted);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0].text, u"abc\nd"_qs);
}

TEST_F(TerminalAccessibleTest, ASpinnerRedrawnInPlaceIsAnUpdateNotARereading)
{
    // flush() belongs to the concrete class, not to the Qt interface. Calling it tells the
    // gathered change at once, without waiting for the timer.
    auto* reader = dynamic_cast<TerminalAccessible*>(terminal());
    ASSERT_NE(reader, nullptr);
    receive("Arbeite |");
    reader->flush();
    events.clear();
    // "Arbeite |" has nine characters with the bar at offset 8. The backspace puts the cursor on
    // the bar and the slash replaces it, so one character at 8 changes and the length stays 9.
    receive("\b/");
    reader->flush();
    const auto updated = events.of(QAccessible::TextUpdated);
    ASSERT_EQ(updated.size(), 1);
    EXPECT_EQ(updated[0].text, u"/"_qs);
    EXPECT_EQ(updated[0].position, 8);
    EXPECT_TRUE(events.of(QAccessible::TextInserted).isEmpty());

    // Nothing new, nothing told.
    events.clear();
    reader->flush();
    EXPECT_TRUE(events.seen().isEmpty());
}

TEST_F(TerminalAccessibleTest, NoReaderNoInterfaceWork)
{
    // The accessibility layer off: output creates no interface and no event.
    AccessibilityEvents::seen().clear();
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
    run(u"printf quiet; sleep 60"_qs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->bufferText().contains(u"quiet"_qs); }, kWait));
    // Twice the gathering time, so an event that was merely delayed would have arrived by now.
    QTest::qWait(TerminalAccessible::gatherMilliseconds * 2);
    EXPECT_TRUE(events.of(QAccessible::TextInserted).isEmpty());
}

// The scrollback's texts are kept between readings; they must follow lines
// that leave the top, a clear and a new width.
TEST(TerminalAccessibleScrollback, KeptTextsFollowTheBuffer)
{
    AccessibilityEvents events;
    // A limit of five lines makes old lines drop out of the scrollback after a few feeds.
    TerminalView view(QRect(0, 0, 400, 200), TerminalView::defaultFont(), {.scrollbackLimit = 5});
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&view)->textInterface();
    // Works out the text independently of the interface. Counting starts at -1 and each row that
    // begins a line adds one: with three rows, the second continuing the first, it goes 0, 0, 1,
    // and two lines are kept.
    const auto expected = [&] {
        // The buffer's lines up to the cursor's; rows that wrapping
        // continued are one line.
        const QStringList lines = view.bufferText().split(u'\n');
        const int cursorRow = view.screen().scrollbackCount() + view.screen().cursorRow();
        int cursorLine = -1;
        for (int row = 0; row <= cursorRow; ++row)
            cursorLine += view.screen().isContinuation(row) ? 0 : 1;
        return lines.mid(0, cursorLine + 1).join(u'\n');
    };
    for (int i = 0; i < 40; ++i)
        view.screen().feed(QStringLiteral("Zeile %1\r\n").arg(i).toStdString());
    // The following checks need a full scrollback, from which lines have already been dropped.
    ASSERT_EQ(view.screen().scrollbackCount(), 5);
    EXPECT_EQ(text->text(0, -1), expected());
    EXPECT_FALSE(text->text(0, -1).startsWith(u"Zeile 0\n"_qs)) << "the dropped lines are gone";

    view.screen().feed("neu\r\n");
    EXPECT_EQ(text->text(0, -1), expected());
    // Erases the scrollback, moves the cursor home and clears the screen, so no kept text may
    // survive from before.
    view.screen().feed("\x1b[3J\x1b[H\x1b[2Jleer");
    EXPECT_EQ(text->text(0, -1), expected());
    for (int i = 0; i < 30; ++i)
        view.screen().feed(QStringLiteral("Zeile %1 mit etwas mehr Text\r\n").arg(i).toStdString());
    // At 12 columns the 28 characters of "Zeile 29 mit etwas mehr Text" take three rows, which
    // must still read as one line.
    view.screen().resize(view.screen().rows(), 12);
    EXPECT_EQ(text->text(0, -1), expected());
    EXPECT_TRUE(text->text(0, -1).contains(u"\nZeile 29 mit etwas mehr Text\n"_qs)) << "wrapped lines read whole";
}

}  // namespace
