#pragma once

#include "control/ControlDispatcher.h"
#include "control/ControlServer.h"
#include "sessions/AttachManager.h"
#include "sessions/SessionRegistry.h"
#include "ui/MainWindowController.h"
#include "ui/SheetPresenter.h"

#include <QObject>
#include <QPointer>

#include <QMainWindow>

#include <memory>

namespace quenmar {

// Owns the long-lived objects of the desktop application for the whole run.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // Called once the event loop is about to run.
    void applicationDidFinishLaunching();

    QMainWindow* mainWindow() const { return m_window ? m_window->window() : nullptr; }
    MainWindowController* windowController() const { return m_window.get(); }
    // Everything modal over the window goes through here.
    SheetPresenter& sheets() { return m_sheets; }

    // Opens window 0: on screen, its sidebar widths applied, the keyboard
    // in its workspace.
    void openMainWindow();

    // Listens on quenmar.sock in the data folder; a failure is logged and
    // the application runs on without remote control.
    void startControlServer();
    ControlServer* controlServer() const { return m_controlServer.get(); }
    // Where control requests are answered; the session store plugs its
    // status handling in here.
    ControlDispatcher& controlDispatcher() { return m_controlDispatcher; }

    // Finds claude and the login environment off the main thread, then
    // opens the session list and lets `status` reports reach it.
    void startSessionRegistry();
    SessionRegistry* sessionRegistry() const { return m_registry.get(); }
    AttachManager* attachManager() const { return m_attachManager.get(); }

    // Links ~/.local/bin/quenmar to this executable and says how it went.
    void menuInstallCLI();

    // Creates the application object and the delegate and runs the event loop.
    static int runDesktop(int argc, char** argv);

private:
    std::unique_ptr<MainWindowController> m_window;
    SheetPresenter m_sheets{[this] { return m_window.get(); }, [] { return nullptr; }};
    ControlDispatcher m_controlDispatcher;
    std::unique_ptr<ControlServer> m_controlServer;
    std::unique_ptr<AttachManager> m_attachManager;
    std::unique_ptr<SessionRegistry> m_registry;
};

}  // namespace quenmar
