// Real programs in a terminal whose tile narrows and widens: their lines
// wrap again instead of being cut, read whole, and the cursor stays on its
// character; a full-screen program draws the alternate screen anew as before;
// what the shell's clear took away does not come back.
#include "terminal/TerminalView.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using quenmar::TerminalView;

namespace {

constexpr int kWait = 5000;

// "0123456789" repeated to `length` characters, with a tag in front.
QString longLine(const QString& tag, int length)
{
    QString line = tag;
    for (int i = 0; line.size() < length; ++i)
        line.append(QChar(u'0' + i % 10));
    return line;
}

class TerminalReflowTest : public ::testing::Test {
protected:
    void SetUp() override { view.show(); }
    void TearDown() override
    {
        if (view.isProcessRunning())
            ::kill(-view.processId(), SIGKILL);
    }

    void run(const QString& program, const QStringList& arguments)
    {
        auto started = view.startProcess(program, arguments, {u"PATH=/usr/bin:/bin"_qs, u"LANG=C.UTF-8"_qs}, {},
                                         QString::fromStdString(home.root().string()));
        ASSERT_TRUE(started) << started.error().message;
    }
    void resizeToColumns(int columns, int rows = 12)
    {
        const QSizeF cell = view.cellSize();
        view.resize(int(columns * cell.width()) + view.width() - view.viewport()->width() + 1,
                    int(rows * cell.height()) + 1);
        ASSERT_EQ(view.columns(), columns);
        ASSERT_EQ(view.rows(), rows);
    }
    bool shows(const QString& text)
    {
        return QTest::qWaitFor([&] { return view.bufferText().contains(text); }, kWait);
    }
    QStringList scrollback() const
    {
        QStringList lines;
        for (int line = 0; line < view.screen().scrollbackCount(); ++line)
            lines.append(view.screen().lineText(line));
        return lines;
    }
    QString cursorLine() const
    {
        return view.screen().lineText(view.screen().scrollbackCount() + view.screen().cursorRow());
    }
    // bash with "$ " as its prompt, waiting behind it.
    void runShell()
    {
        run(u"/usr/bin/env"_qs, {u"PS1=$ "_qs, u"/bin/bash"_qs, u"--norc"_qs, u"--noprofile"_qs, u"-i"_qs});
        ASSERT_TRUE(QTest::qWaitFor([&] { return cursorLine() == u"$" && view.screen().cursorColumn() == 2; }, kWait))
            << view.bufferText().toStdString();
    }

    quenmar::test::TempHome home;
    TerminalView view;
};

TEST_F(TerminalReflowTest, ALongLineReadsWholeAfterTheTileWasNarrow)
{
    resizeToColumns(100);
    const QString early = longLine(u"early "_qs, 100);
    const QString late = longLine(u"late "_qs, 100);
    run(u"/bin/sh"_qs, {u"-c"_qs, u"echo '%1'; seq 1 20; echo '%2'; printf 'ready> '; sleep 30"_qs.arg(early, late)});
    ASSERT_TRUE(shows(u"ready>"_qs));
    ASSERT_TRUE(scrollback().contains(early));

    resizeToColumns(40);
    // Narrow, each line wraps over three rows and still reads as one.
    EXPECT_TRUE(view.bufferText().split(u'\n').contains(early)) << view.bufferText().toStdString();
    EXPECT_TRUE(view.visibleRows().contains(late.left(40)));
    EXPECT_TRUE(view.visibleRows().contains(late.mid(80)));

    resizeToColumns(100);
    EXPECT_TRUE(scrollback().contains(early)) << scrollback().join(u'\n').toStdString();
    EXPECT_TRUE(view.visibleRows().contains(late)) << view.visibleRows().join(u'\n').toStdString();
    EXPECT_TRUE(view.bufferText().split(u'\n').contains(early));
    EXPECT_TRUE(view.bufferText().contains(u"\n"_qs + late + u"\nready>"_qs));
    // The cursor stayed behind the prompt.
    EXPECT_EQ(cursorLine(), u"ready>");
    EXPECT_EQ(view.screen().cursorColumn(), 7);
}

TEST_F(TerminalReflowTest, WrappedLinesJoinWhenWiderAndLineFeedsStay)
{
    resizeToColumns(40);
    const QString wrapped = longLine(u"wrapped "_qs, 80);
    const QString first = longLine(u"first "_qs, 30);
    const QString second = longLine(u"second "_qs, 30);
    run(u"/bin/sh"_qs, {u"-c"_qs, u"printf '%s\\n%s\\n%s\\n' '%1' '%2' '%3'; sleep 30"_qs.arg(wrapped, first, second)});
    ASSERT_TRUE(shows(second));
    ASSERT_EQ(view.visibleRows().mid(0, 4), (QStringList{wrapped.left(40), wrapped.mid(40), first, second}));

    resizeToColumns(100);
    EXPECT_EQ(view.visibleRows().mid(0, 4), (QStringList{wrapped, first, second, {}}));
}

TEST_F(TerminalReflowTest, TheCursorStaysOnItsCharacter)
{
    resizeToColumns(40);
    // cat waits behind a prompt that wrapped; what is typed is echoed at the cursor.
    const QString prompt = longLine(u"prompt "_qs, 60);
    run(u"/bin/sh"_qs, {u"-c"_qs, u"printf '%s' '%1'; cat"_qs.arg(prompt)});
    ASSERT_TRUE(shows(prompt));
    ASSERT_EQ(view.screen().cursorColumn(), 20);

    resizeToColumns(100);
    EXPECT_EQ(view.screen().cursorColumn(), 60);
    view.sendText(u"Z"_qs);
    EXPECT_TRUE(shows(prompt + u"Z"_qs));
    EXPECT_EQ(view.visibleRows().first(), prompt + u"Z"_qs);

    resizeToColumns(25);
    view.sendText(u"Y"_qs);
    EXPECT_TRUE(shows(prompt + u"ZY"_qs)) << view.bufferText().toStdString();
    EXPECT_EQ(view.visibleRows().mid(0, 3), (QStringList{prompt.left(25), prompt.mid(25, 25), prompt.mid(50) + u"ZY"_qs}));
}

TEST_F(TerminalReflowTest, AFullScreenProgramDrawsItsScreenAnewAndTheShellLinesWait)
{
    resizeToColumns(60);
    const QString shellLine = longLine(u"shell "_qs, 50);
    // A program on the alternate screen that draws its size and draws again
    // on every change, until Return. It draws from its loop, not from the
    // trap: bash at times drops a trap's output when the trap interrupts read.
    const QString script = uR"sh(
draw() { printf '\033[H\033[2Jsize %s' "$(stty size)"; }
echo '%1'; printf '$ '
printf '\033[?1049h'; changed=1; trap 'changed=1' WINCH
until read -t 0.1 -r line; do if [ $changed = 1 ]; then changed=0; draw; fi; done
printf '\033[?1049l'; printf 'back'; sleep 30)sh"_qs.arg(shellLine);
    run(u"/bin/bash"_qs, {u"-c"_qs, script});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.visibleRows().first() == u"size 12 60"; }, kWait))
        << view.visibleRows().first().toStdString();

    resizeToColumns(20, 10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.visibleRows().first() == u"size 10 20"; }, kWait))
        << view.visibleRows().join(u'|').toStdString();
    EXPECT_TRUE(view.screen().alternateScreen());
    EXPECT_EQ(view.visibleRows().mid(1).join(QString()), QString());

    view.sendText(u"\r"_qs);
    ASSERT_TRUE(shows(u"back"_qs));
    // The shell's line waited wrapped under the program; its prompt is where it was.
    EXPECT_EQ(view.visibleRows().mid(0, 4),
              (QStringList{shellLine.left(20), shellLine.mid(20, 20), shellLine.mid(40), u"$ back"_qs}));
    EXPECT_TRUE(view.bufferText().contains(shellLine + u"\n$ back"_qs));
}

TEST_F(TerminalReflowTest, AShellLineEditedAcrossTheMarginStaysOneLine)
{
    resizeToColumns(30);
    runShell();
    const QString typed = longLine(u"echo typed "_qs, 45);
    view.sendText(typed);
    ASSERT_TRUE(shows(typed));
    // To the start, then right over the margin: the line editor goes down
    // with its own line feed, and types there.
    view.sendText(u"\x01"_qs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.screen().cursorColumn() == 2; }, kWait));
    for (int i = 0; i < 30; ++i)
        view.send("\x1b[C");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.screen().cursorColumn() == 2 && cursorLine() == typed.mid(28); },
                                kWait));
    view.sendText(u"+"_qs);
    const QString edited = typed.left(30) + u"+"_qs + typed.mid(30);
    ASSERT_TRUE(shows(edited)) << view.bufferText().toStdString();

    resizeToColumns(50);
    EXPECT_TRUE(view.bufferText().contains(u"$ "_qs + edited + u"\n"_qs)) << view.bufferText().toStdString();
    resizeToColumns(20);
    EXPECT_TRUE(view.bufferText().contains(u"$ "_qs + edited + u"\n"_qs)) << view.bufferText().toStdString();
}

TEST_F(TerminalReflowTest, RowsWrittenOverAWrappedLineStayLinesOfTheirOwnThroughTheShellsRedraw)
{
    resizeToColumns(60);
    runShell();
    // A wrapped line, then rows written anew over it from the top.
    view.sendText(uR"(python3 -c 'import sys; w=sys.stdout.write; w("\033[2J\033[H" + "x"*400 + "\n"); )"
                  uR"(w("\033[HAAA\033[K\r\nBBB\033[K\r\nCCC\033[K\r\nDDD\033[K\r\n")')"
                  u"\r"_qs);
    const QString rows = u"AAA\nBBB\nCCC\nDDD\n"_qs;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.bufferText().contains(rows + u"$ "_qs); }, kWait))
        << view.bufferText().toStdString();

    resizeToColumns(30);
    resizeToColumns(60);
    // bash draws its line again for each width; the rows above stay. (What
    // the program left of its x's beside the prompt may stay as well.)
    view.sendText(u"echo done\r"_qs);
    ASSERT_TRUE(shows(u"\ndone"_qs)) << view.bufferText().toStdString();
    EXPECT_TRUE(view.bufferText().contains(rows)) << view.bufferText().toStdString();
}

TEST_F(TerminalReflowTest, WhatClearTookAwayStaysGoneAfterTheWidthChanges)
{
    resizeToColumns(60);
    runShell();
    view.sendText(u"for i in $(seq 1 300); do echo secret $i of a long line that wraps when narrow; done\r"_qs);
    ASSERT_TRUE(shows(u"secret 300 of"_qs));
    ASSERT_GT(view.screen().scrollbackCount(), 250);

    view.sendText(u"clear\r"_qs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.bufferText().contains(u"secret"_qs); }, kWait))
        << view.bufferText().toStdString();
    EXPECT_EQ(view.screen().scrollbackCount(), 0);
    resizeToColumns(20);
    EXPECT_FALSE(view.bufferText().contains(u"secret"_qs)) << view.bufferText().toStdString();
    resizeToColumns(60);
    EXPECT_FALSE(view.bufferText().contains(u"secret"_qs)) << view.bufferText().toStdString();
    // Nor once the shell has drawn its line again for the new width.
    view.sendText(u"echo done\r"_qs);
    ASSERT_TRUE(shows(u"\ndone\n"_qs));
    EXPECT_FALSE(view.bufferText().contains(u"secret"_qs)) << view.bufferText().toStdString();
}

}  // namespace
