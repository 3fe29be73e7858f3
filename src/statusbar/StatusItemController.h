#pragma once

#include "core/Clock.h"
#include "model/Session.h"
#include "statusbar/StatusMenuEntry.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace quenmar {

class GroupStore;

// The application's item in the system tray: a badge with the number of
// waiting sessions, and a menu of the waiting sessions and the finished ones
// not yet seen, so one click brings a session's tile forward. Main thread.
class StatusItemController : public QObject {
public:
    explicit StatusItemController(const GroupStore& store, const Clock& clock = Clock::system(),
                                  QObject* parent = nullptr);
    ~StatusItemController() override;

    std::function<void(const QString&)> onFocus = [](const QString&) {};
    std::function<void()> onNextWaiting = [] {};
    std::function<void()> onOpen = [] {};

    // From the central refresh: every session of the registry and the keys
    // the attention tracker counts as unseen.
    void applyDisplay(const QList<Session>& sessions, const QSet<QString>& unread);

    // The menu's actions.
    void select(const QVariant& sessionKey);
    void nextWaiting();
    void open();
    // A click on the item itself: the window comes back, with the first
    // waiting session as the menu's first entry would bring it.
    void activate();

    const QList<StatusMenuEntry>& entries() const { return m_entries; }
    // The counts text of `full` (with its two leading spaces), else "".
    const QString& title() const { return m_title; }
    // The number on the icon's badge; 0 shows none.
    int badge() const { return m_badge; }
    QSystemTrayIcon& item() { return *m_item; }
    QMenu& menu() { return *m_menu; }

private:
    void setEntries(const QList<StatusMenuEntry>& entries);
    void setLook(const QString& title, int badge);

    const GroupStore& m_store;
    const Clock& m_clock;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_item;
    QList<StatusMenuEntry> m_entries;
    QString m_title;
    int m_badge = -1;
};

}  // namespace quenmar
