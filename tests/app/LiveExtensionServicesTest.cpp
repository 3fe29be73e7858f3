// The extensions inside the application: session snapshots and events, the
// palette's commands and the new-session sheet's candidates, and real Lua
// extensions run by the real manager showing up in a main window and
// hearing of the clicks on what they show.
#include "app/AppDelegate.h"
#include "ExtensionDelegate.h"
#include "app/LiveExtensionServices.h"
#include "extensions/ExtensionManager.h"
#include "model/SettingsDefaults.h"
#include "statusbar/StatusBarView.h"
#include "ui/ExtensionPanelBase.h"
#include "ui/FooterBarBase.h"
#include "ui/MainWindowController.h"

#include "support/EventLoopWait.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>

#include <filesystem>

namespace fs = std::filesystem;
using namespace quenmar;
using namespace std::chrono_literals;

namespace {

Session session(const QString& key, const std::optional<QString>& status = QStringLiteral("idle"))
{
    Session s;
    s.id = key;
    s.cwd = "/work/" + key;
    s.name = key;
    s.sessionId = "sid-" + key;
    s.rawStatus = status;
    return s;
}

QStringList eventNames(const QList<LiveExtensionServices::SessionEvent>& events)
{
    QStringList names;
    for (const auto& [name, s] : events)
        names << name + u' ' + s.id;
    return names;
}

QMap<QString, Session> mapOf(const QList<Session>& sessions)
{
    QMap<QString, Session> map;
    for (const Session& s : sessions)
        map.insert(s.id, s);
    return map;
}

TEST(ExtensionSnapshot, HasExactlyTheSevenMembers)
{
    Session named = session("k1", "busy");
    named.customName = "";
    named.branch = "main";
    const JSONValue shot = LiveExtensionServices::snapshot(named, "Gruppe");
    ASSERT_TRUE(shot.object());
    EXPECT_EQ(shot.object()->size(), 7u);
    EXPECT_EQ(shot.objectMember("key"), JSONValue("k1"));
    EXPECT_EQ(shot.objectMember("title"), JSONValue(""));  // an empty custom name stands
    EXPECT_EQ(shot.objectMember("cwd"), JSONValue("/work/k1"));
    EXPECT_EQ(shot.objectMember("branch"), JSONValue("main"));
    EXPECT_EQ(shot.objectMember("sessionId"), JSONValue("sid-k1"));
    EXPECT_EQ(shot.objectMember("state"), JSONValue(sessionStatusText(mapStatusWord(QStringLiteral("busy")))));
    EXPECT_EQ(shot.objectMember("group"), JSONValue("Gruppe"));

    const Session plain = session("k2");
    const JSONValue bare = LiveExtensionServices::snapshot(plain, std::nullopt);
    EXPECT_EQ(bare.objectMember("title"), JSONValue(plain.defaultTitle()));
    EXPECT_TRUE(bare.objectMember("branch")->isNull());
    EXPECT_TRUE(bare.objectMember("group")->isNull());
    EXPECT_EQ(bare.objectMember("state"), JSONValue("idle"));
}

TEST(ExtensionSessionEvents, NewAndStatusInListOrderThenRemovalsByKey)
{
    const QMap<QString, Session> old = mapOf({session("b"), session("z"), session("a"), session("m", "running")});
    Session renamed = session("m", "running");
    renamed.customName = "anders";
    renamed.branch = "dev";
    const QList<Session> now{session("new2"), renamed, session("new1")};
    EXPECT_EQ(eventNames(LiveExtensionServices::sessionEventsSince(old, now)),
              QStringList({"session.new new2", "session.new new1", "session.remove a", "session.remove b",
                           "session.remove z"}));

    // Only a change of the mapped status counts.
    const QString idle = sessionStatusText(SessionStatus::idle);
    const QList<Session> changed{session("b", "waiting"), session("z", idle)};
    EXPECT_EQ(eventNames(LiveExtensionServices::sessionEventsSince(mapOf({session("b"), session("z", "idle")}), changed)),
              QStringList({"session.status b"}));
    // A removed session is reported as it was last seen.
    const auto removed = LiveExtensionServices::sessionEventsSince(mapOf({renamed}), {});
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.first().second.customName, "anders");
}

TEST(ExtensionFooterLabel, TitleElseLabelAndTextElseId)
{
    FooterItem item;
    item.id = "cpu";
    EXPECT_EQ(LiveExtensionServices::footerLabel(item), "cpu");
    item.label = "CPU";
    item.text = "";
    EXPECT_EQ(LiveExtensionServices::footerLabel(item), "CPU");
    item.text = "12 %";
    EXPECT_EQ(LiveExtensionServices::footerLabel(item), "CPU 12 %");
    item.title = "Last";
    EXPECT_EQ(LiveExtensionServices::footerLabel(item), "Last");
}

TEST(ExtensionServicesAbsent, DoNothingButRecordTheSessions)
{
    LiveExtensionServices services;
    services.syncSessions({session("a"), session("a", "running"), session("b")});
    EXPECT_EQ(services.extensionSessions().keys(), QStringList({"a", "b"}));
    EXPECT_EQ(services.extensionSessions().value("a").rawStatus, "idle");  // the first wins
    EXPECT_TRUE(services.statusCommands().isEmpty());
    EXPECT_TRUE(services.newSessionCandidates().isEmpty());
}

// ---- real extensions in a window

const char* const recorder = R"(
local function note(line)
  local f = io.open(quenmar.storageDir .. '/events', 'a')
  f:write(line .. '\n')
  f:close()
end
for _, name in ipairs({ 'ui.action', 'palette.select' }) do
  quenmar.on(name, function(d) note(name .. ' ' .. d.id) end)
end
for _, name in ipairs({ 'session.new', 'session.status', 'session.remove', 'session.focus' }) do
  quenmar.on(name, function(d)
    note(name .. ' ' .. d.session.key .. ' ' .. d.session.state .. (d.state and (' ' .. d.state) or ''))
  end)
end
)";

class ExtensionsInAWindow : public test::ExtensionDelegate {
protected:
    ExtensionsInAWindow()
    {
        fs::create_directories(home.dataFolder());
        writeExtension("rechts", std::string(recorder) + R"(
quenmar.panel({ title = 'Rechts', children = { { type = 'button', label = 'Los', action = 'go' } } })
quenmar.status({ text = 'Bereit', action = 'status-click' })
quenmar.footer({ { id = 'f', label = 'Last', text = 'eins', action = 'footer-click', bars = { 0.5 } },
                 { id = 'quiet', text = 'still' } })
quenmar.palette({ { id = 'pick', title = 'Auswahl', group = 'Gruppe' }, { id = 'two', title = 'Zwei', detail = 'd' } })
)");
        writeExtension("links", std::string(recorder) + R"(
quenmar.panel({ title = 'Links', children = { { type = 'text', text = 'links' } } }, 'left')
)");
        settings.setValue("extensions.enabled", QStringList{"rechts", "links"});
        makeDelegate();
    }

    void writeExtension(const std::string& name, const std::string& lua)
    {
        test::writeFile(catalog / name / "quenmar.json",
                        R"({"name":")" + name + R"(","version":"1","apiVersion":1})");
        test::writeFile(catalog / name / "init.lua", lua);
    }

    void start()
    {
        services->start({{"PATH", "/usr/bin:/bin"}, {"HOME", q(home.home())}});
        ASSERT_TRUE(test::waitFor([&] {
            return window->extensionPanel()->panels.size() == 1 && window->leftDockPanel()->panels.size() == 1 &&
                   window->footer()->entries.size() == 2 && AppDelegate::barOf(*window)->extensionItems.size() == 1;
        }, 30s));
    }

    QStringList events(const QString& name)
    {
        QFile file(q(home.dataFolder() / "extensions" / name.toStdString() / "events"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    bool heard(const QString& name, const QStringList& lines)
    {
        return test::waitFor([&] { return events(name) == lines; }, 30s);
    }
};

TEST_F(ExtensionsInAWindow, ContributionsReachTheWindowAndClicksComeBack)
{
    start();
    EXPECT_EQ(window->extensionPanel()->panels.first().name, "rechts");
    EXPECT_EQ(window->extensionPanel()->selectedTab, "rechts");
    EXPECT_EQ(window->leftDockPanel()->panels.first().tree.title, "Links");
    EXPECT_FALSE(window->footer()->isHidden());
    EXPECT_EQ(AppDelegate::barOf(*window)->extensionItems.first().text, "Bereit");

    // The four views' callbacks all become "ui.action".
    window->extensionPanel()->onAction("rechts", "go");
    window->leftDockPanel()->onAction("rechts", "left-click");
    AppDelegate::barOf(*window)->onExtensionAction("rechts", "status-click");
    window->footer()->onAction("rechts", "footer-click");
    EXPECT_TRUE(heard("rechts", {"ui.action go", "ui.action left-click", "ui.action status-click",
                                 "ui.action footer-click"}))
        << events("rechts").join(u',').toStdString();

    QStringList titles;
    for (const PaletteCommand& command : services->statusCommands())
        titles << command.title;
    EXPECT_EQ(titles, QStringList({"Statusleiste: rechts · Bereit", "Statusleiste: rechts · Last eins"}));
    services->statusCommands().last().action();

    const QList<NewSessionModel::Candidate> candidates = services->newSessionCandidates();
    ASSERT_EQ(candidates.size(), 2);
    EXPECT_EQ(candidates[0].path, "ext:rechts:pick");
    EXPECT_EQ(candidates[0].tag, "Gruppe");
    EXPECT_EQ(candidates[0].title, "Auswahl");
    EXPECT_EQ(candidates[1].tag, "d");
    EXPECT_FALSE(candidates[0].group);
    EXPECT_FALSE(candidates[0].isCreate);
    candidates[0].select();
    EXPECT_TRUE(heard("rechts", {"ui.action go", "ui.action left-click", "ui.action status-click",
                                 "ui.action footer-click", "ui.action footer-click", "palette.select pick"}))
        << events("rechts").join(u',').toStdString();
}

TEST_F(ExtensionsInAWindow, SessionChangesBecomeEventsAndQuittingLeavesNoHost)
{
    start();
    services->syncSessions({session("s1"), session("s2")});
    services->syncSessions({session("s2", "waiting"), session("s3")});
    services->sessionFocused(session("s3"));
    const QString waiting = sessionStatusText(SessionStatus::waiting);
    const QStringList expected{"session.new s1 idle", "session.new s2 idle",
                               "session.status s2 " + waiting + u' ' + waiting, "session.new s3 idle",
                               "session.remove s1 idle", "session.focus s3 idle"};
    EXPECT_TRUE(heard("links", expected)) << events("links").join(u',').toStdString();

    QList<int> pids;
    for (const QString& name : {QStringLiteral("rechts"), QStringLiteral("links")}) {
        const auto process = services->manager()->process(name);
        ASSERT_TRUE(process);
        pids << process->pid();
    }
    services->stopAll();
    EXPECT_TRUE(test::waitFor([&] {
        return std::ranges::all_of(pids, [](int pid) { return ::kill(pid, 0) != 0; });
    }, 30s));
}

}  // namespace
