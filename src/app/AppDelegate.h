#pragma once

#include <QObject>
#include <QPointer>

#include <QMainWindow>

namespace quenmar {

// Owns the long-lived objects of the desktop application for the whole run.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // Called once the event loop is about to run.
    void applicationDidFinishLaunching();

    QMainWindow* mainWindow() const { return m_mainWindow; }

    // Creates the application object and the delegate and runs the event loop.
    static int runDesktop(int argc, char** argv);

private:
    QPointer<QMainWindow> m_mainWindow;
};

}  // namespace quenmar
