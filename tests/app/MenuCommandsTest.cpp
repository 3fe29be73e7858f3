// The menu commands that decide something themselves: the two selection
// commands with their one-step undo, select-all in a text field, closing the
// focused session, font steps and layout items.
#include "MenuFixture.h"

#include "app/MenuCommands.h"
#include "model/Settings.h"
#include "sidebar/SidebarView.h"
#include "terminal/TerminalView.h"

#include "support/QtPrint.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>

#include <gtest/gtest.h>

using namespace quenmar;
using namespace quenmar::test;

namespace {

// Drives the menu commands against a real window and checks what they leave behind: the selection,
// the focus, the font size, the layout mode or the keys asked about. The fixture opens the window
// before it feeds the groups, because the workspace is reached through the delegate's current
// window. The selection table builds its own command object for each row, while the other command
// tests use the delegate's, so their calls share its state. The last test leaves the menus and
// sends keys through the sidebar tree to running shells.
class MenuCommandsTest : public MenuFixture {
protected:
    // Group A holds a1…a4, group B b1 and b2; "loose" is in no group.
    void feedGroups()
    {
        withWindow();
        QList<Session> sessions;
        for (const char* key : {"a1", "a2", "a3", "a4", "b1", "b2", "loose"})
            sessions << session(QString::fromLatin1(key));
        feed({group("A", "A", {"a1", "a2", "a3", "a4"}), group("B", "B", {"b1", "b2"})}, sessions);
    }

    // A set, so the checks don't depend on the order in which the workspace holds the selected
    // keys.
    QSet<QString> selection() { return QSet<QString>(workspace().selected.cbegin(), workspace().selected.cend()); }
};

}  // namespace

TEST_F(MenuCommandsTest, SelectionCommandsUndoTheirOwnLastStep)
{
    feedGroups();
    const QSet<QString> groupA{"a1", "a2", "a3", "a4"}, groupB{"b1", "b2"};
    // "loose" is left out on purpose: selecting every session is expected to give the six grouped
    // keys, not all seven that were fed.
    const QSet<QString> all = groupA + groupB;
    // A step: "A" whole groups, "E" every session, anything else a click
    // selecting that key alone.
    const struct Case {
        const char* name;
        QStringList start;
        const char* focus;
        QList<std::pair<QString, QSet<QString>>> steps;
        // A null here leaves the focus unchecked for that row.
        const char* focusAtEnd;
    } cases[] = {
        {"a second press restores the selection and its focus", {"a1", "a2", "a3"}, "a2",
         {{"A", groupA}, {"A", {"a1", "a2", "a3"}}}, "a2"},
        {"a click in between makes the next press fresh", {"a1"}, "a1",
         {{"A", groupA}, {"b1", {"b1"}}, {"A", groupB}}, "b1"},
        {"the other command in between does not undo", {"a1"}, "a1",
         {{"A", groupA}, {"E", all}, {"E", groupA}}, nullptr},
        {"an empty selection stays and remembers nothing", {}, nullptr, {{"A", {}}}, nullptr},
        {"sessions of no group give nothing to select", {"loose"}, "loose", {{"A", {"loose"}}}, "loose"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        workspace().select(row.start, false, true);
        // Comes after the selection, so the row's own focus is the one that holds: in the first
        // row a2, out of a1 to a3.
        if (row.focus)
            workspace().focus(QString::fromLatin1(row.focus), true);
        // New for each row, so a step remembered in the row before can't be undone in this one.
        MenuCommands commands(delegate());
        // In the third row "A" widens a1 to a1…a4 and "E" to all six; the second "E" goes back to
        // a1…a4 and not to a1, since one step is remembered.
        for (const auto& [step, selected] : row.steps) {
            if (step == "A")
                commands.menuSelectAll();
            else if (step == "E")
                commands.menuSelectEverything();
            else
                workspace().select({step}, false, true);
            EXPECT_EQ(selection(), selected) << step.toStdString();
        }
        if (row.focusAtEnd)
            EXPECT_EQ(workspace().focused, QString::fromLatin1(row.focusAtEnd));
        // The rows with one step are those whose command changes nothing, so no undo may be left.
        // A new row with a single step that does change the selection would fail here.
        if (row.steps.size() == 1)
            EXPECT_FALSE(commands.selectAllUndo().has_value());
    }
}

TEST_F(MenuCommandsTest, SelectAllInATextFieldSelectsItsTextOnly)
{
    feedGroups();
    workspace().select({"a1"}, false, true);
    auto* field = new QLineEdit(QStringLiteral("ein Name"), delegate().mainWindow()->centralWidget());
    field->show();
    field->setFocus();
    // Focus arrives through the event loop, and the command decides by the widget that has it.
    ASSERT_TRUE(waitWithEvents([&] { return QApplication::focusWidget() == field; }));
    ASSERT_EQ(QApplication::focusWidget(), field);
    delegate().menuCommands().menuSelectAll();
    EXPECT_EQ(field->selectedText(), "ein Name");
    // Had the command reached the workspace, the selection would now be a1…a4.
    EXPECT_EQ(selection(), QSet<QString>({"a1"}));
    EXPECT_FALSE(delegate().menuCommands().selectAllUndo().has_value());
}

TEST_F(MenuCommandsTest, CloseSessionOnlyWhenTheCurrentWindowHasTheKeyboard)
{
    feedGroups();
    QStringList asked;
    // Stands in for the question to the user and records the key, so each command that gets
    // through adds one entry.
    delegate().sessionMenu().confirmCloseSession = [&](const QString& key, bool force) {
        EXPECT_FALSE(force);
        asked << key;
    };
    MenuCommands& commands = delegate().menuCommands();
    workspace().select({}, false, true);
    commands.menuCloseSession();
    EXPECT_TRUE(asked.isEmpty()) << "nothing focused";

    workspace().select({"b2"}, false, true);
    commands.menuCloseSession();
    EXPECT_EQ(asked, QStringList({"b2"}));

    delegate().sheets().showMessage(QStringLiteral("Titel"), QStringLiteral("Text"));
    commands.menuCloseSession();
    // The list is never cleared, so a single "b2" proves that this call added nothing.
    EXPECT_EQ(asked, QStringList({"b2"})) << "a sheet has the keyboard";
    // The sheet has to go first, or it could be the reason why the next call is refused.
    delegate().sheets().dismiss();

    QWidget other;
    ASSERT_TRUE(activate(other));
    commands.menuCloseSession();
    EXPECT_EQ(asked, QStringList({"b2"})) << "another window is active";
}

TEST_F(MenuCommandsTest, FontStepsStayWithinSixAndSeventyTwo)
{
    withWindow();
    MenuCommands& commands = delegate().menuCommands();
    const struct {
        double start;
        void (MenuCommands::*command)();
        double size;
    } steps[] = {
        {12, &MenuCommands::menuFontBigger, 13},  {12, &MenuCommands::menuFontSmaller, 11},
        {72, &MenuCommands::menuFontBigger, 72},  {6, &MenuCommands::menuFontSmaller, 6},
        {6.5, &MenuCommands::menuFontSmaller, 6}, {40.5, &MenuCommands::menuFontReset, 12},
        {71.5, &MenuCommands::menuFontBigger, 72},
    };
    // A step is one point, then held to the range: 71.5 + 1 = 72.5 becomes 72, and 6.5 - 1 = 5.5
    // becomes 6.
    for (const auto& step : steps) {
        Settings::setTerminalFontSize(step.start);
        (commands.*step.command)();
        EXPECT_EQ(Settings::terminalFontSize(), step.size) << step.start;
    }
}

TEST_F(MenuCommandsTest, LayoutItemsSwitchOnlyToKnownModes)
{
    withWindow();
    MenuCommands& commands = delegate().menuCommands();
    commands.menuLayout(QStringLiteral("spiral"));
    EXPECT_EQ(workspace().mode, LayoutMode::spiral);
    // A wrong capital, an empty name and a known-looking name with a digit added: each must leave
    // the mode as it was.
    for (const char* unknown : {"Spiral", "", "grid2"}) {
        commands.menuLayout(QString::fromLatin1(unknown));
        EXPECT_EQ(workspace().mode, LayoutMode::spiral) << unknown;
    }
    // The menu's own items carry the raw values.
    QMenu& view = *barMenu(*delegate().mainWindow()->menuBar(), 3);
    // Both indexes are positions, the fourth menu and its fifth entry, separators counted; an item
    // inserted before it moves them.
    view.actions().at(4)->trigger();
    EXPECT_EQ(workspace().mode, LayoutMode::scroll);
}

// The tree hands a key on to the focused tile's terminal, which echoes it.
TEST_F(MenuCommandsTest, TheTreePassesAKeyToTheFocusedTerminal)
{
    // Both are selected so that both have a terminal; the check that shell-1 stays untouched needs
    // one.
    startShells({"shell-1", "shell-2"}, {"shell-1", "shell-2"});
    workspace().focus(QStringLiteral("shell-2"), false);
    SidebarView& tree = *AppDelegate::sidebarOf(*delegate().current());
    tree.setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    tree.onPassKey(&key);
    TerminalView* terminal = delegate().attachManager()->terminal(QStringLiteral("shell-2"));
    // The letter shows up once the shell's terminal has echoed it, so the buffer is polled.
    EXPECT_TRUE(waitWithEvents([&] { return terminal->bufferText().contains(u'q'); }));
    EXPECT_FALSE(delegate().attachManager()->terminal(QStringLiteral("shell-1"))->bufferText().contains(u'q'));

    // With no tile focused nothing is delivered.
    workspace().select({}, false, true);
    // A different letter, because the buffer already holds the "q" from before.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    tree.onPassKey(&other);
    QCoreApplication::processEvents();
    EXPECT_FALSE(terminal->bufferText().contains(u'z'));
}
