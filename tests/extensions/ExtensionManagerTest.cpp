// The owner of all extensions against the real `quenmar ext-host` with Lua
// extensions in a temporary folder; the test's clock drives the restart
// delays, so nothing waits for them.
#include "extensions/ExtensionManager.h"
#include "model/SettingsDefaults.h"
#include "support/BackgroundProcess.h"
#include "support/EventLoopWait.h"
#include "support/Fixtures.h"
#include "support/ManualClock.h"
#include "support/QtPrint.h"
#include "support/SessionBus.h"
#include "support/TempHome.h"

#include <QPromise>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

#include <filesystem>

using namespace quenmar;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using Running = ExtensionState::Running;
using Starting = ExtensionState::Starting;
using Off = ExtensionState::Off;

// Surrounds one ExtensionManager with a folder of extensions, a settings store, a manual clock and
// a recorder for commands. Extensions and settings written before the first call of manager() are
// in place when it starts. m_manager is declared last and therefore destroyed first, while the
// clock, the store and the lists that its callback uses still exist.
class ExtensionManagerTest : public ::testing::Test {
protected:
    // The result points into the fixture through the clock and the captured this, so a manager
    // built from it must not outlive the test. An empty executable selects the built quenmar
    // binary; StalledChild passes its own script.
    ExtensionManager::Setup setup(const QString& executable = {})
    {
        ExtensionManager::Setup s;
        s.environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", QString::fromStdString(m_home.home().string())}};
        s.catalogDir = QString::fromStdString(catalog.string());
        s.executable =
            executable.isEmpty() ? QString::fromStdString((quenmar::test::binaryFolder() / "quenmar").string()) : executable;
        s.dataFolder = QString::fromStdString(m_home.dataFolder().string());
        s.settings = ExtensionSettings(QStringLiteral("default"));
        s.clock = &clock;
        // Plays the application's side of a command. It records the arguments and answers at once
        // with status 0, so list gives "ok:list". With holdControl set it leaves an open promise
        // in held instead.
        s.control = [this](const QStringList& argv) {
            controlCalls.append(argv);
            if (holdControl) {
                // QPromise can only be moved, while QList needs elements it can copy, hence the
                // shared pointer.
                held.append(std::make_shared<QPromise<ExtensionManager::ControlReply>>());
                held.last()->start();
                return held.last()->future();
            }
            return QtFuture::makeReadyFuture(ExtensionManager::ControlReply{0, "ok:" + argv.join(' '), ""});
        };
        return s;
    }

    // Builds and starts the manager on first use. A test that needs another setup has to fill
    // m_manager before anything calls this, as StalledChild does.
    ExtensionManager& manager()
    {
        if (!m_manager) {
            m_manager = std::make_unique<ExtensionManager>(setup());
            m_manager->start();
        }
        return *m_manager;
    }

    // The settings text is pasted into the manifest as raw JSON, so it must be a complete array.
    // An empty Lua text writes no init.lua, which leaves the extension with a problem.
    void writeExtension(const std::string& name, const std::string& lua, const std::string& settings = "[]")
    {
        quenmar::test::writeFile(catalog / name / "quenmar.json",
                                 R"({"name":")" + name + R"(","version":"1","apiVersion":1,"settings":)" + settings + "}");
        if (!lua.empty())
            quenmar::test::writeFile(catalog / name / "init.lua", lua);
    }

    // Changes only the stored list and does not go through setEnabled. Called before the first
    // manager(), it makes the extensions enabled from the start.
    void enable(const QStringList& names) { store.setValue("extensions.enabled", names); }

    // The condition calls manager(), so the first wait may also be what starts it. Waiting does
    // not move the manual clock; a state that depends on a restart delay needs advance first.
    bool reaches(const QString& name, const auto& matches, std::chrono::milliseconds limit = 30s)
    {
        return quenmar::test::waitFor([&] { return matches(manager().state(name)); }, limit);
    }
    bool runs(const QString& name) { return reaches(name, [](const ExtensionState& s) { return s.is<Running>(); }); }

    QStringList log(const QString& name)
    {
        const auto it = manager().logs().find(name);
        return it == manager().logs().end() ? QStringList{} : it->second;
    }
    // Compares whole lines, so a prefix such as "[warn] " belongs to the expected text.
    bool logged(const QString& name, const QString& line, std::chrono::milliseconds limit = 30s)
    {
        return quenmar::test::waitFor([&] { return log(name).contains(line); }, limit);
    }

    // Moves a file's date well past anything the test did before.
    static void touch(const fs::path& file)
    {
        fs::last_write_time(file, fs::last_write_time(file) + 10s);
    }

    // Moving the clock fires nothing by itself; the manager acts on it only in runDueTimers. A
    // process has timers of its own, which this does not run.
    void advance(std::chrono::milliseconds by)
    {
        clock.advance(by);
        manager().runDueTimers();
    }

    // Members are initialized in the order of declaration. The catalog and the store take their
    // paths from m_home, and the redirect takes the store, so this order has to stay.
    quenmar::test::TempHome m_home;
    fs::path catalog = m_home.root() / "extensions";
    SettingsDefaults store{QString::fromStdString((m_home.configHome() / "settings.json").string())};
    SettingsDefaults::Redirect redirect{store};
    quenmar::test::ManualClock clock;
    QList<QStringList> controlCalls;
    // While set, commands are answered only when the test finishes their promise.
    bool holdControl = false;
    QList<std::shared_ptr<QPromise<ExtensionManager::ControlReply>>> held;
    std::unique_ptr<ExtensionManager> m_manager;
};

TEST_F(ExtensionManagerTest, TheSwitchStartsAndStopsAnExtension)
{
    writeExtension("clock", "quenmar.log('api ' .. tostring(quenmar.api))\nquenmar.log('hidden', 'warn')\n");
    EXPECT_TRUE(manager().state("clock").is<Off>());
    manager().setEnabled("clock", true);
    // Switching on twice must not add the name twice: the stored list still holds one entry.
    manager().setEnabled("clock", true);
    EXPECT_EQ(store.value("extensions.enabled").toStringList(), QStringList{"clock"});
    ASSERT_TRUE(runs("clock"));
    EXPECT_TRUE(logged("clock", "api 1"));
    EXPECT_TRUE(logged("clock", "[warn] hidden"));
    EXPECT_EQ(log("clock").first(), "Startet");
    EXPECT_TRUE(fs::is_directory(m_home.dataFolder() / "extensions/clock"));

    // Taken while the process is known to exist, because the manager drops the process after
    // switching off and the pid is needed to see it end.
    const int pid = manager().process("clock")->pid();
    manager().setEnabled("clock", false);
    // The state changes within the call, while the process ends later. That is why the two checks
    // on the process wait and this one does not.
    EXPECT_TRUE(manager().state("clock").is<Off>());
    EXPECT_TRUE(store.value("extensions.enabled").toStringList().isEmpty());
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return quenmar::test::hasEnded(pid); }, 20s));
    EXPECT_TRUE(quenmar::test::waitFor([&] { return !manager().process("clock"); }, 20s));
}

TEST_F(ExtensionManagerTest, AProblemFixedOnDiskStartsThroughTheWatcher)
{
    writeExtension("clock", "");
    manager().setEnabled("clock", true);
    // Without init.lua the extension stays off, but the wish to run it remains in the settings.
    // The repair further down can therefore start it without another switch.
    EXPECT_TRUE(manager().found().first().problem);
    EXPECT_TRUE(manager().state("clock").is<Off>());
    EXPECT_EQ(store.value("extensions.enabled").toStringList(), QStringList{"clock"});

    quenmar::test::writeFile(catalog / "clock/init.lua", "quenmar.log('up')\n");
    EXPECT_TRUE(runs("clock"));
    EXPECT_TRUE(logged("clock", "up"));
}

TEST_F(ExtensionManagerTest, ChangedLuaFilesOrManifestReloadButOtherFilesDoNot)
{
    writeExtension("clock", "quenmar.log('up')\n");
    quenmar::test::writeFile(catalog / "clock/notes.txt", "x");
    quenmar::test::writeFile(catalog / "clock/lib/format.lua", "return {}\n");
    enable({"clock"});
    ASSERT_TRUE(runs("clock"));
    // The first scan of an extension found running is no change.
    manager().rescan();
    auto first = manager().process("clock");

    touch(catalog / "clock/notes.txt");
    manager().rescan();
    // The same process object means there was no restart; the state alone could not tell a
    // finished reload from none.
    EXPECT_EQ(manager().process("clock"), first);
    EXPECT_TRUE(manager().state("clock").is<Running>());

    for (const char* file : {"clock/lib/format.lua", "clock/quenmar.json"}) {
        touch(catalog / file);
        manager().rescan();
        // Checked straight after rescan, before the event loop runs, so the change of state has to
        // happen inside that call.
        EXPECT_TRUE(manager().state("clock").is<ExtensionState::Reloading>()) << file;
        ASSERT_TRUE(quenmar::test::waitFor(
            [&] { return manager().process("clock") != first && manager().state("clock").is<Running>(); }, 30s))
            << file;
        // The next round compares with this process. If the original were kept, the second wait
        // would accept the process that the first reload started.
        first = manager().process("clock");
    }
    // One line for each touched Lua file or manifest, and none for notes.txt or the first scan.
    EXPECT_EQ(log("clock").count("Lädt neu"), 2);
}

TEST_F(ExtensionManagerTest, EnableThenReloadBeforeTheSettingsAreReadStartsOneProcess)
{
    // Appends one character for each start, so the length of the file counts the processes that
    // ran the code.
    writeExtension("clock", "local f = io.open(quenmar.storageDir .. '/starts', 'a')\nf:write('x')\nf:close()\n");
    manager();
    manager().setEnabled("clock", true);
    // Sent without a turn of the event loop in between, so it arrives while the start is still
    // being prepared.
    manager().handle("clock", {SupervisorEvent::Reload{}});
    ASSERT_TRUE(runs("clock"));
    // The condition cannot become true, so this just runs the event loop for a second and gives a
    // surplus process time to leave its mark.
    quenmar::test::waitFor([] { return false; }, 1s);
    EXPECT_EQ(quenmar::test::readFile(m_home.dataFolder() / "extensions/clock/starts"), "x");
}

TEST_F(ExtensionManagerTest, TheHelloCarriesTheKeyringSecret)
{
    quenmar::test::SessionBus bus(m_home.root());
    bus.startKeyring();
    writeExtension("clock", "quenmar.log('token ' .. tostring(quenmar.config.token))\n",
                   R"([{"key":"token","type":"secret","label":"Token"}])");
    // The path is made of the "default" given to ExtensionSettings in setup, the extension and the
    // key. Waiting for the write matters, since the manager first starts in the check below and
    // has to find the secret there.
    KeychainStore().write(ExtensionSettings::keychainService, "default/clock/token", "geheim").waitForFinished();
    enable({"clock"});
    EXPECT_TRUE(logged("clock", "token geheim"));
}

TEST_F(ExtensionManagerTest, AnOversizedPanelCountsAsACrashAndRestartsAfterASecond)
{
    // The first run finds no marker and sends 2001 nodes. It writes the marker before it sends the
    // panel, so the run after the restart sends 2000, which is exactly the limit.
    writeExtension("big", R"(
local marker = quenmar.storageDir .. '/tried'
local children = {}
local count = io.open(marker) and 2000 or 2001
for i = 1, count do children[i] = { type = 'text', text = 'n' } end
io.open(marker, 'w'):close()
quenmar.panel({ title = 'Groß', children = children })
)");
    enable({"big"});
    const QString refused = "Fehler: Panel zu groß (2001 Knoten, höchstens 2000)";
    ASSERT_TRUE(reaches("big", [&](const ExtensionState& s) { return s.label() == refused; }));
    EXPECT_TRUE(log("big").contains(refused));
    EXPECT_TRUE(manager().dockPanels(Dock::right).isEmpty());

    // Tries both sides of the delay: after 999 ms nothing may start, and one more millisecond
    // makes the restart due.
    advance(999ms);
    EXPECT_FALSE(manager().state("big").is<Starting>());
    advance(1ms);
    EXPECT_TRUE(manager().state("big").is<Starting>());
    ASSERT_TRUE(quenmar::test::waitFor([&] { return manager().dockPanels(Dock::right).size() == 1; }, 30s));
    // Counts the children without the panel around them, so all 2000 are accepted.
    EXPECT_EQ(manager().dockPanels(Dock::right).first().tree.nodes.size(), 2000);
}

TEST_F(ExtensionManagerTest, ContributionsReachTheirListsWithTheirWarnings)
{
    // Two of the three children have no type and are skipped. The last one is valid, so the panel
    // still appears.
    const auto panel = [](const std::string& dock) {
        return "quenmar.panel({ title = 'P', children = { {}, { text = 'no type' }, { type = 'text', text = 't' } } }, " +
               dock + ")\n";
    };
    // 'top', 'bottom' and a missing dock all end up on the right; only 'left' in c gives a panel
    // on the left.
    writeExtension("a", panel("'top'"));
    writeExtension("b", panel("'bottom'"));
    writeExtension("c", panel("'left'"));
    writeExtension("d", panel("nil") + R"(
quenmar.status({ color = 'ok' })
quenmar.footer({ { id = 'x' }, { id = 'cpu', text = '12 %', color = 'red' }, { id = 'cpu', text = 'again' } })
quenmar.palette({ { id = 'go', title = 'Los' }, { id = 'bad' } })
)");
    writeExtension("e", "quenmar.status({ text = 'grün', color = 'ok', action = 'open' })\n");
    enable({"a", "b", "c", "d", "e"});
    // Five hosts start independently, so the lists are compared only after every expected
    // contribution has arrived.
    ASSERT_TRUE(quenmar::test::waitFor([&] {
        return manager().dockPanels(Dock::right).size() == 3 && manager().dockPanels(Dock::left).size() == 1 &&
               manager().footerItems().size() == 1 && manager().paletteItems().size() == 1 &&
               manager().statusItems().size() == 1;
    }, 30s));
    QStringList right;
    for (const PanelEntry& entry : manager().dockPanels(Dock::right))
        right << entry.name;
    // The expected order is by name, although the hosts may answer in any order.
    EXPECT_EQ(right, (QStringList{"a", "b", "d"}));
    EXPECT_EQ(manager().dockPanels(Dock::left).first().name, "c");
    EXPECT_EQ(manager().statusItems().first(), (ExtensionStatusItem{"e", "grün", ThemeColor::ok, "open"}));
    // An unknown colour costs only the colour: the cpu entry stays, and the later entry with the
    // same id is the one dropped.
    EXPECT_EQ(manager().footerItems().first().item.text, "12 %");
    EXPECT_EQ(manager().paletteItems().first().second.id, "go");

    ASSERT_TRUE(logged("d", "Statusleiste: id „cpu“ doppelt, übersprungen"));
    const QStringList d = log("d");
    // Two children lack a type, but the warning is logged once.
    EXPECT_EQ(d.count("Knoten ohne Typ übersprungen"), 1);
    EXPECT_TRUE(d.contains("Knoten „status“ ohne Feld „text“ übersprungen"));
    const QStringList footerWarnings{"Statusleiste: Eintrag „x“ ohne Inhalt übersprungen",
                                     "Statusleiste: id „cpu“ doppelt, übersprungen",
                                     "Unbekannte Farbe ignoriert (erlaubt: accent, muted, ok, warn, err)"};
    // The three footer warnings must follow each other directly. The colour warning comes last,
    // although its entry stands before the duplicate. A missing first line gives -1, which must
    // not reach mid.
    const qsizetype at = d.indexOf(footerWarnings.first());
    ASSERT_GE(at, 0);
    EXPECT_EQ(d.mid(at, 3), footerWarnings);

    // A reload takes every contribution away.
    manager().handle("e", {SupervisorEvent::Reload{}});
    EXPECT_TRUE(manager().statusItems().isEmpty());
}

TEST_F(ExtensionManagerTest, StopAllEndsEveryHostAndEveryRestart)
{
    writeExtension("crash", "error('kaputt')\n");
    writeExtension("clock", "quenmar.log('up')\n");
    enable({"crash", "clock"});
    ASSERT_TRUE(runs("clock"));
    ASSERT_TRUE(reaches("crash", [](const ExtensionState& s) { return s.is<ExtensionState::Failed>(); }));
    const int pid = manager().process("clock")->pid();

    manager().stopAll();
    // Far beyond the first restart delay of one second, so a restart still planned for crash would
    // become due here.
    advance(60s);
    EXPECT_TRUE(manager().state("crash").is<Off>());
    EXPECT_TRUE(manager().state("clock").is<Off>());
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return quenmar::test::hasEnded(pid); }, 20s));
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)) && !quenmar::test::hasEnded(pid));
    // Nothing watches the folder any more.
    writeExtension("late", "quenmar.log('up')\n");
    enable({"late"});
    quenmar::test::waitFor([] { return false; }, 1s);
    EXPECT_TRUE(manager().state("late").is<Off>());
}

TEST_F(ExtensionManagerTest, TheLogKeepsTheLastTwoHundredLinesOfFiveHundredCharacters)
{
    // One line more than the log keeps, so "1" drops out and "2" becomes the first.
    for (int i = 1; i <= 201; ++i)
        manager().appendLog("clock", QString::number(i));
    ASSERT_EQ(log("clock").size(), 200);
    EXPECT_EQ(log("clock").first(), "2");
    manager().appendLog("clock", QString(600, u'x'));
    EXPECT_EQ(log("clock").last(), QString(500, u'x'));
}

// A child that answers only what the test makes it, and writes every line it
// receives to a file: the acceptance rules seen from the child.
class StalledChild : public ExtensionManagerTest {
protected:
    // Replaces the host with a script that records its input and sends nothing back. The extension
    // therefore stays in Starting until a test passes Ready to handleMessage. m_manager is filled
    // here before the first manager() call, which would otherwise start the real binary. A failed
    // assertion in SetUp keeps the test body from running.
    void SetUp() override
    {
        const fs::path script = m_home.root() / "child.sh";
        // With read -r and printf, backslashes in the JSON arrive unchanged, so tests can look for
        // an escaped \n in a message.
        quenmar::test::writeFile(script, "#!/bin/sh\nwhile read -r line; do printf '%s\\n' \"$line\" >> " +
                                             received.string() + "; done\n");
        ::chmod(script.c_str(), 0755);
        writeExtension("x", "-- not run\n");
        enable({"x"});
        m_manager = std::make_unique<ExtensionManager>(setup(QString::fromStdString(script.string())));
        m_manager->start();
        ASSERT_TRUE(quenmar::test::waitFor([&] { return manager().process("x") != nullptr; }, 30s));
    }

    // Searches everything received so far, so a line from an earlier step can match as well. A
    // test that wants only new lines removes the file first. The file does not exist until the
    // first line arrives.
    bool receivedLine(const std::string& part)
    {
        return quenmar::test::waitFor([&] {
            return fs::exists(received) && quenmar::test::readFile(received).find(part) != std::string::npos;
        }, 30s);
    }

    fs::path received = m_home.root() / "received";
};

TEST_F(StalledChild, AReadyFromAReplacedProcessIsIgnored)
{
    // Kept so that a message can later be delivered in the name of the process that was replaced.
    const auto first = manager().process("x");
    manager().handle("x", {SupervisorEvent::Reload{}});
    // The child ignores the shutdown; the escalation ends it on the test's clock.
    clock.advance(3s);
    // Runs the timers of this process alone; the manager's own timers are not touched.
    first->runDueTimers();
    ASSERT_TRUE(quenmar::test::waitFor(
        [&] { return manager().process("x") && manager().process("x") != first; }, 30s));
    manager().handleMessage({ExtensionMessage::Ready{}}, first, "x");
    // The same Ready under the same name has no effect here and leads to Running two lines on. The
    // process passed along decides, not the name.
    EXPECT_TRUE(manager().state("x").is<Starting>());
    manager().handleMessage({ExtensionMessage::Ready{}}, manager().process("x"), "x");
    EXPECT_TRUE(manager().state("x").is<Running>());
}

TEST_F(StalledChild, RequestsWhileReloadingGetRefusals)
{
    const auto child = manager().process("x");
    manager().handleMessage({ExtensionMessage::Ready{}}, child, "x");
    manager().handleMessage({ExtensionMessage::Run{1, {"list"}}}, child, "x");
    // Both waits come before the reload, so the first command is finished and cannot be refused
    // together with the later ones.
    EXPECT_TRUE(receivedLine(R"("id":1)"));
    EXPECT_TRUE(receivedLine("ok:list"));

    manager().handle("x", {SupervisorEvent::Reload{}});
    manager().handleMessage({ExtensionMessage::Run{2, {"list"}}}, child, "x");
    manager().handleMessage({ExtensionMessage::Secret{3, "get", "k", std::nullopt}}, child, "x");
    // A refused command explains itself in stderr, while a refused secret gives only status 1 with
    // empty texts. The fragments rely on the keys being written in alphabetical order.
    EXPECT_TRUE(receivedLine(R"("id":2,"status":1,"stderr":"quenmar: extension is stopping\n","stdout":"")"));
    EXPECT_TRUE(receivedLine(R"("id":3,"status":1,"stderr":"","stdout":"")"));
    // Only the command from before the reload was passed on; the refused one did not reach
    // control.
    EXPECT_EQ(controlCalls.size(), 1);
}

// An extension calling `run` in a loop: one command at a time, eight more
// wait, the rest are refused at once; commands still waiting when the
// extension stops are refused instead of run.
TEST_F(StalledChild, RunsWaitInABoundedQueueOfTheirOwn)
{
    holdControl = true;
    const auto child = manager().process("x");
    manager().handleMessage({ExtensionMessage::Ready{}}, child, "x");
    const int waiting = static_cast<int>(ExtensionManager::waitingRunLimit);
    // With a limit of 8 this sends ids 1 to 11: 1 runs, 2 to 9 wait, and 10 and 11 are refused.
    for (int id = 1; id <= waiting + 3; ++id)
        manager().handleMessage({ExtensionMessage::Run{id, {"ls", QString::number(id)}}}, child, "x");
    ASSERT_TRUE(quenmar::test::waitFor([&] { return controlCalls.size() == 1; }, 10s));
    for (int id : {waiting + 2, waiting + 3})
        EXPECT_TRUE(receivedLine(R"("id":)" + std::to_string(id) +
                                 R"(,"status":1,"stderr":"quenmar: zu viele Befehle dieser Extension in der )"
                                 R"(Warteschlange (höchstens 8)\n")"));

    // Each answer releases exactly one waiting command, in the order of arrival: finishing 1
    // starts 2. held.last() is the promise of the command now running, since each start appends
    // one. After three rounds command 4 is running and 5 to 9 wait.
    for (int answered = 1; answered <= 3; ++answered) {
        held.last()->addResult(ExtensionManager::ControlReply{0, "ok", ""});
        held.last()->finish();
        ASSERT_TRUE(quenmar::test::waitFor([&] { return controlCalls.size() == answered + 1; }, 10s)) << answered;
        EXPECT_EQ(controlCalls.last(), (QStringList{"ls", QString::number(answered + 1)}));
    }
    EXPECT_TRUE(receivedLine(R"("id":3,"status":0)"));

    manager().handle("x", {SupervisorEvent::Reload{}});
    // Command 4 ends after the reload has begun. Its end must not start command 5, so the count
    // stays at 4, and 9, the last one waiting, gets a refusal.
    held.last()->addResult(ExtensionManager::ControlReply{0, "ok", ""});
    held.last()->finish();
    EXPECT_TRUE(receivedLine(R"("id":)" + std::to_string(waiting + 1) + R"(,"status":1,"stderr":"quenmar: extension is stopping\n")"));
    EXPECT_EQ(controlCalls.size(), 4);
}

// Commands answered at once, as the application answers most, start from the
// event loop all the same: a burst never runs inside the message that brings
// it, and beyond the one running and the eight waiting it is refused.
TEST_F(StalledChild, ABurstOfQuicklyAnsweredRunsKeepsToTheQueue)
{
    const auto child = manager().process("x");
    manager().handleMessage({ExtensionMessage::Ready{}}, child, "x");
    const int burst = 20;
    for (int id = 1; id <= burst; ++id)
        manager().handleMessage({ExtensionMessage::Run{id, {"ls", QString::number(id)}}}, child, "x");
    // No event loop has run since the burst was sent. If commands started at once, each would be
    // answered before the next arrived and the queue would not fill.
    EXPECT_TRUE(controlCalls.isEmpty()) << "run inside the message";
    // One running and eight waiting make 9, so ids 1 to 9 get status 0 and 10 to 20 are refused.
    const int accepted = 1 + static_cast<int>(ExtensionManager::waitingRunLimit);
    EXPECT_TRUE(receivedLine(R"("id":)" + std::to_string(accepted) + R"(,"status":0)"));
    EXPECT_TRUE(receivedLine(R"("id":)" + std::to_string(burst) + R"(,"status":1,"stderr":"quenmar: zu viele Befehle)"));
    EXPECT_EQ(controlCalls.size(), accepted);
}

TEST_F(StalledChild, EventsGoOnlyToAcceptingExtensions)
{
    manager().emitEvent("app.ready", JSONValue(JSONValue::Object{}));
    // No Ready was handled in this test, so the extension is still in Starting and already
    // receives events.
    manager().emitEvent("session.focus", JSONValue("s1"));
    EXPECT_TRUE(receivedLine(R"("name":"session.focus")"));
    manager().setLocale("en");
    // The call with "en" before it makes this a real change, whatever locale the manager began
    // with.
    manager().setLocale("de");
    EXPECT_TRUE(receivedLine(R"("locale":"de")"));

    // A crash: failed, and nothing more reaches the extension.
    ::kill(manager().process("x")->pid(), SIGKILL);
    ASSERT_TRUE(reaches("x", [](const ExtensionState& s) { return s.is<ExtensionState::Failed>(); }));
    // Both are sent while no process runs. The checks at the end make sure that neither is kept
    // for the next start.
    manager().emitEvent("session.new", JSONValue("s2"));
    manager().sendUIAction("x", "open");
    // A restart gets the remembered ready and focus right after its hello.
    fs::remove(received);
    advance(1s);
    // The focus is the last of the remembered events, so once it is there the lines before it can
    // be read and compared.
    ASSERT_TRUE(receivedLine(R"("name":"session.focus")"));
    const std::string lines = quenmar::test::readFile(received);
    EXPECT_EQ(lines.find("session.new"), std::string::npos);
    EXPECT_EQ(lines.find("ui.action"), std::string::npos);
    // A missing hello gives npos, the largest value, so this comparison fails then as well.
    EXPECT_LT(lines.find("hello"), lines.find("app.ready"));
}

}  // namespace
