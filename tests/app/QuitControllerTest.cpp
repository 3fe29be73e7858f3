// The quit road inside the test process: texts, the dialog and its two
// answers, restart and the last steps.
#include "app/QuitController.h"
#include "model/Settings.h"
#include "model/SettingsDefaults.h"
#include "sessions/AttachManager.h"
#include "sessions/SessionRegistry.h"
#include "ui/ConfirmView.h"
#include "ui/Localization.h"
#include "ui/MainWindowController.h"
#include "ui/OverlayPanel.h"
#include "ui/OverlayScroll.h"
#include "ui/SheetPresenter.h"

#include "EventWait.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <tuple>

namespace fs = std::filesystem;
using namespace quenmar;
using namespace std::chrono_literals;

namespace {

// Checks the quit texts on their own, then runs a QuitController whose hooks count calls instead
// of ending the process. A request to quit or restart, or a signal, either asks through the sheet
// presenter or goes straight on to end the sessions, and then calls the terminate hook.
// willTerminate() follows with the last steps, which leave a marker or relaunch. The attach
// manager and the registry are null until startShell() makes them, and a quit before that has
// nothing to ask about.
Session session(const QString& key, const char* status, const std::optional<QString>& customName = std::nullopt)
{
    Session s;
    s.id = key;
    s.name = key;
    s.cwd = QStringLiteral("/tmp");
    s.rawStatus = QString::fromLatin1(status);
    s.customName = customName;
    return s;
}

bool waitFor(const std::function<bool()>& condition)
{
    return test::waitWithEvents(condition);
}

// The title counts the busy sessions; the message counts Claude processes,
// whose conversations go on at the next start, apart from the shells. Each
// count in the form it takes, as at launch.
TEST(QuitTexts, TitlesCountBusySessionsAndTheMessageClaudeApartFromShells)
{
    Localization::apply(Settings::Language::de);
    // A count from 1 upwards adds a second sentence with its own singular: 0 leaves the bare
    // question, 1 gives "1 Session arbeitet", 2 gives "2 Sessions arbeiten".
    EXPECT_EQ(QuitController::quitTitle(false, 0), "Quenmar beenden?");
    EXPECT_EQ(QuitController::quitTitle(true, 0), "Quenmar neu starten?");
    EXPECT_EQ(QuitController::quitTitle(false, 2), "Quenmar beenden? 2 Sessions arbeiten gerade!");
    EXPECT_EQ(QuitController::quitTitle(true, 1), "Quenmar neu starten? 1 Session arbeitet gerade!");

    // Sessions b and c have no custom name, so their lines are built from title() instead of a
    // fixed text. The idle one gets no status word after its title.
    const QString claudeLines = "· API  ARBEITET\n· " + session("b", "waiting").title() + "  WARTET AUF ANTWORT\n· " +
                                session("c", "idle").title();
    EXPECT_EQ(QuitController::quitMessage({session("a", "working", "API"), session("b", "waiting"),
                                           session("c", "idle")}),
              "3 Claude-Prozesse werden sauber beendet. Laufende Arbeit bricht dabei ab. Die Konversationen "
              "bleiben erhalten und werden beim nächsten Start fortgesetzt.\n\n" + claudeLines);
    const Session shell = session("shell-1", "idle", QStringLiteral("make"));
    EXPECT_EQ(QuitController::quitMessage({session("a", "working", "API"), shell}),
              "1 Claude-Prozess wird sauber beendet. Laufende Arbeit bricht dabei ab. Die Konversation bleibt "
              "erhalten und wird beim nächsten Start fortgesetzt. 1 Terminal ohne Claude (Shell, Pi, ssh) wird "
              "geschlossen.\n\n· API  ARBEITET\n\n· Shell · make");
    // Shells, Pi and ssh sessions come apart from Claude's, named as what they are.
    Session pi = session("pi-1", "working", QStringLiteral("Notizen"));
    Session remote = session("ssh-1", "idle", QStringLiteral("build-box"));
    remote.host = QStringLiteral("build-box");
    // The shell is passed first, yet Claude's block leads; the other three follow in the order
    // given. The working Pi session counts as a terminal, which makes 3, and still shows its
    // status.
    EXPECT_EQ(QuitController::quitMessage({shell, session("a", "waiting", "API"), pi, remote}),
              "1 Claude-Prozess wird sauber beendet. Laufende Arbeit bricht dabei ab. Die Konversation bleibt "
              "erhalten und wird beim nächsten Start fortgesetzt. 3 Terminals ohne Claude (Shell, Pi, ssh) werden "
              "geschlossen.\n\n· API  WARTET AUF ANTWORT\n\n· Shell · make\n· Pi · Notizen  ARBEITET\n· ssh · build-box");
    // Without a Claude session its sentence and its block are dropped whole. The same session
    // given twice counts as 2 and is listed twice: nothing is merged.
    EXPECT_EQ(QuitController::quitMessage({shell, shell}),
              "2 Terminals ohne Claude (Shell, Pi, ssh) werden geschlossen.\n\n· Shell · make\n· Shell · make");
}

class Quit : public ::testing::Test {
protected:
    Quit()
    {
        fs::create_directories(home.dataFolder());
        window.window()->show();
    }

    QuitController& controller()
    {
        if (!m_controller) {
            QuitController::Hooks hooks;
            // The hooks look up attach and registry when called, not when the controller is built,
            // so a controller made before startShell() would still see what that creates.
            hooks.attach = [this] { return attach.get(); };
            hooks.registry = [this] { return registry.get(); };
            hooks.sheets = [this]() -> SheetPresenter& { return sheets; };
            hooks.terminate = [this] { ++terminations; };
            hooks.stopServices = [this] { ++stops; };
            hooks.relaunch = [this] { ++relaunches; };
            hooks.saveStores = [this] { return unsaved; };
            m_controller = std::make_unique<QuitController>(hooks);
        }
        return *m_controller;
    }

    void startShell()
    {
        attach = std::make_unique<AttachManager>(
            ClaudeCLI(QStringLiteral("/bin/false"), {{QStringLiteral("SHELL"), QStringLiteral("/bin/sh")}}));
        // The file is written before the registry is given its path, and its id matches the
        // session started below, so that the entry and the terminal belong together.
        test::writeFile(home.dataFolder() / "sessions.json",
                        R"([{"id":"shell-1","cwd":"/tmp","startedAt":1.7e12,"sessionId":"","name":"shell-1"}])");
        registry = std::make_unique<SessionRegistry>(ClaudeCLI(QStringLiteral("/bin/false"), {}),
                                                     QString::fromStdString((home.dataFolder() / "sessions.json").string()));
        registry->setPids([this] { return attach->childPids(); });
        attach->startAgentSession(session(QStringLiteral("shell-1"), "idle"));
        ASSERT_TRUE(waitFor([&] { return attach->terminal(QStringLiteral("shell-1")) != nullptr; }));
    }

    ConfirmView* dialog() const
    {
        return sheets.overlay() ? qobject_cast<ConfirmView*>(sheets.overlay()->scroll()->content()) : nullptr;
    }

    bool hasMarker() const { return fs::exists(home.dataFolder() / "quit.marker"); }

    // Order matters here: settings takes its path from home, redirect needs settings, and sheets
    // hands out window. Members are destroyed in reverse, so registry, whose pid callback reads
    // attach, goes before it.
    test::TempHome home;
    SettingsDefaults settings{QString::fromStdString((home.configHome() / "quit-test.json").string())};
    SettingsDefaults::Redirect redirect{settings};
    MainWindowController window{0, nullptr};
    SheetPresenter sheets{[this] { return &window; }, [] { return nullptr; }};
    std::unique_ptr<AttachManager> attach;
    std::unique_ptr<SessionRegistry> registry;
    int terminations = 0, stops = 0, relaunches = 0;
    QStringList unsaved;

private:
    // Declared last and so destroyed first, while everything its hooks reach through the fixture
    // still exists.
    std::unique_ptr<QuitController> m_controller;
};

TEST_F(Quit, WithoutTerminalsItEndsAtOnceAndLeavesTheMarker)
{
    // startShell() was not called, so attach and registry are null. With nothing to end, the
    // terminate hook runs within this call and no wait is needed.
    controller().requestQuit();
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(dialog(), nullptr);
    controller().willTerminate();
    // The second call must not repeat the last steps: the services are stopped once, not twice.
    controller().willTerminate();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(relaunches, 0);
    EXPECT_TRUE(hasMarker());
}

TEST_F(Quit, TheDialogAsksAndCancelKeepsItAsking)
{
    startShell();
    controller().requestQuit();
    EXPECT_EQ(terminations, 0);
    ASSERT_TRUE(waitFor([&] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->question().title, "Quenmar beenden?");
    // The one session with a terminal is listed, a shell: no Claude process.
    EXPECT_TRUE(dialog()->question().info.startsWith("1 Terminals ohne Claude")) << dialog()->question().info.toStdString();
    EXPECT_EQ(dialog()->question().info.count("\n· "), 1) << dialog()->question().info.toStdString();
    EXPECT_EQ(dialog()->question().button, "Beenden");
    EXPECT_TRUE(dialog()->question().destructive);
    // Ticking "Nicht mehr fragen" and then cancelling keeps the question on.
    dialog()->dontAskBox()->click();
    // The tick reaches the settings at once, before either button is pressed, so cancelling has to
    // turn the question back on.
    EXPECT_FALSE(Settings::shouldAsk(Settings::Ask::quit));
    dialog()->cancelButton()->click();
    EXPECT_TRUE(Settings::shouldAsk(Settings::Ask::quit));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(controller().quitConfirmed());
    EXPECT_NE(attach->terminal("shell-1"), nullptr);

    controller().requestQuit();
    ASSERT_TRUE(waitFor([&] { return dialog() != nullptr; }));
    dialog()->confirmButton()->click();
    // The shell ends while the event loop runs, so termination has to be waited for; by then no
    // terminal may be left.
    ASSERT_TRUE(waitFor([&] { return terminations == 1; }));
    EXPECT_TRUE(controller().quitConfirmed());
    EXPECT_FALSE(controller().relaunchOnTerminate());
    EXPECT_TRUE(attach->terminalKeys().isEmpty());
}

TEST_F(Quit, RestartAsksWithItsOwnWordsAndWritesNoMarker)
{
    startShell();
    controller().restart();
    ASSERT_TRUE(waitFor([&] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->question().title, "Quenmar neu starten?");
    EXPECT_EQ(dialog()->question().button, "Neu starten");
    dialog()->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return terminations == 1; }));
    EXPECT_TRUE(controller().relaunchOnTerminate());
    // The confirmed restart leads to the relaunch hook and no marker, the reverse of a plain quit,
    // where relaunches stays 0 and the marker is written.
    controller().willTerminate();
    EXPECT_EQ(relaunches, 1);
    EXPECT_FALSE(hasMarker());
}

TEST_F(Quit, WithoutTheConfirmationTheSessionsEndAtOnce)
{
    Settings::setShouldAsk(Settings::Ask::quit, false);
    startShell();
    controller().requestQuit();
    ASSERT_TRUE(waitFor([&] { return terminations == 1; }));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(attach->terminalKeys().isEmpty());
}

// A desktop that logs out sends SIGTERM, a closed terminal SIGHUP: nobody
// is there to answer, so they end the sessions and quit without asking.
// SIGINT asks like the menu while a window shows, and quits when none does.
TEST_F(Quit, SignalsAskOnlyWhereSomeoneCanAnswer)
{
    const std::vector<std::tuple<int, bool, bool>> cases{
        {SIGTERM, true, false}, {SIGHUP, true, false}, {SIGINT, false, false}, {SIGINT, true, true}};
    for (const auto& [signal, windowShown, asks] : cases) {
        // sigabbrev_np leaves out the SIG prefix, so the first case is traced as "TERM with a
        // window".
        SCOPED_TRACE(sigabbrev_np(signal) + std::string(windowShown ? " with a window" : " without a window"));
        // A case that quits ends its shell, so each one starts a new shell and counts terminations
        // from 0.
        startShell();
        terminations = 0;
        // A controller per case keeps quitConfirmed() from carrying over from the case before. The
        // hooks are matched by position, so their order here must follow the struct's.
        QuitController controller(QuitController::Hooks{
            [this] { return attach.get(); }, [this] { return registry.get(); }, [this]() -> SheetPresenter& { return sheets; },
            [] {}, [] {}, [this] { ++terminations; }, [] {}});
        // The fixture's window is shown throughout; what decides between the two SIGINT cases is
        // the flag passed here.
        controller.quitOnSignal(signal, windowShown);
        if (asks) {
            ASSERT_TRUE(waitFor([&] { return dialog() != nullptr; }));
            EXPECT_EQ(terminations, 0);
            dialog()->cancelButton()->click();
            EXPECT_NE(attach->terminal("shell-1"), nullptr);
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return terminations == 1; }));
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_TRUE(attach->terminalKeys().isEmpty());
        EXPECT_TRUE(controller.quitConfirmed());
    }
}

TEST_F(Quit, TheLastStepsSayWhatCouldNotBeSaved)
{
    unsaved = QStringList{"Speichern von sessions.json fehlgeschlagen: Datenträger ist schreibgeschützt"};
    test::LogCapture log;
    controller().requestQuit();
    controller().willTerminate();
    // The log line is the hook's text with the warning of the loss appended, written once. The
    // failed save does not keep the marker from being written.
    EXPECT_EQ(log.count("Speichern von sessions.json fehlgeschlagen: Datenträger ist schreibgeschützt – diese "
                        "Änderungen gehen beim Beenden verloren"),
              1);
    EXPECT_TRUE(hasMarker());
}

}  // namespace
