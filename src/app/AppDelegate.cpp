#include "app/AppDelegate.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

namespace quenmar {

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {}

AppDelegate::~AppDelegate()
{
    delete m_mainWindow;
}

void AppDelegate::applicationDidFinishLaunching()
{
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
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
}

}  // namespace quenmar
