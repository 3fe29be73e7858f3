#pragma once

#include "ui/MainWindowController.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace quenmar {

// The open main windows in opening order, the current one, and their
// indices stored under "windows.open" so the next launch reopens them.
class WindowList {
public:
    static constexpr const char* openKey = "windows.open";
    // What a start restores besides the windows: the one in front, and for
    // each running terminal the window whose tile held it (a session may be
    // a tile in several windows; its terminal is in one of them).
    static constexpr const char* currentKey = "windows.current";
    static constexpr const char* terminalsKey = "windows.terminals";

    // The stored indices, ascending; anything but a non-empty list of
    // integers means the first window alone.
    static QList<int> storedIndices(const QVariant& value);
    // The smallest index from 1 up that no open window has.
    static int newWindowIndex(const QList<int>& open);
    // The settings a window keeps under its suffix.
    static QStringList windowKeys(int index);
    // The stored window of each terminal; anything but a whole number is
    // no window.
    static QHash<QString, int> storedTerminalWindows(const QVariant& value);
    // The window stored as the one in front when it is among `open`, else
    // the first of them.
    static int storedFront(const QVariant& value, const QList<int>& open);

    using Build = std::function<std::unique_ptr<MainWindowController>(int index, MainWindowController* placeBeside)>;
    explicit WindowList(Build build) : m_build(std::move(build)) {}

    // Builds the window beside the one opened last, appends it and makes it
    // current; stores the indices.
    MainWindowController& open(int index);
    // Takes the window out, removes its settings and stores the indices;
    // the controller is torn down and deleted later.
    void close(MainWindowController& controller);

    MainWindowController* current() const { return m_current; }
    // Stores the current window and where each running terminal is shown.
    void storeFront(const QHash<QString, int>& terminalWindows) const;
    void setCurrent(MainWindowController* controller) { m_current = controller; }
    QList<MainWindowController*> windows() const;
    QList<int> indices() const;
    MainWindowController* controllerForWindow(const QObject* window) const;
    std::size_t size() const { return m_windows.size(); }

private:
    void storeIndices() const;

    Build m_build;
    std::vector<std::unique_ptr<MainWindowController>> m_windows;
    MainWindowController* m_current = nullptr;
};

}  // namespace quenmar
