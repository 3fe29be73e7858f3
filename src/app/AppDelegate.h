#pragma once

#include "app/AccountServices.h"
#include "app/AppKeyFilter.h"
#include "app/AutoDetacher.h"
#include "app/DelegateControlHost.h"
#include "app/BackgroundAdoption.h"
#include "app/EditorOpener.h"
#include "app/GroupMenu.h"
#include "app/MainMenu.h"
#include "app/MenuCommands.h"
#include "app/SessionMenu.h"
#include "app/Notices.h"
#include "app/ExtensionServices.h"
#include "app/HistoryResume.h"
#include "app/HistoryServices.h"
#include "app/LocalModelServices.h"
#include "app/NewSessionServices.h"
#include "app/PaletteCommands.h"
#include "app/QuitController.h"
#include "app/SaveRetry.h"
#include "app/SessionActions.h"
#include "app/StatsServices.h"
#include "app/WindowList.h"
#include "control/ControlDispatcher.h"
#include "control/ControlServer.h"
#include "model/GroupStore.h"
#include "palette/PaletteWindow.h"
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
    // Stores, on the way out, the window in front and where each running
    // terminal is shown, for the next start.
    void rememberWindows() const;
    void showSettingsNotices();
    void showWallpaperNotices();
    // `activate` false shows the window behind the active one, without the
    // keyboard.
    MainWindowController& openWindow(int index, bool activate = true);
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
    // Brings a session of the current window forward: the window to the
    // front, the session's tile (made when it had none) focused, its tree
    // row in view. A session the window does not hold does nothing.
    void revealSession(const QString& key);
    void focusTile(const QString& key);
    static void scrollTreeTo(const MainWindowController& controller, const QString& key);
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
    // The tree's renderer after "sidebar.style".
    static void applySidebarStyle(SidebarView& sidebar);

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
    ControlDispatcher& controlDispatcher() { return *m_controlDispatcher; }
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
    // The settings overlay's apply and close handlers.
    void settingsApplied() { m_menuCommands->settingsApplied(); }
    void settingsClosed() { m_menuCommands->settingsClosed(); }

    // The menus: the main menu's model, its commands, and the session and
    // group menus.
    MainMenu& mainMenu() { return *m_mainMenu; }
    MenuCommands& menuCommands() { return *m_menuCommands; }
    SessionMenu& sessionMenu() { return *m_sessionMenu; }
    GroupMenu& groupMenu() { return *m_groupMenu; }

    Notices& notices();
    EditorOpener& editor();
    AutoDetacher* autoDetacher() const { return m_autoDetacher.get(); }
    BackgroundAdoption* adoption() const { return m_adoption.get(); }
    // The idle sessions of the current window that may be detached.
    QStringList detachableSessionKeys() const;
    void startAutoDetach();
    // Called by the quit road.
    void stopServices();
    // Writes every store once more; what still could not be written, in words.
    QStringList saveStores();
    // The reason a store could not write its file, while one cannot.
    std::optional<QString> saveErrorText() const;
    SaveRetry& saveRetry() { return *m_saveRetry; }

    // Keys, clicks and the wheel, decided in one place.
    AppKeyFilter& keys();
    // The one palette, made on first use and anew when theme, scale or
    // language change; `existingPalette` makes none.
    PaletteWindow& palette();
    PaletteWindow* existingPalette() const { return m_palette; }
    // The palette and its command list.
    PaletteCommands& paletteCommands();
    void showPalette(const QString& query) { paletteCommands().showPalette(query); }
    // The palette's past conversations and their resumption.
    HistoryResume& historyResume() { return *m_historyResume; }
    void newEmptyGroup() { paletteCommands().newEmptyGroup(); }
    // Asks a local model for short session titles; made on first use, none
    // while the local-model service has no titler.
    SessionTitler* sessionTitler();

    // Whether the application counts as in front (injectable for tests).
    std::function<bool()> isApplicationActive;

    // Starting, stopping and closing sessions and groups; the rename and
    // group sheets.
    SessionActions& sessionActions() { return *m_sessionActions; }
    QString startSession(const std::optional<Group>& group, const QString& cwd, bool select,
                         const std::optional<QString>& initialPrompt = std::nullopt,
                         const std::optional<QString>& key = std::nullopt,
                         const std::optional<LocalModelRef>& piModel = std::nullopt,
                         const std::optional<QString>& conversationId = std::nullopt)
    {
        return m_sessionActions->startSession(group, cwd, select, initialPrompt, key, piModel, conversationId);
    }
    Result<QString> startRemoteSession(const QString& host, const std::optional<QString>& tmuxSession, bool select)
    {
        return m_sessionActions->startRemoteSession(host, tmuxSession, select);
    }
    void confirmCloseSession(const QString& key, bool force) { m_sessionActions->confirmCloseSession(key, force); }
    void confirmCloseGroup(const QString& groupId, bool force) { m_sessionActions->confirmCloseGroup(groupId, force); }
    void showNewSession(const std::optional<QString>& groupId) { m_sessionActions->showNewSession(groupId); }

    // Creates the application object and the delegate and runs the event loop.
    static int runDesktop(int argc, char** argv);
    // What the application object carries before the delegate is made: the
    // style, the names and the version. The screenshot driver shares it.
    static void configureApplication();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Closes the palette with restore and drops it; the next use makes one.
    void replacePalette();
    // Ends a start that found the profile running elsewhere, bringing that
    // instance forward.
    void handOverToRunningInstance(int runningPid);
    void installSignalSources();
    void wireAttention();
    void wireSessionActions();
    void ownBusName();
    std::unique_ptr<MainWindowController> buildWindow(int index, MainWindowController* placeBeside);
    void wireWorkspace(MainWindowController& controller, WorkspaceView& workspace);
    void wireBar(WorkspaceView& workspace, StatusBarView& bar);
    void wireSidebar(MainWindowController& controller, WorkspaceView& workspace, SidebarView& sidebar);
    bool anyWindowVisible() const;
    void placeRestoredTerminals();
    AccountServices::Hooks accountHooks();

    Services m_services;
    WindowList m_windows;
    // The window each terminal was shown in at the last quit, until that
    // terminal runs again.
    QHash<QString, int> m_terminalWindows;
    GroupStore m_store;
    std::optional<ClaudeCLI> m_cli;
    AttentionTracker m_attention;
    std::unique_ptr<SheetPresenter> m_sheets;
    DelegateControlHost m_controlHost{*this};
    std::unique_ptr<ControlDispatcher> m_controlDispatcher;
    std::unique_ptr<ControlServer> m_controlServer;
    std::unique_ptr<AttachManager> m_attach;
    std::unique_ptr<SessionRegistry> m_registry;
    std::unique_ptr<QuitController> m_quit;
    std::unique_ptr<SaveRetry> m_saveRetry;
    std::unique_ptr<SignalPipe> m_signals;
    std::unique_ptr<ApplicationBus> m_bus;
    std::unique_ptr<StatusItemController> m_tray;
    std::unique_ptr<Notices> m_notices;
    std::unique_ptr<EditorOpener> m_editor;
    std::unique_ptr<AutoDetacher> m_autoDetacher;
    std::unique_ptr<BackgroundAdoption> m_adoption;
    std::unique_ptr<AppKeyFilter> m_keys;
    std::unique_ptr<PaletteCommands> m_paletteCommands;
    // A child of the content it shows over, so it goes with that window.
    QPointer<PaletteWindow> m_palette;
    std::unique_ptr<SessionActions> m_sessionActions;
    std::unique_ptr<HistoryResume> m_historyResume;
    UpdateChecker m_updates;
    std::optional<QString> m_versionWarning;
    Settings::Language m_paletteLanguage;
    bool m_ready = false;
    // While every window takes a new session list: the state is refreshed
    // once afterwards.
    bool m_holdStateRefresh = false;
    std::unique_ptr<MenuCommands> m_menuCommands;
    std::unique_ptr<SessionMenu> m_sessionMenu;
    std::unique_ptr<GroupMenu> m_groupMenu;
    std::unique_ptr<MainMenu> m_mainMenu;
    std::shared_ptr<SessionTitler> m_sessionTitler;
    bool m_sessionTitlerMade = false;
};

}  // namespace quenmar
