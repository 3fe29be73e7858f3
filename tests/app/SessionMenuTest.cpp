// The session context menu and the main menu's "Session" items: which items
// show, which are enabled, and what they do.
#include "MenuFixture.h"

#include "app/MenuWidgets.h"
#include "app/SessionMenu.h"

#include "support/QtPrint.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace quenmar;
using namespace quenmar::test;

namespace {

// Drives the delegate's SessionMenu and checks what it shows as text lines and what it does as
// recorded calls. A test first feeds groups and sessions or starts shells, then sets selection and
// focus, because the items and their enabled states depend on both. An action given a key works on
// that session, one given nullopt on the focused one. Stopping, closing and showing a folder go
// through callbacks that a test can replace with recorders. The last test uses running shells,
// since resuming and stopping need the attach manager.
class SessionMenuTest : public MenuFixture {
protected:
    // One line per entry: submenu entries are indented under a title ending in ">", a tick shows
    // as "[x]", a disabled entry ends in "| off". A key without a menu gives the single line
    // "(none)".
    QStringList contextLines(const QString& key) { return popupLines(delegate().sessionMenu().sessionContextMenu(key)); }

    // Four sessions belong to Alpha or Beta. The fifth, "loose", is in neither and gets an empty
    // folder, while the others keep the default, which the copy test below sees as /tmp.
    void feedGroups()
    {
        withWindow();
        feed({group("A", "Alpha", {"a1", "a2", "a3"}), group("B", "Beta", {"b1"})},
             {session("a1"), session("a2"), session("a3"), session("b1"), session("loose", QString())});
    }
};

// The group's submenu is the same for a2 and a3, as both are in Alpha and nothing in it depends on
// the selection. The leading spaces are the submenu indent.
const QStringList groupAlphaItems{
    "  Neue Session in dieser Gruppe", "  Neues Terminal in dieser Gruppe", "  Alle Sessions zeigen", "  ---",
    "  Bearbeiten …", "  Favorit", "  ---", "  Pfad kopieren", "  Im Dateimanager zeigen",
    "  Im Editor öffnen | off", "  ---", "  Gruppe schließen …"};

}  // namespace

TEST_F(SessionMenuTest, ContextMenuItemsFollowTheSelectionAndTheGroup)
{
    feedGroups();
    // Three sessions from both groups are selected, so a2 is inside the selection while a3 and
    // loose are outside it. The number in "Auswahl verschieben nach (3)" is this count.
    workspace().select({"a1", "a2", "b1"}, false, true);
    // Before the attach manager exists nothing can be resumed or stopped.
    const QStringList head{"Fortsetzen | off", "Stoppen | off", "Entfernen …", "---", "Nur diese zeigen"};
    // Moving a2 alone ticks and disables Alpha, the group it is already in. Moving the selection
    // leaves both groups enabled, since a1 and a2 come from Alpha but b1 from Beta.
    EXPECT_EQ(contextLines("a2"), head + QStringList({"Aus Ansicht nehmen", "Neue Session hier", "Verschieben nach >",
                                                     "  [x] Alpha | off", "  Beta",
                                                     "Auswahl verschieben nach (3) >", "  Alpha", "  Beta", "---",
                                                     "Pfad kopieren", "Im Dateimanager zeigen", "---",
                                                     "Gruppe „Alpha“ >"}) + groupAlphaItems);
    // Not among the selected: no selection item, and not in view.
    EXPECT_EQ(contextLines("a3"), head + QStringList({"Aus Ansicht nehmen | off", "Neue Session hier",
                                                     "Verschieben nach >", "  [x] Alpha | off", "  Beta", "---",
                                                     "Pfad kopieren", "Im Dateimanager zeigen", "---",
                                                     "Gruppe „Alpha“ >"}) + groupAlphaItems);
    // In no group: no group item and no separator before it.
    EXPECT_EQ(contextLines("loose"), head + QStringList({"Aus Ansicht nehmen | off", "Neue Session hier",
                                                        "Verschieben nach >", "  Alpha", "  Beta", "---",
                                                        "Pfad kopieren", "Im Dateimanager zeigen"}));
    // A key that belongs to no session gives no menu at all, not one with everything disabled.
    EXPECT_EQ(contextLines("unknown"), QStringList({"(none)"}));
}

TEST_F(SessionMenuTest, NoWindowMeansNoMenuAndNoTarget)
{
    EXPECT_EQ(delegate().sessionMenu().sessionContextMenu(QStringLiteral("a1")), nullptr);
    // With nullopt the items ask for the focused session, and without a window there is none.
    for (const MenuItem& item : delegate().sessionMenu().sessionMenuItems(std::nullopt, true)) {
        // Entries with an empty action have nothing to trigger, so their enabled state is not
        // looked at.
        if (!item.action.isEmpty())
            EXPECT_FALSE(item.isEnabled()) << item.title.toStdString();
    }
}

TEST_F(SessionMenuTest, ActionsReachTheirSessionOrTheFocusedOne)
{
    feedGroups();
    SessionMenu& menu = delegate().sessionMenu();
    // All callbacks append to one list, so a single comparison checks the targets, the order and
    // that nothing else was called.
    QStringList calls;
    menu.confirmStopSession = [&](const QString& key) { calls << "stop " + key; };
    // The flag is written into the text so that "close a1" below also proves that a plain close
    // does not force.
    menu.confirmCloseSession = [&](const QString& key, bool force) { calls << (force ? "force " : "close ") + key; };
    menu.showFolder = [&](const QString& folder) { calls << "show " + folder; };

    workspace().select({"a1", "b1"}, false, true);
    // The focus is on b1 and not on the first selected session, so "stop b1" shows that nullopt
    // means the focus and not the start of the selection.
    workspace().focus(QStringLiteral("b1"), true);
    menu.stop(std::nullopt);
    menu.close(QStringLiteral("a1"));
    menu.showInFileManager(std::nullopt);
    // An unknown key must not reach the callback; the expected list has no entry for it.
    menu.close(QStringLiteral("unknown"));
    EXPECT_EQ(calls, QStringList({"stop b1", "close a1", "show /tmp"}));

    // a2 is neither selected nor focused here, so the path can only come from the key passed in.
    menu.copyPath(QStringLiteral("a2"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/tmp");
    // An empty folder leaves the clipboard as it was, the item stays enabled.
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    EXPECT_TRUE(menu.hasTarget(QStringLiteral("loose")));
    menu.copyPath(QStringLiteral("loose"));
    menu.showInFileManager(QStringLiteral("loose"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "vorher");
    // Still the three calls from above: showing the empty folder of loose did not reach
    // showFolder.
    EXPECT_EQ(calls.size(), 3);

    menu.removeFromView(QStringLiteral("a1"));
    EXPECT_EQ(workspace().selected, QStringList({"b1"}));
    // a3 was not in view before. Isolating replaces the whole selection with it and moves the
    // focus along.
    menu.isolate(QStringLiteral("a3"));
    EXPECT_EQ(workspace().selected, QStringList({"a3"}));
    EXPECT_EQ(workspace().focused, "a3");
}

// Real terminals: a running session can be stopped, a stopped one resumed.
TEST_F(SessionMenuTest, RunningAndStoppedSessionsEnableTheirOwnItem)
{
    // Both shells become sessions, but only shell-1 is running and in view, as the table below
    // expects.
    startShells({"shell-1", "shell-2"}, {"shell-1"});
    SessionMenu& menu = delegate().sessionMenu();
    // Resume and stop exclude each other in both rows, and only the session in view can be taken
    // out of it.
    const struct {
        const char* key;
        bool resume, stop, removeFromView;
    } rows[] = {{"shell-1", false, true, true}, {"shell-2", true, false, false}};
    for (const auto& row : rows) {
        const QString key = QString::fromLatin1(row.key);
        EXPECT_EQ(menu.canResume(key), row.resume) << row.key;
        EXPECT_EQ(menu.canStop(key), row.stop) << row.key;
        EXPECT_EQ(menu.canRemoveFromView(key), row.removeFromView) << row.key;
    }
    // The main menu's items follow the focus.
    EXPECT_TRUE(menu.canStop(std::nullopt));
    menu.resume(QStringLiteral("shell-2"));
    // The terminal may appear only after some turns of the event loop, so the test waits for it
    // and gives up here if it never comes.
    ASSERT_TRUE(waitWithEvents([&] { return delegate().attachManager()->terminal("shell-2") != nullptr; }));
    // The resumed session takes the place of shell-1 as the only tile.
    EXPECT_EQ(workspace().selected, QStringList({"shell-2"}));
    EXPECT_FALSE(menu.canResume(QStringLiteral("shell-2")));
}
