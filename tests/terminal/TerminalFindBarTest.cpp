// The terminal's find bar: typing finds the newest match, Return and
// "Weitersuchen" step to older ones, Shift+Return back to newer ones, Esc
// hands the keyboard back to the terminal.
#include "terminal/TerminalFindBar.h"
#include "terminal/TerminalView.h"

#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using quenmar::TerminalFindBar;
using quenmar::TerminalView;

namespace {

// Each test gets a shown, active view whose shell has printed three needles with a line of hay
// among them.
class TerminalFindBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(640, 400);
        view.show();
        view.activateWindow();
        // Qt gives keyboard focus within the active window, and the tests check where the focus
        // goes.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        // The sleep keeps the process running, so the buffer does not change while a test searches
        // it.
        auto started = view.startProcess(u"/bin/sh"_qs, {u"-c"_qs, u"printf 'needle 1\\nhay\\nneedle 2\\nneedle 3\\n'; sleep 30"_qs},
                                         {u"PATH=/usr/bin:/bin"_qs, u"LANG=C.UTF-8"_qs}, u"sh"_qs,
                                         QString::fromStdString(home.root().string()));
        ASSERT_TRUE(started) << started.error().message;
        // "needle 3" is printed last, so once it is there the other lines are too.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.bufferText().contains(u"needle 3"); }, 5000));
    }
    void TearDown() override
    {
        if (view.isProcessRunning())
            ::kill(-view.processId(), SIGKILL);
    }

    // Null as long as the view has no find bar, which the tests use to see whether a call has
    // created one.
    QLineEdit* field() const { return view.findBar() ? view.findBar()->findChild<QLineEdit*>() : nullptr; }

    quenmar::test::TempHome home;
    TerminalView view;
};

}  // namespace

TEST_F(TerminalFindBarTest, StepsThroughMatchesBothWaysAndStopsAtTheEnds)
{
    view.findNext();
    ASSERT_NE(field(), nullptr) << "with nothing to search for the bar opens";
    EXPECT_TRUE(view.findBar()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return field()->hasFocus(); }, 2000));
    // Typed one key at a time, as a user would; the search follows the typing without Return.
    QTest::keyClicks(field(), u"needle"_qs);
    EXPECT_TRUE(view.findBar()->found());
    EXPECT_EQ(view.selectedText(), u"needle");
    // From the newest match (3) upwards: 2, 1, then nothing more.
    const struct {
        const char* step;
        // What found() must say after the step. A failed step keeps its place: from 3 the steps
        // reach 2 and 1, fail there, return to 2 and 3, and fail again.
        bool found;
    } steps[] = {{"next", true}, {"return", true}, {"next", false}, {"previous", true},
                 {"shift-return", true}, {"previous", false}};
    for (const auto& step : steps) {
        const QString name = QString::fromLatin1(step.step);
        // Three ways lead to the same search: the view's methods for "next" and "previous", and
        // the Return key in the field, with Shift for the opposite direction.
        if (name == u"next")
            view.findNext();
        else if (name == u"previous")
            view.findPrevious();
        else
            QTest::keyClick(field(), Qt::Key_Return, name == u"return" ? Qt::NoModifier : Qt::ShiftModifier);
        EXPECT_EQ(view.findBar()->found(), step.found) << step.step;
    }
    // Added to the text already in the field, so a match that was found before is lost by typing
    // on.
    QTest::keyClicks(field(), u"x"_qs);
    EXPECT_FALSE(view.findBar()->found()) << "needlex is nowhere";
}

TEST_F(TerminalFindBarTest, EscapeClosesAndReopeningSelectsTheText)
{
    view.showFindBar();
    ASSERT_NE(field(), nullptr);
    QTest::keyClicks(field(), u"hay"_qs);
    EXPECT_EQ(view.selectedText(), u"hay");
    // Sent to the field, which has the focus; the bar is hidden and not deleted, so the text is
    // still there when it opens again.
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_FALSE(view.findBar()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.hasFocus(); }, 2000));
    view.showFindBar();
    EXPECT_TRUE(view.findBar()->isVisible());
    // With the old text selected, typing replaces it and Return can still repeat it.
    EXPECT_EQ(field()->selectedText(), u"hay");
    // The bar must fit into the width of the view.
    EXPECT_LE(view.findBar()->geometry().right(), view.width());
}
