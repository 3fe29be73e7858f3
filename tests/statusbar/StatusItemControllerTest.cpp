/*
 * Checks the tray item's menu, title, badge and clicks by feeding lists of sessions and unread
 * keys to applyDisplay() and comparing the outcome as plain lines. Two fixed groups give the tree
 * order, and a clock moved by hand makes the ages exact. The controller sorts sessions into
 * waiting and unseen, and its menu actions and item clicks end in the closures a test sets. The
 * display setting is read anew at each applyDisplay(), so a change shows only after the next call.
 */
#include "model/GroupStore.h"
#include "model/Settings.h"
#include "model/SettingsDefaults.h"
#include "statusbar/StatusItemController.h"
#include "support/ManualClock.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using quenmar::Group;
using quenmar::GroupStore;
using quenmar::Session;
using quenmar::Settings;
using quenmar::SettingsDefaults;
using quenmar::StatusItemController;
using quenmar::StatusMenuEntry;
using Image = quenmar::StatusMenuEntry::Image;
using Action = quenmar::StatusMenuEntry::Action;

namespace {

// What a test compares: a menu line reduced to its visible parts.
struct Line {
    QString title;
    Image image = Image::none;
    bool enabled = true;
    // Empty for lines that stand for no session.
    QString key;
    bool operator==(const Line&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints readable lines in place of raw
// bytes when a comparison fails.
void PrintTo(const Line& line, std::ostream* out)
{
    *out << '"' << line.title.toStdString() << "\" image " << static_cast<int>(line.image)
         << (line.enabled ? "" : " disabled") << (line.key.isEmpty() ? "" : " key " + line.key.toStdString());
}

// Stands for every separator: lines() puts it in whatever the entry's other fields hold.
const Line separator{QStringLiteral("—"), Image::none, true, {}};
const Line none{QStringLiteral("Keine wartenden Sessions"), Image::none, false, {}};
const Line open{QStringLiteral("Quenmar öffnen"), Image::none, true, {}};
Line next(bool enabled) { return {QStringLiteral("Nächste wartende Session"), Image::none, enabled, {}}; }

// The members are built in the order they are declared and destroyed in reverse, and the later
// ones use the earlier ones.
class StatusItemControllerTest : public ::testing::Test {
protected:
    // Tree order is a, b, c, then d, e. The ampersand in the second name shows whether menu texts
    // are escaped.
    StatusItemControllerTest()
    {
        store.add(Group{"g1", "api", "#fab387", "/p/api", {"a", "b", "c"}, false, std::nullopt});
        store.add(Group{"g2", "R&D", "#cba6f7", "/p/rd", {"d", "e"}, false, std::nullopt});
    }

    // The age counts back from the test's clock, not from real time, so it does not drift while a
    // test runs. Without a name the title comes from the key, as in "Titel a"; a given name takes
    // its place.
    Session session(const char* key, const char* status, std::chrono::seconds age, const char* name = nullptr)
    {
        Session s;
        s.id = QString::fromLatin1(key);
        s.cwd = QStringLiteral("/p");
        s.name = QStringLiteral("Titel ") + s.id;
        if (name)
            s.customName = QString::fromUtf8(name);
        s.rawStatus = QString::fromLatin1(status);
        // The start is stored as milliseconds since the epoch, in a double.
        s.startedAt = static_cast<double>(
            std::chrono::duration_cast<std::chrono::milliseconds>((clock.now() - age).time_since_epoch()).count());
        return s;
    }

    QList<Line> lines() const
    {
        QList<Line> result;
        for (const StatusMenuEntry& entry : controller.entries()) {
            if (entry.separator)
                result.append(separator);
            else
                result.append({entry.title, entry.image, entry.enabled, entry.sessionKey});
        }
        return result;
    }

    // Comes first because the settings and the store take their paths from it.
    quenmar::test::TempHome home;
    std::unique_ptr<SettingsDefaults> settings =
        std::make_unique<SettingsDefaults>(QString::fromStdString((home.configHome() / "test.json").string()));
    // Holds a reference to the settings, so it has to be declared after them and goes away before
    // them.
    SettingsDefaults::Redirect redirect{*settings};
    GroupStore store{QString::fromStdString((home.dataFolder() / "groups.json").string())};
    quenmar::test::ManualClock clock;
    // Declared last, so it is destroyed before the store and the clock it was given.
    StatusItemController controller{store, clock};
};

TEST_F(StatusItemControllerTest, StartsWithTheEmptyMenu)
{
    EXPECT_EQ(lines(), (QList<Line>{none, separator, open}));
    EXPECT_EQ(controller.title(), QString());
    EXPECT_TRUE(controller.item().isVisible());
    // A session that is neither waiting nor unread adds no line, so the menu looks as it did at
    // the start.
    controller.applyDisplay({session("a", "idle", 5min)}, {});
    EXPECT_EQ(lines(), (QList<Line>{none, separator, open}));
    EXPECT_EQ(controller.item().toolTip(), QStringLiteral("Quenmar"));
}

TEST_F(StatusItemControllerTest, ListsWaitingThenUnseenInTreeOrder)
{
    // The list starts with e, yet a comes first in the menu because its group does. "Blocked"
    // counts as waiting despite its capital letter, while b and c are neither waiting nor unread.
    // The 90 s of a show as 2m, so the age is not simply cut to whole minutes.
    const QList<Session> sessions{session("e", "waiting", 3h, "Fix"), session("a", "Blocked", 90s),
                                  session("b", "idle", 2min), session("c", "working", 1min),
                                  session("d", "idle", 3 * 24h)};
    // No session has the key x, and it must add neither a line nor a count.
    controller.applyDisplay(sessions, {"d", "a", "x"});
    EXPECT_EQ(lines(), (QList<Line>{{QStringLiteral("api › Titel a · 2m"), Image::clock, true, "a"},
                                    {QStringLiteral("R&D › Fix · 3h"), Image::clock, true, "e"},
                                    {QStringLiteral("R&D › Titel d · 3d"), Image::checkmark, true, "d"},
                                    separator, next(true), separator, open}))
        << "a waiting session that is also unseen is listed once, among the waiting";
    // a is unread too but counts only as waiting, which leaves d as the one new session.
    EXPECT_EQ(controller.title(), QStringLiteral("  2 warten · 1 neu"));
    EXPECT_EQ(controller.badge(), 2);
    EXPECT_EQ(controller.item().toolTip(), QStringLiteral("Quenmar  2 warten · 1 neu"));

    // Drops e and a, so nobody waits any more.
    controller.applyDisplay(sessions.mid(2), {"d"});
    EXPECT_EQ(lines(), (QList<Line>{{QStringLiteral("R&D › Titel d · 3d"), Image::checkmark, true, "d"}, separator,
                                    next(false), separator, open}));
    // With something new the title still names the zero, while the badge falls to 0 and the entry
    // for the next waiting session is disabled.
    EXPECT_EQ(controller.title(), QStringLiteral("  0 warten · 1 neu"));
    EXPECT_EQ(controller.badge(), 0);
}

TEST_F(StatusItemControllerTest, SessionsInNoGroupAreLeftOut)
{
    // The loose session is both waiting and unread, so it would show up in either list and either
    // count if it were not left out.
    controller.applyDisplay({session("loose", "waiting", 1min), session("b", "idle", 1min)}, {"loose", "b"});
    EXPECT_EQ(lines(), (QList<Line>{{QStringLiteral("api › Titel b · 1m"), Image::checkmark, true, "b"}, separator,
                                    next(false), separator, open}));
    EXPECT_EQ(controller.title(), QStringLiteral("  0 warten · 1 neu"));
}

TEST_F(StatusItemControllerTest, TheDisplaySettingChoosesTheForm)
{
    const QList<Session> sessions{session("a", "waiting", 1min)};
    // An unset value, "Full" and the number 7 all give the full form. The order of the cases
    // matters: a hidden item is not refreshed, so the empty title expected for "hidden" is the one
    // the "icon" case left.
    const struct {
        QVariant stored;
        bool visible;
        QString title;
        int badge;
    } cases[] = {
        {QVariant(), true, QStringLiteral("  1 warten · 0 neu"), 1},
        {QStringLiteral("Full"), true, QStringLiteral("  1 warten · 0 neu"), 1},
        {QStringLiteral("icon"), true, QString(), 0},
        {QStringLiteral("hidden"), false, QString(), 0},
        {7, true, QStringLiteral("  1 warten · 0 neu"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        // An invalid variant stands for a missing setting, so the key is removed rather than
        // written.
        if (c.stored.isValid())
            settings->setValue(QStringLiteral("statusBar.display"), c.stored);
        else
            settings->remove(QStringLiteral("statusBar.display"));
        controller.applyDisplay(sessions, {});
        EXPECT_EQ(controller.item().isVisible(), c.visible);
        EXPECT_EQ(controller.title(), c.title);
        EXPECT_EQ(controller.badge(), c.badge);
        // value(0) yields a default line when the list is empty, so a missing entry fails the
        // check instead of reading out of range.
        EXPECT_EQ(lines().value(0).key, QStringLiteral("a")) << "the menu keeps its entries";
    }
}

TEST_F(StatusItemControllerTest, HiddenLeavesTheMenuAsItWas)
{
    controller.applyDisplay({session("a", "waiting", 1min)}, {});
    Settings::setStatusBarDisplay(Settings::StatusBarDisplay::hidden);
    // With no sessions the menu would become the empty one, but while hidden the old entries and
    // the old title stay.
    controller.applyDisplay({}, {});
    EXPECT_FALSE(controller.item().isVisible());
    EXPECT_EQ(lines().value(0).key, QStringLiteral("a"));
    EXPECT_EQ(controller.title(), QStringLiteral("  1 warten · 0 neu"));
    Settings::setStatusBarDisplay(Settings::StatusBarDisplay::full);
    // Showing the item again takes another applyDisplay(), which also catches up with the sessions
    // that have gone.
    controller.applyDisplay({}, {});
    EXPECT_TRUE(controller.item().isVisible());
    EXPECT_EQ(lines(), (QList<Line>{none, separator, open}));
}

TEST_F(StatusItemControllerTest, TheTrayMenuFollowsTheEntriesAndReachesTheClosures)
{
    controller.applyDisplay({session("e", "waiting", 1min, "A&B"), session("d", "idle", 1min)}, {"d"});
    QStringList focused;
    int nextCalls = 0;
    int openCalls = 0;
    // The closures are set after the menu was built, so the actions must look them up when
    // triggered and not keep earlier copies.
    controller.onFocus = [&](const QString& key) { focused.append(key); };
    controller.onNextWaiting = [&] { ++nextCalls; };
    controller.onOpen = [&] { ++openCalls; };

    const QList<QAction*> actions = controller.menu().actions();
    // Actions and entries match one to one, separators included, which lets the checks below go by
    // position.
    ASSERT_EQ(actions.size(), controller.entries().size());
    QStringList texts;
    for (QAction* action : actions)
        texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    // Qt reads a single "&" in an action's text as a mnemonic, so each one is doubled: "A&B"
    // becomes "A&&B".
    EXPECT_EQ(texts, (QStringList{"R&&D › A&&B · 1m", "R&&D › Titel d · 1m", "—", "Nächste wartende Session", "—",
                                  "Quenmar öffnen"}));
    EXPECT_FALSE(actions[0]->icon().isNull());
    // Separators are triggered as well, and the exact counts below show that they reach no
    // closure.
    for (QAction* action : actions)
        action->trigger();
    EXPECT_EQ(focused, (QStringList{"e", "d"}));
    EXPECT_EQ(nextCalls, 1);
    EXPECT_EQ(openCalls, 1);
    // The number must not be converted to the text "42" and passed on as a key.
    controller.select(42);
    EXPECT_EQ(focused.size(), 2) << "only a text names a session";
}

// A click on the item itself brings the first waiting session, or only the
// window when nobody waits; other clicks leave it to the menu.
TEST_F(StatusItemControllerTest, AClickOnTheItemBringsTheFirstWaitingSession)
{
    QStringList calls;
    controller.onFocus = [&](const QString& key) { calls.append(key); };
    controller.onOpen = [&] { calls.append(QStringLiteral("open")); };
    // In the first case b wins over e, though e is listed earlier and is older, because b's group
    // comes first in the tree. In the second, an unseen session alone does not draw the click,
    // which only opens the window.
    const struct {
        QList<Session> sessions;
        QSet<QString> unread;
        QString call;
    } cases[] = {
        {{session("d", "idle", 1min), session("e", "waiting", 2min), session("b", "waiting", 1min)}, {"d"}, "b"},
        {{session("d", "idle", 1min)}, {"d"}, "open"},
        {{}, {}, "open"},
    };
    for (const auto& c : cases) {
        controller.applyDisplay(c.sessions, c.unread);
        // Cleared for each case, so that only this case's clicks are counted.
        calls.clear();
        emit controller.item().activated(QSystemTrayIcon::Trigger);
        emit controller.item().activated(QSystemTrayIcon::Context);
        emit controller.item().activated(QSystemTrayIcon::MiddleClick);
        // Exactly one call for three signals: the context and middle clicks add nothing.
        EXPECT_EQ(calls, QStringList{c.call});
    }
}

TEST_F(StatusItemControllerTest, AnUnchangedRefreshKeepsTheMenuItself)
{
    const QList<Session> sessions{session("a", "waiting", 1min)};
    controller.applyDisplay(sessions, {});
    // The action's address is the mark: a rebuilt menu would hold new actions.
    QAction* first = controller.menu().actions().value(0);
    controller.applyDisplay(sessions, {});
    EXPECT_EQ(controller.menu().actions().value(0), first);
    // The same sessions with a later clock: the age goes from 1 to 1 + 2 = 3 minutes, and that
    // alone must update the text.
    clock.advance(2min);
    controller.applyDisplay(sessions, {});
    EXPECT_EQ(controller.menu().actions().value(0)->text(), QStringLiteral("api › Titel a · 3m"));
}

}  // namespace
