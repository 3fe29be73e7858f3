#pragma once

#include "app/AccountServices.h"
#include "app/AutoDetacher.h"
#include "app/BackgroundAdoption.h"
#include "app/EditorOpener.h"
#include "app/Notices.h"
#include "app/ExtensionServices.h"
#include "app/HistoryServices.h"
#include "app/LocalModelServices.h"
#include "app/NewSessionServices.h"
#include "app/QuitController.h"
#include "app/StatsServices.h"
#include "app/WindowList.h"
#include "control/ControlDispatcher.h"
#include "control/ControlServer.h"
#include "model/GroupStore.h"
#include "sessions/AttachManager.h"
#include "sessions/AttentionTracker.h"
#include "sessions/ClaudeCLI.h"
#include "sessions/SessionRegistry.h"
#include "sidebar/SidebarView.h"
#include "statusbar/StatusBarView.h"
#include "statusbar/StatusCounts.h"
#include "statusbar/StatusItemController.h"
#include "statusbar/UpdateChecker.h"
#include "ui/MainWindowController.h"
#include "ui/SheetPresenter.h"
#include "workspace/WorkspaceView.h"

#include <QFuture>
#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace quenmar {

class ApplicationBus;
class SignalPipe;

// Owns every long-lived service and window of the desktop application for
// the whole run: launch and restore, the windows and their wiring, the one
// central refresh, the quit road and one instance per profile.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // The services of later parts of the application; each defaults to a
    // stand-in that does nothing.
    struct Services {
        std::unique_ptr<AccountServices> accounts = std::make_unique<AccountServices>();
        std::unique_ptr<HistoryServices> history = std::make_unique<HistoryServices>();
        std::unique_ptr<LocalModelServices> localModels = std::make_unique<LocalModelServices>();
        std::unique_ptr<NewSessionServices> newSession = std::make_unique<NewSessionServices>();
        std::unique_ptr<ExtensionServices> extensions = std::make_unique<ExtensionServices>();
        std::unique_ptr<StatsServices> stats = std::make_unique<StatsServices>();
    };

    explicit AppDelegate(QObject* parent = nullptr);
    AppDelegate(Services services, QObject* parent);
    ~AppDelegate() override;

    // Called once the event loop is about to run.
    void applicationDidFinishLaunching();
    void finishLaunching() { applicationDidFinishLaunching(); }

    // Everything modal over the window goes through here; made on first use.
    SheetPresenter& sheets();
    GroupStore& store() { return m_store; }
    AttentionTracker& attention() { return m_attention; }
    QuitController& quit() { return *m_quit; }
    Services& services() { return m_services; }

    // Windows.
    QMainWindow* mainWindow() const { return current() ? current()->window() : nullptr; }
    MainWindowController* windowController() const { return current(); }
    MainWindowController* current() const { return m_windows.current(); }
    QList<MainWindowController*> windows() const { return m_windows.windows(); }
    static WorkspaceView* workspaceOf(const MainWindowController& controller);
    static SidebarView* sidebarOf(const MainWindowController& controller);
    static StatusBarView* barOf(const MainWindowController& controller);
    void restoreWindows();
    MainWindowController& openWindow(int index);
    void menuNewWindow();
    void closeWindowController(MainWindowController& controller);
    // False when the window is only hidden (the last main window).
    bool windowShouldClose(QMainWindow* window);
    void windowDidBecomeKey(QMainWindow* window);
    void wireWindow(MainWindowController& controller);
    // Whether the key was unseen.
    bool markSeen(const QString& key);
    void applyTreeSelection(WorkspaceView& workspace, const QStringList& keys, SidebarView::SelectMode mode);
    // A dragged session onto another: reordered in its group, or its whole
    // group moved to the other's place.
    void moveSession(const QString& key, const QString& target);
    void refreshWindows();
    // Shows the current window even when hidden, raises and activates it.
    void showCurrentWindow();
    void revealSession(const QString& key);
    void focusTile(const QString& key);
    void onNextWaiting();
    // The bar's column choices: 0 and below mean automatic for the grid,
    // the scroll layout shows at least one column.
    static void setGridColumns(WorkspaceView& workspace, int columns);
    static void setScrollColumns(WorkspaceView& workspace, int columns);

    // The central refresh.
    void refreshState();
    void pushWindowState(MainWindowController& controller, qsizetype waitingCount);
    QStringList waitingKeys() const;
    StatusCounts statusCounts(const QHash<QString, Session>& sessions) const;
    // The one place where theme, language and scale change.
    void applyAppearance();

    // Start-up after the windows.
    void startServices();
    // The rest of the start once the agent and its environment are known.
    void startServicesWith(const ClaudeCLI& cli);
    QFuture<void> checkClaudeExecutable();
    void applySessionList(const QList<Session>& sessions);
    void updateBackgroundState();
    void recheckAfterActivation();
    QFuture<void> finishStartup();
    bool isReady() const { return m_ready; }
    const std::optional<QString>& versionWarning() const { return m_versionWarning; }

    // Listens on quenmar.sock in the data folder; a failure is logged and
    // the application runs on without remote control.
    void startControlServer();
    ControlServer* controlServer() const { return m_controlServer.get(); }
    ControlDispatcher& controlDispatcher() { return m_controlDispatcher; }
    SessionRegistry* sessionRegistry() const { return m_registry.get(); }
    AttachManager* attachManager() const { return m_attach.get(); }
    const std::optional<ClaudeCLI>& cli() const { return m_cli; }

    // Links ~/.local/bin/quenmar to this executable and says how it went.
    void menuInstallCLI();
    void menuRestart() { m_quit->restart(); }

    // Due once per new version on a profile launched before; false when not.
    bool checkWhatsNew();
    // Shows the what's-new notice (replaceable for tests).
    std::function<void(const QString& version)> onWhatsNew;

    // The tray item, made at launch after the what's-new check.
    void startTray();
    StatusItemController* tray() const { return m_tray.get(); }
    // The update check: its answer goes to the current window's bar; the
    // loop starts once launching has finished.
    void startUpdateChecks();
    UpdateChecker& updates() { return m_updates; }
    // After the settings were applied: appearance, then a fresh update check
    // (the switch may just have been turned on).
    void settingsClosed();

    Notices& notices();
    EditorOpener& editor();
    AutoDetacher* autoDetacher() const { return m_autoDetacher.get(); }
    BackgroundAdoption* adoption() const { return m_adoption.get(); }
    // The idle sessions of the current window that may be detached.
    QStringList detachableSessionKeys() const;
    void startAutoDetach();
    // Called by the quit road.
    void stopServices();

    // Asks a local model for short session titles; made on first use, none
    // while the local-model service has no titler.
    SessionTitler* sessionTitler();

    // Whether the application counts as in front (injectable for tests).
    std::function<bool()> isApplicationActive;

    // Creates the application object and the delegate and runs the event loop.
    static int runDesktop(int argc, char** argv);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Ends a start that found the profile running elsewhere, bringing that
    // instance forward.
    void handOverToRunningInstance(int runningPid);
    void installSignalSources();
    void wireAttention();
    void ownBusName();
    std::unique_ptr<MainWindowController> buildWindow(int index, MainWindowController* placeBeside);
    void wireWorkspace(MainWindowController& controller, WorkspaceView& workspace);
    void wireBar(WorkspaceView& workspace, StatusBarView& bar);
    void wireSidebar(MainWindowController& controller, WorkspaceView& workspace, SidebarView& sidebar);
    bool anyWindowVisible() const;
    AccountServices::Hooks accountHooks();

    Services m_services;
    WindowList m_windows;
    GroupStore m_store;
    std::optional<ClaudeCLI> m_cli;
    AttentionTracker m_attention;
    std::unique_ptr<SheetPresenter> m_sheets;
    ControlDispatcher m_controlDispatcher;
    std::unique_ptr<ControlServer> m_controlServer;
    std::unique_ptr<AttachManager> m_attach;
    std::unique_ptr<SessionRegistry> m_registry;
    std::unique_ptr<QuitController> m_quit;
    std::unique_ptr<SignalPipe> m_signals;
    std::unique_ptr<ApplicationBus> m_bus;
    std::unique_ptr<StatusItemController> m_tray;
    std::unique_ptr<Notices> m_notices;
    std::unique_ptr<EditorOpener> m_editor;
    std::unique_ptr<AutoDetacher> m_autoDetacher;
    std::unique_ptr<BackgroundAdoption> m_adoption;
    UpdateChecker m_updates;
    std::optional<QString> m_versionWarning;
    Settings::Language m_paletteLanguage;
    bool m_ready = false;
    std::shared_ptr<SessionTitler> m_sessionTitler;
    bool m_sessionTitlerMade = false;
};

}  // namespace quenmar
