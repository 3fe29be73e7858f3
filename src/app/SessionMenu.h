#pragma once

#include "app/MenuItem.h"
#include "model/Session.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QMenu;

namespace quenmar {

class AppDelegate;

// One set of session commands for three places: a session row's and a
// tile's context menu, and the main menu's "Session" menu. An item made
// for a session key acts on that session; one made without acts on the
// focused session of the current window at the moment it runs. Every
// lookup goes through the current window's workspace. Main thread only.
class SessionMenu {
public:
    explicit SessionMenu(AppDelegate& delegate);

    // The eleven items; with `withKeys` "Fortsetzen" and "Stoppen" show
    // their keys.
    QList<MenuItem> sessionMenuItems(const std::optional<QString>& key, bool withKeys) const;
    // The context menu's items: nothing when no window is open or its
    // workspace does not know the session.
    std::optional<QList<MenuItem>> contextMenuItems(const QString& key) const;
    // The same as a menu that deletes itself once closed; null for none.
    QMenu* sessionContextMenu(const QString& key) const;
    // The session an item acts on.
    std::optional<Session> targetSession(const std::optional<QString>& key) const;

    bool canResume(const std::optional<QString>& key) const;
    bool canStop(const std::optional<QString>& key) const;
    bool canRemoveFromView(const std::optional<QString>& key) const;
    bool hasTarget(const std::optional<QString>& key) const { return targetSession(key).has_value(); }

    void resume(const std::optional<QString>& key);
    void stop(const std::optional<QString>& key);
    void close(const std::optional<QString>& key);
    void isolate(const std::optional<QString>& key);
    void removeFromView(const std::optional<QString>& key);
    void newHere(const std::optional<QString>& key);
    void copyPath(const std::optional<QString>& key);
    void showInFileManager(const std::optional<QString>& key);

    // The questions before stopping and closing a session; they beep until
    // connected.
    std::function<void(const QString& key)> confirmStopSession;
    std::function<void(const QString& key, bool force)> confirmCloseSession;
    // The file manager at a folder (replaceable for tests).
    std::function<void(const QString& folder)> showFolder;

private:
    AppDelegate& m_delegate;
};

}  // namespace quenmar
