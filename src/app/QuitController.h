#pragma once

#include "model/Session.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace quenmar {

class AttachManager;
class SessionRegistry;
class SheetPresenter;

// The one road out of the application. The menu, the signals and the bus
// all ask `requestQuit`; while terminals run the request is refused, the
// sessions are listed for confirmation, their processes end with a grace
// time, and only then does the application quit for good.
class QuitController : public QObject {
    Q_OBJECT
public:
    static constexpr double graceSeconds = 5;

    struct Hooks {
        std::function<AttachManager*()> attach = [] { return nullptr; };
        std::function<SessionRegistry*()> registry = [] { return nullptr; };
        std::function<SheetPresenter&()> sheets;
        // Shows the current window, raises and activates it.
        std::function<void()> bringForward = [] {};
        // Stops the servers and services on the way out.
        std::function<void()> stopServices = [] {};
        // Ends the event loop; QCoreApplication::quit in the application.
        std::function<void()> terminate;
        // Starts the next instance once this one has ended.
        std::function<void()> relaunch;
        // Writes every store once more; what still could not be written.
        std::function<QStringList()> saveStores = [] { return QStringList(); };
        // Stores how the windows stand, while the terminals still run.
        std::function<void()> rememberWindows = [] {};
    };

    explicit QuitController(Hooks hooks, QObject* parent = nullptr);

    // Whether a termination request may pass now; otherwise the confirmation
    // has started.
    bool shouldTerminate();
    // Menu, signal or bus: terminates when `shouldTerminate` lets it.
    void requestQuit();
    // A termination signal. SIGTERM and SIGHUP come when the session ends or
    // the terminal closes, with nobody there to answer: they quit without
    // the question. SIGINT asks like the menu while a window shows.
    void quitOnSignal(int signal, bool windowShown);
    // Ends the sessions within the grace time and quits, asking nothing.
    void quitWithoutAsking();
    void restart();
    void confirmQuit(bool restart);
    void shutDownAndTerminate(bool restart);
    // Runs once as the application ends, whichever way it ends.
    void willTerminate();

    bool quitConfirmed() const { return m_quitConfirmed; }
    bool relaunchOnTerminate() const { return m_relaunchOnTerminate; }

    static QString quitTitle(bool restart, qsizetype busyCount);
    // Says in the log and on standard error which changes the end of the
    // process loses, and why.
    static void reportLost(const QString& unsaved);
    // What the settings file still lacks after one more write within `grace`,
    // said as the other stores say theirs; nothing when all of it is in.
    // `held` tells whether that write was still under way.
    static std::optional<QString> settingsLeftUnsaved(std::chrono::milliseconds grace, bool& held);
    // The dialog's text over the sessions that have a terminal.
    static QString quitMessage(const QList<Session>& running);

private:
    void askOrShutDown(bool restart);
    void finish(bool restart);
    // Once, at the first step out: later the windows lose their terminals.
    void rememberWindows();

    Hooks m_hooks;
    bool m_quitConfirmed = false;
    bool m_relaunchOnTerminate = false;
    bool m_terminated = false;
    bool m_shuttingDown = false;
    bool m_windowsRemembered = false;
};

}  // namespace quenmar
