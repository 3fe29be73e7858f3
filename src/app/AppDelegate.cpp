#include "app/AppDelegate.h"

#include "sessions/Feedback.h"

#include "app/ApplicationIcon.h"

#include "control/CommandLineInstaller.h"
#include "control/StatusReporting.h"
#include "core/CommandLineClient.h"
#include "core/Relaunch.h"
#include "core/InstanceLock.h"
#include "core/Profile.h"
#include "core/QuitMarker.h"
#include "model/Settings.h"
#include "sessions/ClaudeCLI.h"
#include "sessions/Feedback.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "statusbar/StatusBarView.h"
#include "ui/Localization.h"
#include "ui/ThemeNotifier.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace quenmar {

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {}

AppDelegate::~AppDelegate()
{
    if (m_controlServer)
        m_controlServer->stop();
    m_controlDispatcher.reportStatus = nullptr;
    m_sheets.dismiss();
    m_window.reset();
}

void AppDelegate::startControlServer()
{
    const std::string path = (profileDataFolder() / CommandLineClient::socketFileName).string();
    QPointer<AppDelegate> self(this);
    auto server = std::make_unique<ControlServer>(
        path, [self](const ControlRequest& request, std::int32_t peerPid, const ControlServer::Reply& reply) {
            reply(self ? self->m_controlDispatcher.answer(request, peerPid) : ControlResponse::quitting());
        });
    if (auto started = server->start(); !started) {
        qCCritical(lcApp).noquote() << "Steuer-Socket:" << QString::fromStdString(started.error().message);
        return;
    }
    m_controlServer = std::move(server);
}

void AppDelegate::startSessionRegistry()
{
    QPointer<AppDelegate> self(this);
    locateClaudeBinary().then(this, [self](const ClaudeCLI& cli) {
        if (!self)
            return;
        const QString path = QString::fromStdString((profileDataFolder() / "sessions.json").string());
        self->m_attachManager = std::make_unique<AttachManager>(cli);
        self->m_registry = std::make_unique<SessionRegistry>(cli, path);
        // Without the terminals' processes every pass would take each
        // session for dead and forget what its hooks reported.
        self->m_registry->setPids([attach = QPointer<AttachManager>(self->m_attachManager.get())] {
            return attach ? attach->childPids() : QMap<qint64, QString>();
        });
        self->m_controlDispatcher.reportStatus = statusReportsTo(*self->m_registry);
        self->m_registry->startPolling(2, 5);
    });
}

void AppDelegate::menuInstallCLI()
{
    const std::string executable = ownExecutable();
    const auto outcome = CommandLineInstaller::install(executable.empty() ? std::nullopt : std::optional(executable),
                                                       QDir::homePath().toStdString());
    m_sheets.showMessage(outcome.title, outcome.text);
}

void AppDelegate::applicationDidFinishLaunching()
{
    themePinMigration(quenmarSettingsDefaults());
    ThemeNotifier::installTerminalTheme();
    // Animations follow the desktop's reduce-motion setting while the application runs.
    Feedback::observeReduceMotion();
    Settings::onLanguageChange = &Localization::apply;
    Localization::apply(Settings::language());

    if (const auto& folder = Profile::currentDataFolder(); !folder) {
        std::fprintf(stderr, "quenmar: %s\n", folder.error().message.c_str());
        QCoreApplication::exit(1);
        return;
    }
    const InstanceLock lock = acquireInstanceLock(profileDataFolder());
    if (lock.runningInstance) {
        // Until the control socket can ask it to come forward, the running
        // instance is only named.
        const QString message = localized("Quenmar läuft auf diesem Profil schon (Prozess %1).").arg(*lock.runningInstance);
        std::fprintf(stderr, "quenmar: %s\n", qPrintable(message));
        QCoreApplication::exit(1);
        return;
    }
    if (lock.heldByStranger)
        qCCritical(lcProfile).noquote() << QString::fromUtf8(InstanceLock::strangerMessage.data(),
                                                            static_cast<qsizetype>(InstanceLock::strangerMessage.size()));
    removeQuitMarker(profileDataFolder());
    cleanUpStaleTemporaryProfiles();
    // Without the icon in the program the desktop's generic icon stays.
    if (const QIcon icon = ApplicationIcon::load(); !icon.isNull())
        QApplication::setWindowIcon(icon);
    // Only after the lock: a second instance must not take over the running
    // one's socket.
    startControlServer();
    startSessionRegistry();

    openMainWindow();
}

void AppDelegate::openMainWindow()
{
    // The tree and the workspace hold their places until their own views come.
    MainWindowViews views;
    views.bar = new StatusBarView;
    m_window = std::make_unique<MainWindowController>(0, nullptr, views);
    QMenu* appMenu = m_window->window()->menuBar()->addMenu(QStringLiteral("Quenmar"));
    appMenu->addAction(localized("Kommandozeilen-Tool installieren …"), this, &AppDelegate::menuInstallCLI);
    m_window->window()->show();
    m_window->window()->raise();
    m_window->window()->activateWindow();
    // The stored width applies only once the window is on screen.
    m_window->restoreSidebarWidths();
    m_window->layoutCorner();
    m_window->focusWorkspace();
}

int AppDelegate::runDesktop(int argc, char** argv)
{
    // A vanished reader (a socket peer, a closed log pipe) must fail a write,
    // not end the application.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenmar"));
    QApplication::setOrganizationDomain(QStringLiteral("de.ostrel.quenmar"));
    // Wayland compositors match the windows to the launcher entry by this name.
    QApplication::setDesktopFileName(QStringLiteral("de.ostrel.quenmar"));
    // Closing the last window does not quit.
    QApplication::setQuitOnLastWindowClosed(false);
    AppDelegate delegate;
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [&delegate] {
        if (delegate.controlServer())
            delegate.controlServer()->stop();
        removeTemporaryProfile();
    });
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
}

}  // namespace quenmar
