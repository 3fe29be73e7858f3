// The group context menu, local and remote, and the move-to-group menu:
// titles, checks, enabled states and what choosing an item does.
#include "MenuFixture.h"

#include "app/GroupMenu.h"
#include "app/MenuWidgets.h"
#include "app/MoveToGroupMenu.h"
#include "model/Settings.h"
#include "ui/Colors.h"

#include "support/QtPrint.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace quenmar;
using namespace quenmar::test;

namespace {

// Menus are compared as lines of text: "[x]" marks a checked item, "| off" a disabled one and
// "---" a separator. An id without a group gives the single line "(none)".
class GroupMenuTest : public MenuFixture {
protected:
    QStringList groupLines(const QString& id) { return popupLines(delegate().groupMenu().groupContextMenu(id)); }

    // The host is what gives a group the remote menu; the rest is made like a local group.
    static Group remote(const QString& id, const QString& name, const QString& host, const QStringList& keys = {})
    {
        Group made = group(id, name, keys, QString());
        made.host = host;
        return made;
    }
};

}  // namespace

TEST_F(GroupMenuTest, LocalAndRemoteGroupsOfferTheirOwnItems)
{
    withWindow();
    // "gone" and "r1" are listed in their groups but have no session. "L" can still show "a1",
    // while "R" has nothing to show, just like the empty "E".
    feed({group("L", "Lokal", {"a1", "gone"}), remote("R", "Fern", "build.example", {"r1"}), group("E", "Leer", {})},
         {session("a1")});
    EXPECT_EQ(groupLines("L"), QStringList({"Neue Session in dieser Gruppe", "Neues Terminal in dieser Gruppe",
                                            "Alle Sessions zeigen", "---", "Bearbeiten …", "Favorit", "---",
                                            "Pfad kopieren", "Im Dateimanager zeigen", "Im Editor öffnen | off", "---",
                                            "Gruppe schließen …"}));
    // None of its sessions is known to the window: nothing to show.
    EXPECT_EQ(groupLines("R"), QStringList({"Remote-Session wählen …", "Alle Sessions zeigen | off", "---",
                                            "Bearbeiten …", "Favorit", "---", "Gruppe schließen …"}));
    EXPECT_EQ(groupLines("E").at(2), "Alle Sessions zeigen | off");
    EXPECT_EQ(groupLines("unknown"), QStringList({"(none)"}));

    Settings::setEditorCommand(QStringLiteral(" \n\t"));
    // Separators count as lines, so index 9 is the editor item: three items, a separator, two
    // items, a separator, two items, then this one.
    EXPECT_EQ(groupLines("L").at(9), "Im Editor öffnen | off") << "white space is no command";
    Settings::setEditorCommand(QStringLiteral("code"));
    EXPECT_EQ(groupLines("L").at(9), "Im Editor öffnen");

    delegate().groupMenu().toggleFavorite(QStringLiteral("L"));
    EXPECT_TRUE(delegate().store().groupWithId("L")->favorite);
    // groupLines builds the menu anew, so the check mark comes from the store and not from an
    // earlier menu.
    EXPECT_EQ(groupLines("L").at(5), "[x] Favorit");
}

TEST_F(GroupMenuTest, ItemsActOnTheirGroupAndNothingOnceItIsGone)
{
    withWindow();
    feed({group("L", "Lokal", {"a1", "a2", "gone"}, "/srv/projekt"), group("M", "Mehr", {"m1"})},
         {session("a1"), session("a2"), session("m1")});
    GroupMenu& menu = delegate().groupMenu();
    QStringList calls;
    // The three hooks are replaced by recorders, so no file manager, sheet or question opens and
    // the calls can be compared in order.
    menu.showFolder = [&](const QString& folder) { calls << "show " + folder; };
    menu.showEditGroup = [&](const QString& id) { calls << "edit " + id; };
    menu.confirmCloseGroup = [&](const QString& id, bool force) { calls << (force ? "force " : "close ") + id; };

    menu.showAll(QStringLiteral("L"));
    // The group lists "a1", "a2" and "gone"; only the keys with a known session are selected.
    EXPECT_EQ(workspace().selected, QStringList({"a1", "a2"}));
    menu.copyPath(QStringLiteral("L"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/srv/projekt");
    menu.showInFileManager(QStringLiteral("L"));
    menu.edit(QStringLiteral("L"));
    menu.close(QStringLiteral("M"));
    EXPECT_EQ(calls, QStringList({"show /srv/projekt", "edit L", "close M"}));

    // A menu made before its group went away.
    const std::optional<QList<MenuItem>> items = menu.groupContextMenuItems(QStringLiteral("M"));
    // The items are kept while "M" still exists, so their actions outlive the group they were made
    // for.
    ASSERT_TRUE(items);
    delegate().store().removeGroup(QStringLiteral("M"));
    for (const MenuItem& item : *items) {
        // Entries without an action, such as separators, would throw if an empty function were
        // called.
        if (item.run)
            item.run();
    }
    // Still the three calls from above: neither editing nor closing "M" got through, and showing
    // all did not select "m1".
    EXPECT_EQ(calls.size(), 3);
    EXPECT_EQ(workspace().selected, QStringList({"a1", "a2"}));
}

TEST(MoveToGroupTitles, EqualNamesGetTheFolderOrTheHost)
{
    const QString home = QStringLiteral("/home/anna");
    Group below;
    below.name = "web", below.cwd = "/home/anna/src/web";
    Group elsewhere;
    elsewhere.name = "web", elsewhere.cwd = "/srv/web";
    Group remote;
    remote.name = "web", remote.host = "build.example";
    // "/home/anna2/api" begins with the text of the home folder "/home/anna". A plain prefix test
    // would shorten it to "~2/api".
    Group neighbour;
    neighbour.name = "api", neighbour.cwd = "/home/anna2/api";
    // The copy gives "api" a second bearer, without which the title would stay bare and its folder
    // would not be shown.
    Group neighbourTwin = neighbour;
    const QList<Group> groups{below, elsewhere, remote, neighbour, neighbourTwin};
    const struct {
        Group group;
        const char* title;
    } rows[] = {
        {below, "web · ~/src/web"},
        {elsewhere, "web · /srv/web"},
        {remote, "web · ssh build.example"},
        // Only a whole home folder is written as "~".
        {neighbour, "api · /home/anna2/api"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(MoveToGroupMenu::targetTitle(row.group, groups, home), row.title);
    EXPECT_EQ(MoveToGroupMenu::targetTitle(below, {below, neighbour}, home), "web") << "a unique name stays bare";
}

// The expected light values are 0.6 of each channel, rounded: 0x35 is 53, which gives 31.8 and so
// 32, or 0x20. A text that is no colour falls back to "#6c7086", and that grey is darkened in the
// same way.
TEST(MoveToGroupDots, LightThemesDarkenTheGroupColour)
{
    const struct {
        const char* color;
        bool dark;
        const char* dot;
    } rows[] = {
        {"#3584e4", true, "#3584e4"},
        {"#3584e4", false, "#204f89"},
        {"kein Hex", true, "#6c7086"},
        {"kein Hex", false, "#414350"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(hexString(MoveToGroupMenu::dotColor(QString::fromUtf8(row.color), row.dark)), row.dot) << row.color;
}

TEST_F(GroupMenuTest, MoveMenusCheckTheOwnGroupAndMoveOnChoice)
{
    withWindow();
    // "A" and "C" share the name "Alpha", so both titles carry their folder while "Beta" stays
    // bare.
    feed({group("A", "Alpha", {"a1", "a2"}), group("B", "Beta", {"b1"}), group("C", "Alpha", {}, "/srv/alpha")},
         {session("a1"), session("a2"), session("b1")});
    auto lines = [&](const std::optional<QStringList>& keys) {
        std::unique_ptr<QMenu> menu(
            MenuWidgets::makeMenu(QString(), {MoveToGroupMenu::menuItem(delegate(), keys, QStringLiteral("Nach"))}));
        // Drops the first line, the title of the submenu itself; its items follow, indented by two
        // spaces.
        return menuLines(*menu).mid(1);
    };
    // The group that already holds the session is checked and cannot be chosen.
    EXPECT_EQ(lines(QStringList{"a1"}), QStringList({"  [x] Alpha · /tmp | off", "  Beta", "  Alpha · /srv/alpha"}));
    // "a1" and "b1" lie in different groups, so no group is checked and each can be chosen.
    EXPECT_EQ(lines(QStringList({"a1", "b1"})), QStringList({"  Alpha · /tmp", "  Beta", "  Alpha · /srv/alpha"}));
    // Without fixed sessions: the focused one, or none.
    workspace().select({}, false, true);
    EXPECT_EQ(lines(std::nullopt), QStringList({"  Keine Session fokussiert | off"}));
    workspace().select({"b1"}, false, true);
    EXPECT_EQ(lines(std::nullopt).at(1), "  [x] Beta | off");

    int refreshed = 0;
    workspace().onChange = [&] { ++refreshed; };
    MoveToGroupMenu move(delegate(), QStringList{"a1"});
    // Index 1 is "Beta", in the order of the groups fed above; the moved key goes behind the one
    // already there.
    move.moveTargetItems({"a1"}).at(1).trigger();
    EXPECT_EQ(delegate().store().groupWithId("B")->sessionIds, QStringList({"b1", "a1"}));
    EXPECT_GT(refreshed, 0);
    // A group gone meanwhile: nothing changes, nothing refreshes.
    refreshed = 0;
    const QList<Group> before = delegate().store().groups();
    move.moveToGroup({{"a2"}, QStringLiteral("vanished")});
    // Comparing all groups also shows that "a2" was not taken out of "A" before the missing target
    // was noticed.
    EXPECT_EQ(delegate().store().groups(), before);
    EXPECT_EQ(refreshed, 0);
}
