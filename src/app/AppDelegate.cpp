/*
 * Ties the running application together: windows, stores, session registry, terminals and
 * services. runDesktop starts the event loop, whose first turn runs applicationDidFinishLaunching;
 * that takes the instance lock, restores the windows and queues the services, which first need the
 * agent's binary located. Session changes flow from the registry through applySessionList and
 * refreshWindows into each workspace, and refreshState then pushes the shared state to the
 * sidebars, the status bars and the tray. m_registry and m_attach stay null until the services
 * start, so code that can run earlier has to test them.
 */
#include "app/AppDelegate.h"

#include "localmodels/LocalFeature.h"

#include "app/ApplicationIcon.h"
#include "app/LiveAccountServices.h"
#include "app/LiveExtensionServices.h"
#include "app/LiveHistoryServices.h"
#include "app/LiveLocalModelServices.h"
#include "app/LiveStatsServices.h"
#include "app/RestoredFocus.h"

#include "control/CommandLineInstaller.h"
#include "core/CommandLineClient.h"
#include "core/InstanceLock.h"
#include "core/PrivateFolder.h"
#include "core/Profile.h"
#include "core/QuitMarker.h"
#include "core/Relaunch.h"
#include "model/Settings.h"
#include "model/SettingsDefaults.h"
#include "platform/ApplicationBus.h"
#include "platform/LauncherBadge.h"
#include "platform/MainThreadContinuation.h"
#include "sessions/Notifications.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/SignalPipe.h"
#include "platform/WaitingPools.h"
#include "sessions/Feedback.h"
#include "sessions/HookRunner.h"
#include "terminal/TerminalView.h"
#include "extensionviews/ExtensionPanelView.h"
#include "extensionviews/FooterBarView.h"
#include "sidebar/ClassicSidebarRenderer.h"
#include "sidebar/CompactSidebarRenderer.h"
#include "statusbar/StatusBarView.h"
#include "ui/EditGroupView.h"
#include "ui/FolderInput.h"
#include "ui/Localization.h"
#include "ui/OverlayScrollStyle.h"
#include "ui/ThemeNotifier.h"
#include "ui/ThemePalette.h"
#include "workspace/WallpaperPicture.h"
#include "workspace/WallpaperView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace quenmar {

namespace {

// How long the end of the process waits for the pools' work to end.
constexpr std::chrono::milliseconds poolGrace{1500};
// How long a second start waits for a running instance that is still
// starting to take its name on the session bus.
constexpr std::chrono::milliseconds handOverGrace{5000};
// How long quitting waits for the settings file: a file whose reading never
// returns (a stalled mount) must not hold the process.
constexpr std::chrono::milliseconds settingsGrace{1500};

// The settings' changes that the file still lacks after one more write,
// said as the other stores say theirs; nothing when all of them are in it.
// The last one said, so the end of the process does not say it twice.
std::optional<QString> settingsSaidLost;

// Waits within settingsGrace for the settings to reach their file and returns the text of what is
// still missing. The quit road calls it through the saveStores hook and runDesktop calls it once
// more at the very end, where held decides whether the process may end in the normal way.
std::optional<QString> settingsLeftUnsaved(bool& held)
{
    return QuitController::settingsLeftUnsaved(settingsGrace, held);
}

// Gives the path of a file in the current profile's data folder. The constructor uses it to build
// m_store, so the profile is already fixed before the constructor's body runs.
QString dataFile(const char* name)
{
    return QString::fromStdString((profileDataFolder() / name).string());
}

// The data, settings and cache folders are made 0700 when they are made;
// one that an older version or the user left open to others is closed.
void closeOpenFolders()
{
    // The list depends on the profile. A temporary one has only the settings and cache folders
    // checked, which makes two; the default profile adds its data folder for three; a named one
    // adds the common "profiles" folder and its own data folder as well, for five.
    const Profile& profile = Profile::current();
    std::vector<std::filesystem::path> folders{Profile::settingsFolder(),
                                               QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                                                       .toStdString() +
                                                   "/" + std::string(Profile::folderName)};
    if (!profile.isTemporary()) {
        folders.push_back(Profile::defaultDataFolder());
        if (profile.name()) {
            folders.push_back(Profile::defaultDataFolder() / "profiles");
            folders.push_back(profile.dataFolder());
        }
    }
    for (const std::filesystem::path& folder : folders) {
        if (closePrivateFolder(folder))
            qCWarning(lcProfile).noquote()
                << QStringLiteral("Ordner %1 war für andere lesbar und ist jetzt nur noch für seinen Eigentümer (0700)")
                       .arg(QString::fromStdString(folder.string()));
    }
}

// The session list of a workspace as a plain list, for the tree and the counts.
QList<Session> sessionList(const QHash<QString, Session>& sessions)
{
    // QHash gives its values in no fixed order, and that order can differ between runs. Sorting by
    // id gives callers the same list for the same sessions, so rows do not jump about from one
    // refresh to the next.
    QList<Session> list = sessions.values();
    std::sort(list.begin(), list.end(), [](const Session& a, const Session& b) { return a.id < b.id; });
    return list;
}

}  // namespace

AppDelegate::AppDelegate(QObject* parent) : AppDelegate(Services{}, parent) {}

// Builds everything that works without the agent: the stores, the quit road, the save retry, the
// menus and their callbacks. No window is opened and no lock is taken here; that waits for
// applicationDidFinishLaunching. The services are dereferenced without a test, so whoever passes
// them in has to fill each one that is used.
AppDelegate::AppDelegate(Services services, QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_windows([this](int index, MainWindowController* beside) { return buildWindow(index, beside); }),
      // The first use of the data folder settles the profile for the run.
      m_store(dataFile("groups.json")),
      m_paletteLanguage(Settings::language())
{
    // The migrated settings are the ones the first look is made from.
    themePinMigration(quenmarSettingsDefaults());
    ThemeNotifier::instance().applySettings();
    m_controlDispatcher = std::make_unique<ControlDispatcher>(m_store, m_controlHost);
    applyMenuPalette(ColorTheme::current());
    applyMenuFont(currentUIScale());
    isApplicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    // The callbacks below are kept by other objects and may be called late. They hold a QPointer
    // instead of a bare this, because it turns null once the delegate is destroyed, and each
    // callback tests it before use.
    QPointer<AppDelegate> self(this);
    onWhatsNew = [self](const QString& version) {
        if (self)
            self->notices().showWhatsNew(version, std::nullopt);
    };
    // The quit controller reaches the delegate only through these hooks. attach and registry are
    // looked up at each call and not captured as pointers, since both objects are still missing at
    // this point and appear later in startServicesWith.
    QuitController::Hooks hooks;
    hooks.attach = [self] { return self ? self->m_attach.get() : nullptr; };
    hooks.registry = [self] { return self ? self->m_registry.get() : nullptr; };
    hooks.sheets = [self]() -> SheetPresenter& { return self->sheets(); };
    hooks.bringForward = [self] {
        if (self)
            self->showCurrentWindow();
    };
    hooks.stopServices = [self] {
        if (self)
            self->stopServices();
    };
    hooks.terminate = [] { QCoreApplication::quit(); };
    // Adds the settings to what saveStores reports, because saveStores itself leaves them out:
    // their writer runs on its own thread and has to be waited for. The text is also kept in
    // settingsSaidLost so that runDesktop can tell whether the same loss was already reported.
    hooks.saveStores = [self] {
        if (!self)
            return QStringList();
        QStringList unsaved = self->saveStores();
        bool held = false;
        settingsSaidLost = settingsLeftUnsaved(held);
        if (settingsSaidLost)
            unsaved.append(*settingsSaidLost);
        return unsaved;
    };
    hooks.rememberWindows = [self] {
        if (self)
            self->rememberWindows();
    };
    m_quit = std::make_unique<QuitController>(std::move(hooks));
    SaveRetry::Hooks retry;
    // A retry is due when any of the three stores has an unsaved change: the groups, the sessions
    // or the settings. The registry is tested first because it does not exist until the services
    // have started.
    retry.due = [self] {
        return self && (self->m_store.saveState().due() || (self->m_registry && self->m_registry->saveError()) ||
                        quenmarSettingsDefaults().saveError());
    };
    retry.retry = [self] {
        if (self)
            self->saveStores();
    };
    retry.refresh = [self] {
        if (self)
            self->refreshState();
    };
    m_saveRetry = std::make_unique<SaveRetry>(std::move(retry));
    // These helpers take a reference to the delegate and are made in the constructor's body, when
    // the members are already in place. They have to exist before wireSessionActions, which writes
    // callbacks straight into the menu commands, the session menu and the group menu.
    m_sessionActions = std::make_unique<SessionActions>(*this);
    m_historyResume = std::make_unique<HistoryResume>(*this);
    m_menuCommands = std::make_unique<MenuCommands>(*this);
    m_sessionMenu = std::make_unique<SessionMenu>(*this);
    m_groupMenu = std::make_unique<GroupMenu>(*this);
    wireSessionActions();
    m_mainMenu = std::make_unique<MainMenu>(*this);
    // The hooks are handed over long before the accounts are started in startServicesWith, so an
    // automatic switch or an alert from a started service already has somewhere to go.
    m_services.accounts->setHooks(accountHooks());
    m_services.extensions->bind(*this);
    // The palette and the hotkeys for the menus and the session actions.
    m_menuCommands->showPalette = [self](const QString& query) {
        if (self)
            self->showPalette(query);
    };
    // This copies the callback as it is now, so it has to follow the assignment above. Replacing
    // m_menuCommands->showPalette later would not change what the session actions call.
    m_sessionActions->showPalette = m_menuCommands->showPalette;
    m_menuCommands->performHotkey = [self](HotkeyAction action) {
        if (self)
            self->keys().performHotkey(action);
    };
}

// Gathers what the account services may ask of the windows and dialogs. bars builds its list
// afresh on each call, so windows opened or closed in between are taken into account; without the
// delegate it is empty.
AccountServices::Hooks AppDelegate::accountHooks()
{
    QPointer<AppDelegate> self(this);
    AccountServices::Hooks hooks;
    hooks.bars = [self] {
        QList<StatusBarView*> bars;
        if (self) {
            for (MainWindowController* controller : self->windows())
                bars.append(barOf(*controller));
        }
        return bars;
    };
    hooks.autoSwitched = [self](const QString& displayName) {
        if (self)
            self->notices().showAutoSwitchNotice(displayName);
    };
    hooks.paceChecked = [self](const std::optional<QDateTime>& eta, const std::optional<QDateTime>& resets) {
        if (self)
            self->notices().checkPaceWarning(eta, resets);
    };
    hooks.manage = [self] {
        if (self)
            self->menuCommands().menuSettings();
    };
    hooks.alert = [self](const QString& title, const QString& text) {
        if (self)
            self->sheets().showMessage(title, text);
    };
    return hooks;
}

// Makes the titler on first use and asks the local models for it at most once. The separate flag
// is needed because the result may be null: testing the pointer alone would repeat the request on
// each call.
SessionTitler* AppDelegate::sessionTitler()
{
    if (!m_sessionTitlerMade) {
        m_sessionTitlerMade = true;
        QPointer<AppDelegate> self(this);
        SessionTitlerHooks hooks;
        // Builds the feature anew for each question, so a model configured or removed while the
        // application runs counts from the next question on.
        hooks.isActive = [] { return LocalFeature(LocalFeature::sessionTitle).configuredModel().has_value(); };
        hooks.onTitle = [self](const QString& key, const QString& title) {
            if (self && self->m_registry)
                self->m_registry->setLocalTitle(key, title);
        };
        m_sessionTitler = m_services.localModels->makeSessionTitler(std::move(hooks));
    }
    return m_sessionTitler.get();
}

// Takes things down in order while the members are still alive: the palette, which has no parent
// to delete it, then the control socket, then the dispatcher that answers for it, then an open
// sheet. The event filters come off last but still inside the body, since windows destroyed
// afterwards would otherwise send events to a delegate whose members are partly gone.
AppDelegate::~AppDelegate()
{
    delete m_palette.data();
    if (m_controlServer)
        m_controlServer->stop();
    // Sends still waiting for their Return are answered while the
    // terminals are there.
    m_controlDispatcher.reset();
    if (m_sheets)
        m_sheets->dismiss();
    for (MainWindowController* controller : m_windows.windows()) {
        controller->window()->removeEventFilter(this);
        if (QWindow* handle = controller->window()->windowHandle())
            handle->removeEventFilter(this);
    }
}

// Makes the presenter on first use and attaches the statistics to it at that moment, so this
// happens once. The presenter gets functions instead of pointers because both the current window
// and the palette can change or vanish during the run.
SheetPresenter& AppDelegate::sheets()
{
    if (!m_sheets) {
        QPointer<AppDelegate> self(this);
        m_sheets = std::make_unique<SheetPresenter>([self] { return self ? self->current() : nullptr; },
                                                    [self]() -> ChildPanel* { return self ? self->m_palette.data() : nullptr; });
        m_services.stats->attach(*m_sheets);
    }
    return *m_sheets;
}

// Passes sheets() on, which makes the presenter if it is missing. The notices therefore depend on
// m_sheets, and the presenter must not be replaced underneath them.
Notices& AppDelegate::notices()
{
    if (!m_notices)
        m_notices = std::make_unique<Notices>(sheets());
    return *m_notices;
}

AppKeyFilter& AppDelegate::keys()
{
    if (!m_keys)
        m_keys = std::make_unique<AppKeyFilter>(*this);
    return *m_keys;
}

PaletteCommands& AppDelegate::paletteCommands()
{
    if (!m_paletteCommands)
        m_paletteCommands = std::make_unique<PaletteCommands>(*this);
    return *m_paletteCommands;
}

// m_palette is a QPointer to a widget without a parent. It becomes null by itself when the palette
// is deleted, and the next call then makes a fresh one; replacePalette relies on this.
PaletteWindow& AppDelegate::palette()
{
    if (!m_palette)
        m_palette = new PaletteWindow();
    return *m_palette;
}

// Throws the palette away so that the next use builds it with the current language and theme. A
// visible palette is dismissed before it is deleted, and without a palette there is nothing to do.
void AppDelegate::replacePalette()
{
    if (!m_palette)
        return;
    if (m_palette->isVisible())
        m_palette->dismiss(true);
    delete m_palette.data();
}

// The environment is looked up each time a file is opened. Before the registry exists the answer
// is nullopt, so the opener can be made at any time, even before the agent has been located.
EditorOpener& AppDelegate::editor()
{
    if (!m_editor) {
        QPointer<AppDelegate> self(this);
        m_editor = std::make_unique<EditorOpener>(sheets(), [self]() -> std::optional<ProcessEnvironment> {
            if (!self || !self->m_registry)
                return std::nullopt;
            return self->m_registry->cli().environment();
        });
    }
    return *m_editor;
}

// ---- launch

void AppDelegate::applicationDidFinishLaunching()
{
    // Before anything can be asked of this process from outside: a signal
    // takes the quit road from the first moment on.
    installSignalSources();
    // The folder picker warns when the program file was replaced after this
    // start; it needs the identity the file has now.
    FolderInput::launchIdentity();
    ThemeNotifier::installTerminalTheme();
    // The hook covers later changes of the language; the call after it applies the stored language
    // now, before any window or message needs a text.
    Settings::onLanguageChange = &Localization::apply;
    Localization::apply(Settings::language());

    // Without a usable data folder there is no place for the lock or the stores, so the start ends
    // with status 1. The return matters: exit only asks the event loop to stop, and the rest of
    // this function would still run.
    if (const auto& folder = Profile::currentDataFolder(); !folder) {
        std::fprintf(stderr, "quenmar: %s\n", folder.error().message.c_str());
        QCoreApplication::exit(1);
        return;
    }
    // The lock has four outcomes. An error ends the start with status 1; a running instance is
    // asked to come forward and this process ends with 0; a lock held by a stranger is logged and
    // the start goes on; otherwise this process simply holds the lock. Everything that writes to
    // the profile stands below this point.
    const InstanceLock lock = acquireInstanceLock(profileDataFolder());
    if (lock.error) {
        qCCritical(lcProfile).noquote() << QString::fromStdString(*lock.error);
        std::fprintf(stderr, "quenmar: %s\n", lock.error->c_str());
        QCoreApplication::exit(1);
        return;
    }
    if (lock.runningInstance) {
        handOverToRunningInstance(*lock.runningInstance);
        return;
    }
    if (lock.heldByStranger)
        qCCritical(lcProfile).noquote() << QString::fromUtf8(InstanceLock::strangerMessage.data(),
                                                            static_cast<qsizetype>(InstanceLock::strangerMessage.size()));
    closeOpenFolders();
    // From here on this process is the profile's instance; whatever way it
    // ends takes the quit road's last steps.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_quit->willTerminate(); });
    removeQuitMarker(profileDataFolder());
    cleanUpStaleTemporaryProfiles();
    Feedback::observeReduceMotion();
    // Without the icon in the program the desktop's generic icon stays.
    if (const QIcon icon = ApplicationIcon::load(); !icon.isNull())
        QApplication::setWindowIcon(icon);
    ownBusName();
    m_mainMenu->rebuild();
    // Only after the lock: a second instance must not take over the running
    // one's socket. Until the registry exists the socket asks clients to wait.
    startControlServer();

    wireAttention();
    // The windows open while m_registry and m_attach are still null, so the user sees them before
    // the agent is found. wireAttention has to come first, because opening and wiring windows
    // leads to refreshes and those use the attention's callbacks.
    restoreWindows();
    showSettingsNotices();
    showWallpaperNotices();
    // Queued, so this function finishes and the event loop turns before the search for the agent
    // begins. startServicesWith later gives the terminals to the windows that are open by then.
    QTimer::singleShot(0, this, &AppDelegate::startServices);
    // A profile that has not been opened before only records the running version. A new user is
    // thus not told what is new; checkWhatsNew speaks up from the first start with a different
    // version.
    if (quenmarSettingsDefaults().value(QStringLiteral("helpShown")).toBool()) {
        checkWhatsNew();
    } else {
        quenmarSettingsDefaults().setValue(QStringLiteral("helpShown"), true);
        quenmarSettingsDefaults().setValue(QStringLiteral("whatsNew.lastVersion"), Settings::appVersion());
    }
    startTray();
    startUpdateChecks();
}

// A settings file set aside, at start or later, is told in the window;
// the store may meet it on any thread.
void AppDelegate::showSettingsNotices()
{
    QPointer<AppDelegate> self(this);
    quenmarSettingsDefaults().setOnNotice([self](const QString& notice) {
        // With qApp as the context and a queued connection the inner function runs on the main
        // thread, whichever thread reported the notice. self is tested there and not before, since
        // the delegate may be gone by the time the call is delivered.
        QMetaObject::invokeMethod(
            qApp,
            [self, notice] {
                if (self)
                    self->sheets().showMessage(localized("Einstellungen"), notice);
            },
            Qt::QueuedConnection);
    });
    // A settings write that fails, or works again, shows in the status bar.
    quenmarSettingsDefaults().setOnSaveErrorChanged([self] {
        QMetaObject::invokeMethod(
            qApp,
            [self] {
                if (self)
                    self->refreshState();
            },
            Qt::QueuedConnection);
    });
}

// A background picture that cannot be used is told in the status bar and the
// log, naming the file, until the setting or the picture changes.
void AppDelegate::showWallpaperNotices()
{
    WallpaperPicture& picture = WallpaperPicture::shared();
    connect(
        &picture, &WallpaperPicture::changed, this,
        [this, &picture] {
            if (picture.notice())
                qCWarning(lcApp).noquote() << *picture.notice();
            refreshState();
        },
        // The picture may change while a window paints.
        Qt::QueuedConnection);
    // Asked for after the connection is made, so that a problem with the very first picture is
    // reported too.
    picture.show(Settings::backgroundImage());
}

// Creates the tray item and fills its callbacks. The closing refreshState is needed because
// refreshes before this point found m_tray null and passed it over; without it the tray would stay
// empty until the next change.
void AppDelegate::startTray()
{
    QPointer<AppDelegate> self(this);
    m_tray = std::make_unique<StatusItemController>(m_store);
    m_tray->onFocus = [self](const QString& key) {
        if (self)
            self->revealSession(key);
    };
    m_tray->onNextWaiting = [self] {
        if (!self)
            return;
        self->showCurrentWindow();
        self->onNextWaiting();
    };
    m_tray->onOpen = [self] {
        if (self)
            self->showCurrentWindow();
    };
    refreshState();
}

void AppDelegate::startUpdateChecks()
{
    QPointer<AppDelegate> self(this);
    // The callback is set before the checks start, so the first result cannot be missed. Without a
    // current window the announcement is dropped here, though m_updates keeps its own available
    // value for the prompt.
    m_updates.onChange = [self](const std::optional<UpdateManifest>& available) {
        if (!self || !self->current())
            return;
        // Only the current window's bar announces it; the others keep theirs.
        StatusBarView& bar = *barOf(*self->current());
        bar.updateAvailable = available;
        bar.update();
    };
    m_updates.start(86400);
}

// Shows the what's-new notice once for each version and tells whether it did. With 1.4 stored and
// 1.5 running, 1.5 is stored and the notice appears; the next start finds both equal and returns
// false. A temporary profile returns false without storing anything.
bool AppDelegate::checkWhatsNew()
{
    const QString version = Settings::appVersion();
    if (Profile::current().isTemporary() ||
        quenmarSettingsDefaults().value(QStringLiteral("whatsNew.lastVersion")).toString() == version)
        return false;
    quenmarSettingsDefaults().setValue(QStringLiteral("whatsNew.lastVersion"), version);
    onWhatsNew(version);
    return true;
}

// The menus reach the session operations through these.
void AppDelegate::wireSessionActions()
{
    QPointer<AppDelegate> self(this);
    m_sessionMenu->confirmStopSession = [self](const QString& key) {
        // The menu knows only the key, so the session is looked up in the current window when the
        // command is chosen. If the window or the session has gone by then, nothing happens.
        WorkspaceView* workspace = self && self->current() ? workspaceOf(*self->current()) : nullptr;
        if (const std::optional<Session> session = workspace ? workspace->session(key) : std::nullopt)
            self->m_sessionActions->confirmStopSession(*session);
    };
    m_sessionMenu->confirmCloseSession = [self](const QString& key, bool force) {
        if (self)
            self->m_sessionActions->confirmCloseSession(key, force);
    };
    m_groupMenu->confirmCloseGroup = [self](const QString& groupId, bool force) {
        if (self)
            self->m_sessionActions->confirmCloseGroup(groupId, force);
    };
    m_menuCommands->newShell = [self](const QString& folder) {
        if (self)
            self->m_sessionActions->newShell(folder);
    };
    m_menuCommands->newEmptyGroup = [self] {
        if (self)
            self->newEmptyGroup();
    };
    m_groupMenu->showEditGroup = [self](const QString& groupId) {
        if (self)
            self->m_sessionActions->showEditGroup(groupId);
    };
    // keys() and paletteCommands() make their objects on first use, so both come into being here,
    // during construction. The palette then gets copies of the callbacks, which is why they have
    // to be assigned before the copying lines below.
    keys().renameSession = [self](const QString& key) {
        if (self)
            self->m_sessionActions->renameSession(key);
    };
    PaletteCommands& palette = paletteCommands();
    palette.renameSession = keys().renameSession;
    palette.showEditGroup = m_groupMenu->showEditGroup;
    palette.showGroupSheet = [self](const Group& group, std::function<void(const Group&)> save) {
        if (self)
            EditGroupView::present(self->sheets(), group, self->m_store.groups(), true, std::move(save));
    };
}

void AppDelegate::wireAttention()
{
    QPointer<AppDelegate> self(this);
    // The bar that shows the tip comes with the status bar; until then the
    // refresh carries it to the windows.
    m_attention.onTip = [self](const std::optional<QString>&) {
        if (self)
            self->refreshState();
    };
    m_attention.notify = [self](const QString& key, const Session& session, bool waiting) {
        // The user's notification setting is asked for each event, with waiting telling the two
        // kinds apart. The group's name and the last message are extras: a session without a group
        // posts an empty name, and one without a stored message posts none.
        if (!self || !Notifications::allows(Settings::notifications(), waiting))
            return;
        const std::optional<Group> group = self->m_store.groupContaining(key);
        std::optional<QString> message;
        if (self->m_registry && self->m_registry->lastMessages().contains(key))
            message = self->m_registry->lastMessages().value(key);
        Notifications::post(group ? group->name : QString(), session.title(), message, waiting, key);
    };
    // std::function needs a copyable callable, so the badge is held through a shared pointer. The
    // callback is its only owner here, and the badge lives as long as the callback does.
    m_attention.setBadge = [badge = std::make_shared<LauncherBadge>()](int count) { badge->setCount(count); };
    m_attention.requestAttention = [self] {
        if (self && self->mainWindow())
            QApplication::alert(self->mainWindow());
    };
    Notifications::setOnOpen([self](const QString& key) {
        if (self)
            self->revealSession(key);
    });
}

void AppDelegate::handOverToRunningInstance(int runningPid)
{
    const std::optional<QString> name = ApplicationBus::busName(Profile::current().name());
    const QString token = ApplicationBus::activationToken();
    // A profile without a bus name takes the same road as a failed activation: an error with an
    // empty text. In both cases the message on stderr is all the user gets; a successful
    // activation prints nothing. The exit status is 0 either way.
    const auto activated = name ? ApplicationBus::activateRunning(*name, token, handOverGrace)
                                : std::unexpected(QString());
    if (!activated) {
        const QString message = localized("Quenmar läuft auf diesem Profil schon (Prozess %1).").arg(runningPid);
        std::fprintf(stderr, "quenmar: %s\n", qPrintable(message));
    }
    // The running instance keeps its files: no quit road, no marker.
    QCoreApplication::exit(0);
}

// Takes the profile's name on the session bus so that a second start can bring this instance
// forward. If there is no name, or the name cannot be taken, the application runs on without it
// and m_bus stays empty.
void AppDelegate::ownBusName()
{
    const std::optional<QString> name = ApplicationBus::busName(Profile::current().name());
    if (!name)
        return;
    m_bus = std::make_unique<ApplicationBus>();
    connect(m_bus.get(), &ApplicationBus::activated, this, [this](const QString& token) {
        qCInfo(lcApp).noquote() << "Aktiviert über den Sitzungsbus" << (token.isEmpty() ? QString() : token);
        // The token has to be in the environment before showCurrentWindow: on Wayland, Qt reads
        // this variable when a window asks to be activated, and without a token the compositor may
        // refuse to bring the window forward.
        if (!token.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
        showCurrentWindow();
    });
    if (!m_bus->own(*name))
        m_bus.reset();
}

void AppDelegate::installSignalSources()
{
    // SIGHUP: the terminal that started the application went away.
    m_signals = std::make_unique<SignalPipe>(std::initializer_list<int>{SIGTERM, SIGINT, SIGHUP});
    // The signal arrives here as an ordinary Qt signal in the event loop, outside the signal
    // handler, so the quit road may run normal code. Whether a window is on screen is passed along
    // for the controller to decide with.
    connect(m_signals.get(), &SignalPipe::received, this, [this](int signal) {
        qCInfo(lcApp, "Signal %d: beenden", signal);
        m_quit->quitOnSignal(signal, anyWindowVisible());
    });
}

void AppDelegate::startControlServer()
{
    const std::string path = (profileDataFolder() / CommandLineClient::socketFileName).string();
    QPointer<AppDelegate> self(this);
    // Requests go to the dispatcher, which exists from the constructor on, earlier than the
    // registry. Once the delegate or the dispatcher is gone, a request is still answered, with
    // "quitting", so that no client waits for a reply in vain.
    auto server = std::make_unique<ControlServer>(
        path, [self](const ControlRequest& request, std::int32_t peerPid, const ControlServer::Reply& reply) {
            if (self && self->m_controlDispatcher)
                self->m_controlDispatcher->answer(request, peerPid, reply);
            else
                reply(ControlResponse::quitting());
        });
    // The server becomes a member only after it has started. On failure it is destroyed here and
    // m_controlServer stays null, which stopServices and the destructor both test; the application
    // runs on without command line control.
    if (auto started = server->start(); !started) {
        qCCritical(lcApp).noquote() << "Steuer-Socket:" << QString::fromStdString(started.error().message);
        return;
    }
    m_controlServer = std::move(server);
}

// Looks for the agent's binary without blocking and continues on the main thread, as everything
// that follows touches windows. The delegate may have been destroyed during the search, hence the
// test in the continuation.
void AppDelegate::startServices()
{
    QPointer<AppDelegate> self(this);
    locateClaudeBinary().then(mainThreadContext(), whileAlive(this, [self](const ClaudeCLI& cli) {
        if (self)
            self->startServicesWith(cli);
    }));
}

// Brings up all that depends on the agent, in a fixed order: the terminals, the registry, the link
// to the control socket, then the check of the executable, and only after that check the optional
// services. Callbacks are set before anything is polled, so the first session list already reaches
// applySessionList.
void AppDelegate::startServicesWith(const ClaudeCLI& cli)
{
    QPointer<AppDelegate> self(this);
    m_cli = cli;
    // The environment is copied into the callback, which outlives the cli reference passed in
    // here.
    m_attention.fireFocusHook = [self, environment = cli.environment()](const Session& session) {
        HookRunner::run(HookEvent::focus, session, environment);
        if (self)
            self->m_services.extensions->sessionFocused(session);
    };
    // The attach manager and the registry appear together: nothing sees
    // terminals without the sessions.
    m_attach = std::make_unique<AttachManager>(cli);
    // Windows restored earlier were opened with a null attach and receive it now. Windows opened
    // from here on get it in openWindow, so both places have to set the same two pointers.
    for (MainWindowController* controller : windows()) {
        workspaceOf(*controller)->attach = m_attach.get();
        sidebarOf(*controller)->attach = m_attach.get();
    }
    m_attach->onOpenPath = [self](const QString& path, bool isFolder) {
        if (self)
            self->editor().openPath(path, isFolder);
    };
    m_attach->onEnded = [self](const QString& key) {
        if (self)
            self->m_sessionActions->sessionEnded(key);
    };
    m_attach->onChange = [self] {
        if (!self)
            return;
        // Restored terminals are placed first. applyFocus lets windows take up terminals, and a
        // session selected in two windows could otherwise land in the wrong one before its stored
        // window has claimed it.
        self->placeRestoredTerminals();
        for (MainWindowController* controller : self->windows()) {
            workspaceOf(*controller)->applyFocus();
            sidebarOf(*controller)->followTerminals();
        }
    };
    m_registry = std::make_unique<SessionRegistry>(cli, dataFile("sessions.json"));
    // Without the terminals' processes every pass would take each session
    // for dead and forget what its hooks reported.
    m_registry->setPids([attach = QPointer<AttachManager>(m_attach.get())] {
        // The registry asks for the process ids when it needs them, and an attach manager that is
        // already gone yields an empty map in place of a dangling pointer.
        return attach ? attach->childPids() : QMap<qint64, QString>();
    });
    m_registry->setOnChange([self](const QList<Session>& sessions) {
        if (self)
            self->applySessionList(sessions);
    });
    // Until this call the dispatcher has neither sessions nor terminals to work with. Both objects
    // are complete with their callbacks at this point, so requests from the socket can be served
    // from here on.
    m_controlDispatcher->setServices(m_registry.get(), m_attach.get());
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [self](Qt::ApplicationState state) {
        if (!self)
            return;
        self->updateBackgroundState();
        if (state == Qt::ApplicationActive)
            self->recheckAfterActivation();
    });
    // The continuation runs after a failed check as well, because checkClaudeExecutable finishes
    // its future in its error branches too. Extensions, statistics and accounts therefore start
    // even when the agent cannot be run.
    checkClaudeExecutable().then(mainThreadContext(), whileAlive(this, [self] {
        if (!self)
            return;
        if (!self->m_registry->sessions().isEmpty())
            self->applySessionList(self->m_registry->sessions());
        self->m_services.extensions->start(self->m_cli->environment());
        self->m_services.localModels->setAgentEnvironment(self->m_cli->environment());
        self->m_services.localModels->killStaleServer();
        // The statistics are handed the accounts, so the two services are tied together here
        // before the accounts are started on the next line.
        self->m_services.stats->install(self->sheets(), self->m_cli->environment(), *self->m_services.accounts);
        self->m_services.accounts->start(self->m_cli->environment());
        self->startAutoDetach();
        self->finishStartup();
    }));
}

// Decides whether the agent can be used and shows the result in the windows. A missing or
// non-executable file and a version that counts as an error both set the registry's error and stop
// there. Otherwise the error is cleared, a milder version problem becomes a warning, and the
// sessions are polled.
QFuture<void> AppDelegate::checkClaudeExecutable()
{
    if (!m_cli || !m_registry)
        return QtFuture::makeReadyFuture();
    const QFileInfo binary(m_cli->binary());
    // Tested before the version check, which would have to run the file. The true passed to
    // setError marks the binary as missing; finishStartup later reads that mark to leave out the
    // adoption. A version error passes false.
    if (!binary.isFile() || !binary.isExecutable()) {
        m_registry->setError(m_cli->binary() + localized(": claude nicht gefunden"), true);
        m_versionWarning.reset();
        refreshWindows();
        return QtFuture::makeReadyFuture();
    }
    QPointer<AppDelegate> self(this);
    // The continuation returns a future itself, so the result is a future within a future. unwrap
    // flattens it, and callers waiting on this method wait until the poll and its refresh are
    // done, not merely until the version is known.
    return m_cli->checkVersion().then(mainThreadContext(), whileAlive(this, [self](const std::optional<VersionProblem>& problem) -> QFuture<void> {
        if (!self)
            return QtFuture::makeReadyFuture();
        if (problem && problem->isError) {
            self->m_registry->setError(problem->message, false);
            self->m_versionWarning.reset();
            self->refreshWindows();
            return QtFuture::makeReadyFuture();
        }
        // The old error is removed before the poll, so an error left afterwards is one the poll
        // has set. Any earlier warning is replaced too, or cleared when there is no problem.
        self->m_registry->clearError();
        self->m_versionWarning = problem ? std::optional(problem->message) : std::nullopt;
        return self->m_registry->poll().then(mainThreadContext(), whileAlive(self.data(), [self] {
            if (self)
                self->refreshWindows();
        }));
    })).unwrap();
}

void AppDelegate::applySessionList(const QList<Session>& sessions)
{
    // Sessions without a group are adopted first, because the windows and waitingKeys walk the
    // groups: a session in none of them would not be listed there.
    m_store.adoptUngrouped(sessions);
    if (!m_attach)
        return;
    m_attach->prune(sessions);
    refreshWindows();
    m_services.extensions->syncSessions(sessions);
    // The current window goes to the front so that its sessions are started before the others.
    // With windows A, B and C and B current the order becomes B, A, C. Only sessions that are
    // selected and also known to the window are queued.
    QList<MainWindowController*> order = windows();
    if (MainWindowController* first = current()) {
        order.removeOne(first);
        order.prepend(first);
    }
    QList<Session> starts;
    for (MainWindowController* controller : order) {
        const WorkspaceView& workspace = *workspaceOf(*controller);
        for (const QString& key : workspace.selected) {
            if (workspace.sessions.contains(key))
                starts.append(workspace.sessions.value(key));
        }
    }
    m_attach->queueStarts(starts);
}

// A window counts only if it can really be seen. isVisible alone stays true for a window covered
// by others or on another desktop, so its native window must also be exposed; the handle is tested
// first because a window not yet shown has none.
bool AppDelegate::anyWindowVisible() const
{
    for (MainWindowController* controller : windows()) {
        const QMainWindow* window = controller->window();
        if (window->isVisible() && !window->isMinimized() && window->windowHandle() && window->windowHandle()->isExposed())
            return true;
    }
    return false;
}

void AppDelegate::updateBackgroundState()
{
    if (!m_registry)
        return;
    // In front means both: the application is active and at least one window is exposed. The poll
    // is queued only on the change from background to foreground, so repeated expose events do not
    // each start one. The timer belongs to the registry and is dropped with it, which makes the
    // bare pointer in the callback valid.
    if (isApplicationActive() && anyWindowVisible()) {
        if (m_registry->isBackground()) {
            m_registry->setBackground(false);
            QTimer::singleShot(0, m_registry.get(), [registry = m_registry.get()] { registry->poll(); });
        }
        return;
    }
    m_registry->setBackground(true);
}

// Coming back to the application is a chance that the user has installed or repaired the agent
// meanwhile. The check is repeated only while an error stands, so ordinary window switching costs
// nothing.
void AppDelegate::recheckAfterActivation()
{
    if (m_registry && m_registry->lastError())
        QTimer::singleShot(0, this, [this] { checkClaudeExecutable(); });
}

// Ends the start: one more poll, the ready event for the extensions, the history index, then the
// adoption of background sessions. Regular polling begins only when the adoption is done, except
// without a binary, where it begins at once.
QFuture<void> AppDelegate::finishStartup()
{
    QPointer<AppDelegate> self(this);
    return m_registry->poll().then(mainThreadContext(), whileAlive(this, [self] {
        if (!self)
            return;
        self->m_services.extensions->emitEvent(QStringLiteral("app.ready"), {});
        // The folder named in the agent's environment is used if the variable exists there;
        // otherwise the default folder below the user's home is taken.
        const QString configFolder = self->m_cli->environment().value(QStringLiteral("CLAUDE_CONFIG_DIR"),
                                                                       QDir::homePath() + QStringLiteral("/.claude"));
        self->m_services.history->refreshIndex(configFolder);
        self->m_ready = true;
        // A missing claude has nothing to list; its own message stays.
        if (self->m_registry->lastErrorIsMissingBinary()) {
            self->m_registry->startPolling(2, 5);
            return;
        }
        self->m_adoption = std::make_unique<BackgroundAdoption>(
            *self->m_registry, self->sheets(),
            [self] {
                QList<WorkspaceView*> workspaces;
                if (self) {
                    for (MainWindowController* controller : self->windows())
                        workspaces.append(workspaceOf(*controller));
                }
                return workspaces;
            },
            !launchProfileName().has_value());
        self->m_adoption->run().then(mainThreadContext(), whileAlive(self.data(), [self] {
            if (self && self->m_registry)
                self->m_registry->startPolling(2, 5);
        }));
    }));
}

// Only the current window's sessions are considered, also for the counts shown in the bars of
// other windows. Without a window the list is empty.
QStringList AppDelegate::detachableSessionKeys() const
{
    if (!current())
        return {};
    return AutoDetacher::detachableKeys(workspaceOf(*current())->sessions, m_attach.get());
}

// The detacher works only through these hooks. It takes its candidates from the current window,
// but the focused keys from all windows, so a session in use in another window can be recognised
// as such.
void AppDelegate::startAutoDetach()
{
    QPointer<AppDelegate> self(this);
    AutoDetacher::Hooks hooks;
    hooks.detachable = [self] { return self ? self->detachableSessionKeys() : QStringList(); };
    hooks.focused = [self] {
        QList<WorkspaceView*> workspaces;
        if (self) {
            for (MainWindowController* controller : self->windows())
                workspaces.append(workspaceOf(*controller));
        }
        return AutoDetacher::focusedKeys(workspaces);
    };
    hooks.detach = [self](const QString& key) {
        if (self && self->m_attach)
            self->m_attach->detach(key);
    };
    hooks.refresh = [self] {
        if (self)
            self->refreshState();
    };
    m_autoDetacher = std::make_unique<AutoDetacher>(std::move(hooks));
    m_autoDetacher->start();
}

// Stops what could still start new work before the process ends. The control socket goes first, so
// that no client request reaches services that are already stopped. The socket and the detacher
// are tested because quitting may come before they exist.
void AppDelegate::stopServices()
{
    if (m_controlServer)
        m_controlServer->stop();
    m_services.extensions->stopAll();
    m_services.localModels->shutdown();
    m_services.accounts->stop();
    m_updates.stop();
    if (m_autoDetacher)
        m_autoDetacher->stop();
}

// Tries again to write every store and returns messages for the sessions and groups that are still
// unsaved. It is used both by the periodic retry, which ignores the result, and by the quit road,
// which adds the settings to it.
QStringList AppDelegate::saveStores()
{
    m_store.retrySave();
    if (m_registry)
        m_registry->retrySave();
    // Its writer writes again on its own thread.
    quenmarSettingsDefaults().retrySave();
    QStringList unsaved;
    if (const auto error = m_registry ? m_registry->saveError() : std::nullopt)
        unsaved.append(error->message());
    if (const auto& error = m_store.saveState().error())
        unsaved.append(error->message());
    return unsaved;
}

// Returns one text at most, the first found in the order sessions, groups, settings. The bar has
// room for a single message, and a later error shows once the earlier one is gone.
std::optional<QString> AppDelegate::saveErrorText() const
{
    if (const auto error = m_registry ? m_registry->saveError() : std::nullopt)
        return error->shownMessage();
    if (const auto& error = m_store.saveState().error())
        return error->shownMessage();
    if (const auto error = quenmarSettingsDefaults().saveError())
        return error->shownMessage();
    return std::nullopt;
}

void AppDelegate::menuInstallCLI()
{
    const std::string executable = ownExecutable();
    // An empty path means that the program could not tell where its own file lies. It is turned
    // into nullopt so that the installer does not take the empty string for a path.
    const auto outcome = CommandLineInstaller::install(executable.empty() ? std::nullopt : std::optional(executable),
                                                       QDir::homePath().toStdString());
    sheets().showMessage(outcome.title, outcome.text);
}

// ---- windows

WorkspaceView* AppDelegate::workspaceOf(const MainWindowController& controller)
{
    // The controller stores plain widgets, and this cast, like the two below, is unchecked. It
    // holds only because buildWindow puts exactly these types in; a different widget there needs a
    // change here as well.
    return static_cast<WorkspaceView*>(controller.workspace());
}

StatusBarView* AppDelegate::barOf(const MainWindowController& controller)
{
    return static_cast<StatusBarView*>(controller.bar());
}

SidebarView* AppDelegate::sidebarOf(const MainWindowController& controller)
{
    return static_cast<SidebarView*>(controller.sidebar());
}

// Makes the widgets of one window and the controller around them, but connects nothing. The list
// of windows calls it when openWindow asks for a window, and openWindow does the wiring, the event
// filters and the showing.
std::unique_ptr<MainWindowController> AppDelegate::buildWindow(int index, MainWindowController* placeBeside)
{
    auto* workspace = new WorkspaceView(MainWindowController::windowSuffix(index));
    MainWindowViews views;
    views.bar = new StatusBarView;
    views.workspace = workspace;
    views.sidebar = new SidebarView;
    views.rightPanel = new ExtensionPanelView;
    views.leftPanel = new ExtensionPanelView;
    views.footer = new FooterBarView;
    views.wallpaper = new WallpaperView;
    views.releaseTerminals = [workspace = QPointer<WorkspaceView>(workspace)] {
        if (workspace)
            workspace->releaseTerminals();
    };
    // Returns whether a tile could take the keyboard: false when the workspace is gone or has no
    // focused session, so the caller can put the focus elsewhere. The QPointer covers a workspace
    // deleted before its controller.
    views.focusTile = [workspace = QPointer<WorkspaceView>(workspace)] {
        if (!workspace || !workspace->focused)
            return false;
        workspace->focusTerminal();
        return true;
    };
    return std::make_unique<MainWindowController>(index, placeBeside, views);
}

// Opens the windows of the last run, then settles which is current. front is used without a test,
// so storedIndices must give at least one index and storedFront must pick one of them.
void AppDelegate::restoreWindows()
{
    const SettingsDefaults& stored = quenmarSettingsDefaults();
    const QList<int> indices = WindowList::storedIndices(stored.value(WindowList::openKey));
    // The window the user worked in last comes to the front with the
    // keyboard; the others show behind it without taking it on the way.
    const int frontIndex = WindowList::storedFront(stored.value(WindowList::currentKey), indices);
    MainWindowController* front = nullptr;
    for (const int index : indices) {
        MainWindowController& controller = openWindow(index, index == frontIndex);
        if (index == frontIndex)
            front = &controller;
    }
    // Read for placeRestoredTerminals, which uses it up as terminals appear. No terminal exists
    // yet at this point, since the attach manager is made later.
    m_terminalWindows = WindowList::storedTerminalWindows(stored.value(WindowList::terminalsKey));
    // Set again after the loop, because opening several windows and their activation events may
    // have left another one current.
    m_windows.setCurrent(front);
    front->window()->raise();
    front->window()->activateWindow();
    front->restoreSidebarWidths();
    front->layoutCorner();
    front->focusWorkspace();
    QList<QMainWindow*> restored;
    for (MainWindowController* controller : windows())
        restored.append(controller->window());
    RestoredFocus::activateOnceShown(restored, front->window());
    keys().install();
}

// Stores which window holds the terminal of which session, for the next start. A key belongs to
// one index in the map; were it mounted in two windows, the later window would win.
void AppDelegate::rememberWindows() const
{
    // Ended before its windows were restored: what is stored stays.
    if (windows().isEmpty())
        return;
    QHash<QString, int> terminalWindows;
    for (MainWindowController* controller : windows()) {
        for (const QString& key : workspaceOf(*controller)->mountedKeys())
            terminalWindows.insert(key, controller->index());
    }
    m_windows.storeFront(terminalWindows);
}

// A session shown in several windows runs in one of them: after a start its
// terminal goes back to the window that had it, before any other shows it.
void AppDelegate::placeRestoredTerminals()
{
    // An entry waits until its terminal exists, which can take several rounds as sessions start
    // one after another. It is then claimed and erased, so a later move by the user is not undone.
    // An entry whose window no longer exists is erased as well. erase returns the next iterator,
    // hence no increment in that branch.
    for (auto it = m_terminalWindows.begin(); it != m_terminalWindows.end();) {
        if (!m_attach->terminal(it.key())) {
            ++it;
            continue;
        }
        for (MainWindowController* controller : windows()) {
            if (controller->index() == it.value())
                workspaceOf(*controller)->claimTerminal(it.key());
        }
        it = m_terminalWindows.erase(it);
    }
}

// Creates, wires and shows one window. It works before and after the services have started: attach
// may be null, and the session list is filled in only once a registry exists.
MainWindowController& AppDelegate::openWindow(int index, bool activate)
{
    // Taken before the new window joins the list, so it comes from the window that was current
    // until now. The new workspace starts with the same count and does not show zero until the
    // next update.
    const int interactive = current() ? workspaceOf(*current())->otherInteractiveCount : 0;
    MainWindowController& controller = m_windows.open(index);
    m_mainMenu->install(*controller.window());
    controller.window()->installEventFilter(this);
    WorkspaceView& workspace = *workspaceOf(controller);
    workspace.attach = m_attach.get();
    sidebarOf(controller)->attach = m_attach.get();
    if (workspace.otherInteractiveCount != interactive) {
        workspace.otherInteractiveCount = interactive;
        workspace.update();
    }
    wireWindow(controller);
    if (m_registry)
        refreshWindows();
    QMainWindow* window = controller.window();
    // Mapped, a window takes the focus from the window manager unless it asks not to.
    window->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    window->show();
    // Switched off again right away, because the attribute would also keep later calls of show
    // from activating the window, such as the one in showCurrentWindow.
    window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    // The native window exists only after show, so this filter cannot be installed with the other
    // one further up. It delivers the expose events on which updateBackgroundState depends.
    window->windowHandle()->installEventFilter(this);
    if (activate) {
        window->raise();
        window->activateWindow();
    }
    // The stored width applies only once the window is on screen.
    controller.restoreSidebarWidths();
    controller.layoutCorner();
    controller.focusWorkspace();
    return controller;
}

void AppDelegate::menuNewWindow()
{
    openWindow(WindowList::newWindowIndex(m_windows.indices()));
}

// The filter is removed before the window goes, so that events from its closing no longer come
// back into eventFilter. The refresh afterwards moves the shared state to whichever window is
// current now.
void AppDelegate::closeWindowController(MainWindowController& controller)
{
    controller.window()->removeEventFilter(this);
    m_windows.close(controller);
    refreshState();
}

// Answers whether the close may go ahead. There are three cases: while quitting it always may;
// with two or more windows this one is taken out of the list; the last one is hidden and the
// answer is false.
bool AppDelegate::windowShouldClose(QMainWindow* window)
{
    // Closed by the ending application, not by the user: every window stays
    // in "windows.open" with its selection.
    if (m_quit->quitConfirmed())
        return true;
    MainWindowController* controller = m_windows.controllerForWindow(window);
    if (controller && m_windows.size() > 1) {
        closeWindowController(*controller);
        return true;
    }
    // The last main window is only hidden; the application runs on.
    window->hide();
    return false;
}

// Makes the activated window the current one. Coming back to the same window is passed over, which
// spares a full refresh whenever a dialog or another program was in front for a moment.
void AppDelegate::windowDidBecomeKey(QMainWindow* window)
{
    MainWindowController* controller = m_windows.controllerForWindow(window);
    if (!controller || controller == current())
        return;
    m_windows.setCurrent(controller);
    refreshState();
}

// Receives events from two kinds of objects per window: the native QWindow, for exposure, and the
// QMainWindow, for closing, activation and visibility. Anything else is let through untouched.
bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // Occlusion: a window covered, uncovered or minimised changes its exposure.
    if (qobject_cast<QWindow*>(watched)) {
        if (event->type() == QEvent::Expose)
            updateBackgroundState();
        return false;
    }
    auto* window = qobject_cast<QMainWindow*>(watched);
    if (!window)
        return false;
    switch (event->type()) {
    case QEvent::Close:
        if (!windowShouldClose(window))
            event->ignore();
        // An accepted close returns false and goes on to the window as usual. A refused one
        // returns true, which stops the event here; windowShouldClose has already hidden the
        // window by then.
        return !event->isAccepted();
    case QEvent::WindowActivate:
        windowDidBecomeKey(window);
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        updateBackgroundState();
        break;
    default:
        break;
    }
    return false;
}

// Brings the current window to the front from the tray, the session bus or a notification. A
// minimised window needs showNormal, since show alone would leave it minimised.
void AppDelegate::showCurrentWindow()
{
    QMainWindow* window = mainWindow();
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

// Removes the key from the unseen set and tells whether it was in it, so callers can skip a costly
// refresh when nothing has changed. The set is changed as a copy and then put back.
bool AppDelegate::markSeen(const QString& key)
{
    QSet<QString> unseen = m_attention.unseen();
    const bool wasUnseen = unseen.remove(key);
    m_attention.setUnseen(unseen);
    return wasUnseen;
}

void AppDelegate::applyTreeSelection(WorkspaceView& workspace, const QStringList& keys, SidebarView::SelectMode mode)
{
    // Only a selection of a single session counts as having looked at it. Choosing several rows at
    // once leaves their unread marks in place.
    if (keys.size() == 1 && markSeen(keys.first()))
        refreshState();
    switch (mode) {
    case SidebarView::SelectMode::replace:
        workspace.select(keys, false, true);
        break;
    case SidebarView::SelectMode::toggle:
        workspace.select(keys, true, true);
        break;
    case SidebarView::SelectMode::add:
        workspace.addToSelection(keys);
        break;
    case SidebarView::SelectMode::cursor:
        workspace.select(keys, false, false);
        break;
    }
}

// Connects one window with everything it talks to. The bar's own callbacks are set before the
// accounts add theirs and fill their sections; the extensions come last, when the window is
// otherwise complete.
void AppDelegate::wireWindow(MainWindowController& controller)
{
    WorkspaceView& workspace = *workspaceOf(controller);
    wireWorkspace(controller, workspace);
    wireSidebar(controller, workspace, *sidebarOf(controller));
    wireBar(workspace, *barOf(controller));
    m_services.accounts->wireBar(*barOf(controller));
    m_services.accounts->showAccounts(*barOf(controller));
    m_services.accounts->showUsage(*barOf(controller));
    m_services.extensions->applyWindowUI(controller);
}

void AppDelegate::wireWorkspace(MainWindowController& controller, WorkspaceView& workspace)
{
    QPointer<AppDelegate> self(this);
    QPointer<MainWindowController> window(&controller);
    workspace.onChange = [self] {
        if (self)
            self->refreshState();
    };
    // A released terminal may be wanted by another window that shows the same session. The others
    // are asked to take it up only in the next turn of the event loop, after the releasing window
    // has finished. If that window is gone by then, its pointer is null and all remaining windows
    // are asked.
    workspace.onReleaseTerminal = [self, window] {
        QTimer::singleShot(0, self, [self, window] {
            if (!self)
                return;
            for (MainWindowController* other : self->windows()) {
                if (other != window)
                    workspaceOf(*other)->applyFocus();
            }
        });
    };
    workspace.onFocusChange = [self](const QString& key) {
        if (!self)
            return;
        self->markSeen(key);
        self->refreshState();
    };
    workspace.onActivate = [self](const QString& key) {
        if (self && self->markSeen(key))
            self->refreshState();
    };
    workspace.onEmptyClick = [self] {
        if (self)
            self->m_sessionActions->showNewSession(std::nullopt);
    };
    workspace.onCloseSession = [self](const QString& key, bool force) {
        if (self)
            self->m_sessionActions->confirmCloseSession(key, force);
    };
    workspace.onRenameSession = [self](const QString& key) {
        if (self)
            self->m_sessionActions->renameSession(key);
    };
    // Deferred, since the request comes from inside the workspace and the check can refresh that
    // same workspace at once, for example when the binary is missing.
    workspace.onRecheckCLI = [self] {
        if (self)
            QTimer::singleShot(0, self, [self] { self->checkClaudeExecutable(); });
    };
    workspace.onMoveSession = [self](const QString& key, const QString& target) {
        if (self)
            self->moveSession(key, target);
    };
    // The setting is stored first; the extensions, the menus and the window texts are then brought
    // into the new language from it.
    workspace.onPickLanguage = [self](Settings::Language language) {
        if (!self)
            return;
        Settings::setLanguage(language);
        self->m_services.extensions->sendLocale();
        self->m_mainMenu->rebuild();
        self->refreshWindows();
    };
    workspace.onContextMenu = [self](const QString& key) { return self ? self->m_sessionMenu->sessionContextMenu(key) : nullptr; };
}

// Sets the callbacks of one sidebar. Selection acts on this window's own workspace, while group
// order, favourites and the flat order live in shared stores, so those callbacks refresh all
// windows.
void AppDelegate::wireSidebar(MainWindowController& controller, WorkspaceView& workspace, SidebarView& sidebar)
{
    applySidebarStyle(sidebar);
    Q_UNUSED(controller);
    QPointer<AppDelegate> self(this);
    QPointer<WorkspaceView> view(&workspace);
    sidebar.onSelect = [self, view](const QStringList& keys, SidebarView::SelectMode mode) {
        if (self && view)
            self->applyTreeSelection(*view, keys, mode);
    };
    sidebar.onNewSession = [self](const QString& group) {
        if (self)
            self->m_sessionActions->showNewSession(group);
    };
    sidebar.onNewTerminal = [self](const QString& group) {
        if (self)
            self->m_sessionActions->newTerminalInGroup(group);
    };
    sidebar.onDropFolder = [self](const QString& folder) {
        if (self)
            self->m_sessionActions->pickAgentAndStart(std::nullopt, folder);
    };
    sidebar.onCloseSession = [self](const QString& key, bool force) {
        if (self)
            self->m_sessionActions->confirmCloseSession(key, force);
    };
    sidebar.onCloseGroup = [self](const QString& group, bool force) {
        if (self)
            self->m_sessionActions->confirmCloseGroup(group, force);
    };
    sidebar.onRenameSession = [self](const QString& key) {
        if (self)
            self->m_sessionActions->renameSession(key);
    };
    sidebar.onEditGroup = [self](const QString& group) {
        if (self)
            self->m_sessionActions->showEditGroup(group);
    };
    sidebar.onMoveSession = [self](const QString& key, const QString& target) {
        if (self)
            self->moveSession(key, target);
    };
    sidebar.onPassKey = [self](QKeyEvent* event) {
        if (self)
            self->m_menuCommands->passKeyToFocusedTile(event);
    };
    sidebar.onContextMenu = [self](const QString& key) { return self ? self->m_sessionMenu->sessionContextMenu(key) : nullptr; };
    sidebar.onGroupContextMenu = [self](const QString& group) { return self ? self->m_groupMenu->groupContextMenu(group) : nullptr; };
    sidebar.onToggleFavorite = [self](const QString& group) {
        if (!self)
            return;
        self->m_store.toggleFavorite(group);
        self->refreshWindows();
    };
    // The order is written to the settings and read back in pushWindowState, so every window's
    // flat list follows the one that was dragged.
    sidebar.onReorderFlat = [self](const QStringList& keys) {
        if (!self)
            return;
        quenmarSettingsDefaults().setValue(QStringLiteral("sidebar.flatOrder"), keys);
        self->refreshWindows();
    };
    sidebar.onMoveGroup = [self](const QString& group, const QString& target) {
        if (!self)
            return;
        self->m_store.moveGroup(group, target);
        self->refreshWindows();
    };
    // moveSessions tells whether it changed something; dropping sessions where they already are
    // costs no refresh.
    sidebar.onMoveToGroup = [self](const QStringList& keys, const QString& group) {
        if (self && self->m_store.moveSessions(keys, group))
            self->refreshWindows();
    };
}

// Handles a session dropped on another one. With a1 and a2 in group A and b1 in group B, a1 on a2
// reorders within A, while a1 on b1 moves A to B's place. If either key has no group, nothing
// happens.
void AppDelegate::moveSession(const QString& key, const QString& target)
{
    const std::optional<Group> from = m_store.groupContaining(key);
    const std::optional<Group> to = m_store.groupContaining(target);
    if (!from || !to)
        return;
    // A tile dropped on a tile of another group moves its whole group there.
    if (from->id == to->id)
        m_store.reorderSession(key, target);
    else
        m_store.moveGroup(from->id, to->id);
    refreshWindows();
}

// Layout, zoom and sync act on the window the bar belongs to, through the view pointer. Sorting
// and grouping are settings and reach all windows with the next refreshState.
void AppDelegate::wireBar(WorkspaceView& workspace, StatusBarView& bar)
{
    QPointer<AppDelegate> self(this);
    QPointer<WorkspaceView> view(&workspace);
    bar.onPickLayout = [view](LayoutMode mode) {
        if (view)
            view->setMode(mode);
    };
    bar.onGridColumns = [view](int columns) {
        if (view)
            setGridColumns(*view, columns);
    };
    bar.onScrollColumns = [view](int columns) {
        if (view)
            setScrollColumns(*view, columns);
    };
    bar.onSplit = [view](QChar direction) {
        if (view)
            view->setFocusedSplit(direction);
    };
    bar.onToggleZoom = [view] {
        if (!view || !view->focused)
            return;
        // Zooming changes which tiles are laid out, so the layout is applied before the keyboard
        // goes back to the terminal. Without a focused session there is nothing to enlarge.
        view->zen = !view->zen;
        view->applyFocus();
        view->focusTerminal();
    };
    bar.onToggleAuto = [view] {
        if (!view)
            return;
        Feedback::play(Feedback::Sound::toggle);
        view->toggleAuto();
    };
    bar.onToggleSync = [view] {
        if (!view)
            return;
        Feedback::play(Feedback::Sound::toggle);
        view->sync = !view->sync;
        view->applyFocus();
        view->focusTerminal();
    };
    bar.onCycleSort = [self] {
        if (!self || !self->current())
            return;
        // off → alpha → status → off
        const SidebarSort::Mode now = sidebarOf(*self->current())->sort;
        const auto& modes = SidebarSort::allModes;
        const auto at = std::find(modes.begin(), modes.end(), now);
        // An unknown mode and the last one both lead to the first mode, so the cycle closes and
        // the iterator is not moved past the end. From status, the last of the three, the next
        // click gives off.
        Settings::setSidebarSort(at == modes.end() || at + 1 == modes.end() ? modes.front() : *(at + 1));
        self->refreshState();
    };
    bar.onToggleGrouping = [self] {
        if (!self)
            return;
        quenmarSettingsDefaults().setValue(QStringLiteral("sidebar.grouped"), !Settings::sidebarGrouped());
        Feedback::play(Feedback::Sound::toggle);
        self->refreshState();
    };
    bar.onDismissTip = [self] {
        if (!self)
            return;
        self->m_attention.dismissTip();
        // Calling onTip by hand causes the refresh that takes the tip out of the bars. It relies
        // on wireAttention having set the callback, as calling an empty std::function throws.
        self->m_attention.onTip(std::nullopt);
    };
    bar.onShowUpdate = [self] {
        if (self)
            self->notices().showUpdatePrompt(self->m_updates.available);
    };
    bar.onDetachIdle = [self] {
        if (!self)
            return;
        // The keys are collected before the first one is detached, so the loop works on a fixed
        // list while the terminals change. An empty list beeps, to show that the click was
        // noticed.
        const QStringList keys = self->detachableSessionKeys();
        if (keys.isEmpty()) {
            self->m_sessionActions->beep();
            return;
        }
        Feedback::play(Feedback::Sound::close);
        for (const QString& key : keys)
            self->m_attach->detach(key);
        self->refreshState();
    };
    bar.onSelectWaiting = [self, view] {
        if (self && view)
            view->select(self->waitingKeys(), false, true);
    };
}

void AppDelegate::refreshWindows()
{
    // Hands groups and sessions to every workspace. Without a registry the list is empty and
    // polled is false, by which a workspace can tell "not asked yet" from "no sessions".
    const QList<Session> sessions = m_registry ? m_registry->sessions() : QList<Session>();
    {
        // Each workspace reports its change; the state that follows (every
        // tree rebuilt) costs seconds on a long list and is refreshed once
        // for all of them below.
        const QScopedValueRollback holding(m_holdStateRefresh, true);
        for (MainWindowController* controller : windows()) {
            WorkspaceView& workspace = *workspaceOf(*controller);
            workspace.lastError = m_registry ? m_registry->lastError() : std::nullopt;
            workspace.lastErrorIsMissingBinary = m_registry && m_registry->lastErrorIsMissingBinary();
            workspace.polled = m_registry && m_registry->polled();
            workspace.updateModel(m_store.groups(), sessions);
        }
    }
    refreshState();
}

// Used by the tray and by notifications, whose key may be out of date. A session unknown to the
// current window is ignored, and the window is not brought forward for nothing.
void AppDelegate::revealSession(const QString& key)
{
    const MainWindowController* controller = current();
    if (!controller || !workspaceOf(*controller)->sessions.contains(key))
        return;
    showCurrentWindow();
    focusTile(key);
}

void AppDelegate::focusTile(const QString& key)
{
    MainWindowController* controller = current();
    if (!controller)
        return;
    // A session without a tile gets one first: focus alone passes over it.
    WorkspaceView& workspace = *workspaceOf(*controller);
    if (!workspace.selected.contains(key))
        workspace.addToSelection({key});
    workspace.focus(key, true);
    scrollTreeTo(*controller, key);
}

void AppDelegate::scrollTreeTo(const MainWindowController& controller, const QString& key)
{
    const SidebarView& sidebar = *sidebarOf(controller);
    const std::optional<int> row = sidebar.rowIndex(key);
    // The row may be missing, for instance in a folded group, or the offsets may not cover it yet;
    // in both cases the scroll position stays as it is.
    if (!row || *row >= sidebar.rowOffsets().size() || !controller.sidebarScroll())
        return;
    const SidebarView::RowOffset offset = sidebar.rowOffsets().at(*row);
    const double scale = currentUIScale();
    // Aims at the middle of the row with half its height as the margin, so the whole row becomes
    // visible. A row at 100 with height 40 and scale 1.5 gives half 30 and centre 180, which keeps
    // 150 to 210 in view.
    const int half = int(std::lround(offset.height * scale / 2));
    controller.sidebarScroll()->ensureVisible(0, int(std::lround(offset.y * scale)) + half, 0, half);
}

void AppDelegate::onNextWaiting()
{
    const QStringList keys = waitingKeys();
    if (keys.isEmpty()) {
        QApplication::beep();
        return;
    }
    QString next = keys.first();
    if (MainWindowController* controller = current()) {
        const std::optional<QString>& focused = workspaceOf(*controller)->focused;
        // Moves on from the focused session and wraps round. With a, b and c waiting and c
        // focused, (2 + 1) % 3 is 0 and a comes next. If the focused session is not waiting, the
        // first one is taken.
        if (const qsizetype at = focused ? keys.indexOf(*focused) : -1; at >= 0)
            next = keys.at((at + 1) % keys.size());
    }
    focusTile(next);
}

void AppDelegate::setGridColumns(WorkspaceView& workspace, int columns)
{
    // Zero and negative numbers are all stored as 0, so only one value stands for "no fixed
    // number". The layout is applied to this window here; others read the setting when they next
    // lay out.
    quenmarSettingsDefaults().setValue(QStringLiteral("layout.grid.columns"), columns > 0 ? columns : 0);
    workspace.applyFocus();
}

void AppDelegate::setScrollColumns(WorkspaceView& workspace, int columns)
{
    // Anything below 2 is stored as 1, so the scrolling layout has at least one column.
    quenmarSettingsDefaults().setValue(QStringLiteral("layout.scroll.columns"), columns >= 2 ? columns : 1);
    workspace.applyFocus();
}

// ---- the central refresh

QStringList AppDelegate::waitingKeys() const
{
    // Follows the order of the groups and of the sessions within them, which gives onNextWaiting a
    // stable round. Only sessions of the current window with a terminal count; a waiting session
    // that is detached is left out, just as statusCounts does it.
    QStringList keys;
    if (!current())
        return keys;
    const WorkspaceView& workspace = *workspaceOf(*current());
    for (const Group& group : m_store.groups()) {
        for (const QString& key : group.sessionIds) {
            const auto found = workspace.sessions.constFind(key);
            if (found != workspace.sessions.cend() && found->status() == SessionStatus::waiting && m_attach &&
                m_attach->terminal(key))
                keys.append(key);
        }
    }
    return keys;
}

StatusCounts AppDelegate::statusCounts(const QHash<QString, Session>& sessions) const
{
    StatusCounts counts;
    for (const Session& session : sessions) {
        // Each session is counted once, and a missing terminal outweighs its status: a waiting
        // session without one adds to detached and not to waiting. Before the services start, all
        // sessions count as detached.
        if (!m_attach || !m_attach->terminal(session.id)) {
            ++counts.detached;
            continue;
        }
        switch (session.status()) {
        case SessionStatus::running: ++counts.running; break;
        case SessionStatus::waiting: ++counts.waiting; break;
        case SessionStatus::idle: ++counts.idle; break;
        case SessionStatus::error: ++counts.error; break;
        }
    }
    return counts;
}

// Recomputes the shared state and hands it to every window and the tray. The current window
// supplies the sessions, the focus and the visible tiles for the attention. It does nothing while
// refreshWindows holds it back.
void AppDelegate::refreshState()
{
    if (m_holdStateRefresh)
        return;
    // Stands before the test for a window, so that a failed save is noticed even when no window is
    // there to show it.
    m_saveRetry->watch();
    MainWindowController* key = current();
    if (!key)
        return;
    const WorkspaceView& workspace = *workspaceOf(*key);
    const QHash<QString, Session>& sessions = workspace.sessions;
    m_attention.pruneUnseen(sessions);
    const QStringList waiting = waitingKeys();
    for (MainWindowController* controller : windows())
        pushWindowState(*controller, waiting.size());
    // Remembered after the windows have received their unread marks. m_attention.refresh may
    // change the set, and only then do the sidebars need the marks a second time.
    const QSet<QString> unseenBefore = m_attention.unseen();
    QHash<QString, SessionStatus> statuses;
    for (const Session& session : sessions) {
        // Only sessions with a terminal have a status here. A detached session is left out, so
        // changes in it are not reported as newly waiting or finished.
        if (m_attach && m_attach->terminal(session.id))
            statuses.insert(session.id, session.status());
    }
    const QSet<QString> visible(workspace.tileFrames.keyBegin(), workspace.tileFrames.keyEnd());
    const bool windowIsKey = key->window()->isActiveWindow();
    const auto [becameWaiting, finished] =
        m_attention.refresh(sessions, statuses, waiting, workspace.focused, visible, windowIsKey);
    for (MainWindowController* controller : windows()) {
        SidebarView& sidebar = *sidebarOf(*controller);
        if (m_attention.unseen() != unseenBefore) {
            sidebar.unread = m_attention.unseen();
            sidebar.update();
        }
        sidebar.flash(becameWaiting, finished);
    }
    // The tray shows the registry's sessions. Before there is a registry it gets the current
    // window's, sorted by id.
    if (m_tray)
        m_tray->applyDisplay(m_registry ? m_registry->sessions() : sessionList(sessions), m_attention.unseen());
}

// Copies the shared state into one window's sidebar and bar. waitingCount is passed in because it
// is the same for all windows, whereas the status counts are worked out from this window's
// sessions.
void AppDelegate::pushWindowState(MainWindowController& controller, qsizetype waitingCount)
{
    const WorkspaceView& workspace = *workspaceOf(controller);
    SidebarView& sidebar = *sidebarOf(controller);
    const QSet<QString> selected(workspace.selected.begin(), workspace.selected.end());
    // Compared before the assignment below, since afterwards the difference would be gone. The
    // extra redraw happens only if the selection, the messages or the unread marks have changed.
    bool redraw = sidebar.selected != selected;
    sidebar.selected = selected;
    // A session being previewed outweighs the focused one, so the highlighted row matches what the
    // workspace shows.
    sidebar.setFocused(workspace.preview ? workspace.preview : workspace.focused);
    const SettingsDefaults& settings = quenmarSettingsDefaults();
    sidebar.showMessages = settings.value(QStringLiteral("showLastMessage")).toBool();
    // Ages are shown unless switched off: a setting that was never stored is invalid and would
    // read as false, so it is tested on its own.
    sidebar.showAge = settings.value(QStringLiteral("sidebar.showAge")).toBool() ||
                      !settings.value(QStringLiteral("sidebar.showAge")).isValid();
    sidebar.sort = SidebarSort::modeFromText(settings.value(QStringLiteral("sidebar.sort")).isValid() ? std::optional(settings.value(QStringLiteral("sidebar.sort")).toString()) : std::nullopt);
    sidebar.grouped = Settings::sidebarGrouped();
    sidebar.flatOrder = settings.value(QStringLiteral("sidebar.flatOrder")).toStringList();
    if (settings.value(QStringLiteral("sidebar.style")).toString() == QStringLiteral("compact"))
        sidebar.renderer = std::make_shared<CompactSidebarRenderer>();
    else
        sidebar.renderer = std::make_shared<ClassicSidebarRenderer>();
    QHash<QString, QString> messages;
    if (m_registry) {
        for (auto it = m_registry->lastMessages().cbegin(); it != m_registry->lastMessages().cend(); ++it)
            messages.insert(it.key(), it.value());
    }
    redraw = redraw || sidebar.messages != messages || sidebar.unread != m_attention.unseen();
    sidebar.messages = messages;
    sidebar.unread = m_attention.unseen();
    sidebar.sidebarUpdate(m_store.groups(), sessionList(workspace.sessions));
    if (redraw)
        sidebar.update();

    StatusBarView& bar = *barOf(controller);
    // Changes that are not on disk outweigh any other message.
    bar.errorText = saveErrorText();
    if (!bar.errorText && m_registry)
        bar.errorText = m_registry->lastError();
    if (!bar.errorText)
        bar.errorText = WallpaperPicture::shared().notice();
    bar.versionWarning = m_versionWarning;
    bar.tip = m_attention.tip();
    bar.layoutMode = workspace.mode;
    bar.gridColumns = Settings::gridColumns();
    bar.scrollColumns = Settings::scrollColumns();
    // Without a split text the bar shows 'a'. The test is needed because front must not be called
    // on an empty string.
    bar.split = workspace.focusedSplit().isEmpty() ? QLatin1Char('a') : workspace.focusedSplit().front();
    bar.zoomed = workspace.zen;
    bar.autoMode = workspace.autoMode;
    bar.sync = workspace.sync;
    bar.sort = sidebar.sort;
    bar.grouped = sidebar.grouped;
    bar.counts = statusCounts(workspace.sessions);
    bar.waitingCount = int(waitingCount);
    bar.detachableCount = int(detachableSessionKeys().size());
    m_services.accounts->showAccounts(bar);
    bar.update();
}

// Brings a changed language, theme or scale to the running application. m_paletteLanguage
// remembers the language last applied, since the theme's changes say nothing about it. The palette
// is rebuilt for any of these, the extensions hear only of a new language.
void AppDelegate::applyAppearance()
{
    const Settings::Language language = Settings::language();
    const ThemeNotifier::Changes changes = ThemeNotifier::instance().applySettings();
    if (language != m_paletteLanguage || changes.any()) {
        replacePalette();
        if (language != m_paletteLanguage)
            m_services.extensions->sendLocale();
        m_paletteLanguage = language;
    }
    if (changes.theme)
        applyMenuPalette(ColorTheme::current());
    if (changes.scale)
        applyMenuFont(currentUIScale());
    for (MainWindowController* controller : windows())
        controller->applyTheme(changes.theme);
    if (changes.any() && m_sheets && m_sheets->overlay())
        m_sheets->overlay()->applyTheme();
    if (m_attach)
        m_attach->applyAppearance();
    for (MainWindowController* controller : windows()) {
        if (SidebarView* sidebar = sidebarOf(*controller))
            applySidebarStyle(*sidebar);
    }
    // Comes last, when theme, fonts and renderers are in place, so that the rows are laid out with
    // the new measures.
    refreshWindows();
}

void AppDelegate::applySidebarStyle(SidebarView& sidebar)
{
    const auto style = Settings::sidebarStyle() == Settings::SidebarStyle::compact ? SidebarRenderer::Style::compact
                                                                                   : SidebarRenderer::Style::classic;
    // An unchanged style keeps its renderer and costs no repaint. The current renderer is
    // dereferenced here, so a sidebar has to come with one from its own construction.
    if (sidebar.renderer->style() == style)
        return;
    // The rows take the new renderer's heights at the refresh that follows.
    sidebar.renderer = SidebarRenderer::forStyle(style);
    sidebar.update();
}

// ---- the process

void AppDelegate::configureApplication()
{
    // Called once the QApplication exists and before the first window is made, so that the style
    // and the name are in force for all of them.
    QApplication::setStyle(new OverlayScrollStyle);
    QApplication::setApplicationName(QStringLiteral("Quenmar"));
    // The what's-new notice finds its change-log section by this version.
    QApplication::setApplicationVersion(QStringLiteral(QUENMAR_VERSION));
    QApplication::setOrganizationDomain(QStringLiteral("de.ostrel.quenmar"));
    // Wayland compositors match the windows to the launcher entry by this name.
    QApplication::setDesktopFileName(QStringLiteral("de.ostrel.quenmar"));
    // Closing the last window hides it; only the quit road ends the application.
    QApplication::setQuitOnLastWindowClosed(false);
}

// Runs the application from start to end and returns its exit status. The delegate lives in an
// inner scope, so its windows and services are gone before the last settings are written and the
// pools are waited for, while the QApplication is still there.
int AppDelegate::runDesktop(int argc, char** argv)
{
    // A vanished reader (a socket peer, a closed log pipe) must fail a write,
    // not end the application.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication application(argc, argv);
    configureApplication();
    int status = 0;
    {
        AppDelegate::Services services;
        services.accounts = std::make_unique<LiveAccountServices>();
        services.history = std::make_unique<LiveHistoryServices>();
        services.extensions = std::make_unique<LiveExtensionServices>();
        services.localModels = std::make_unique<LiveLocalModelServices>();
        services.stats = std::make_unique<LiveStatsServices>();
        AppDelegate delegate(std::move(services), nullptr);
        // Queued, so that the launch runs inside the event loop. It may call
        // QCoreApplication::exit, and a call before exec has begun would have no effect.
        QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
        status = QApplication::exec();
    }
    // The settings changed last, by the quit itself among them, go out now;
    // a settings file held by another program ends the process without them.
    bool held = false;
    const std::optional<QString> unsaved = settingsLeftUnsaved(held);
    if (held) {
        // Tells of a loss only if the quit road has not already said the same text. A change made
        // after that gives a different text and is reported.
        if (unsaved && unsaved != settingsSaidLost)
            QuitController::reportLost(*unsaved);
        // _Exit runs no destructors and does not write buffered output, so the streams are flushed
        // by hand first. Ending this way avoids waiting for a thread that is stuck on the settings
        // file.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    // Everything that holds the user's data is written by now. Work still
    // waiting on another program (a keyring prompt, a remote host) would
    // hold the process at the application's end for as long as it waits.
    if (!poolWorkEnded(poolGrace)) {
        qCWarning(lcApp) << "Hintergrundarbeit läuft noch: Quenmar endet ohne auf sie zu warten";
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

}  // namespace quenmar
