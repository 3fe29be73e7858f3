#include "app/AppDelegate.h"

#include "core/InstanceLock.h"
#include "core/Profile.h"
#include "core/QuitMarker.h"
#include "model/Settings.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "ui/Localization.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

namespace quenmar {

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {}

AppDelegate::~AppDelegate()
{
    delete m_mainWindow;
}

void AppDelegate::applicationDidFinishLaunching()
{
    themePinMigration(quenmarSettingsDefaults());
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

    m_mainWindow = new QMainWindow;
    m_mainWindow->setWindowTitle(QStringLiteral("Quenmar"));
    m_mainWindow->resize(1200, 800);
    m_mainWindow->show();
}

int AppDelegate::runDesktop(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenmar"));
    QApplication::setOrganizationDomain(QStringLiteral("de.ostrel.quenmar"));
    QApplication::setDesktopFileName(QStringLiteral("de.ostrel.quenmar"));
    // Closing the last window does not quit.
    QApplication::setQuitOnLastWindowClosed(false);
    AppDelegate delegate;
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { removeTemporaryProfile(); });
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
}

}  // namespace quenmar
