/*
 * Keeps a tray icon, its tool tip and its menu in step with the sessions passed to applyDisplay.
 * Each refresh reads the display setting, sorts the sessions with StatusMenu and hands the result
 * to setLook and setEntries, which remember what was last shown and touch the tray only on a
 * difference. Clicks go the other way: they end in the onFocus, onNextWaiting and onOpen
 * callbacks, which start as empty functions.
 */
#include "statusbar/StatusItemController.h"

#include "model/GroupStore.h"
#include "statusbar/StatusMenu.h"
#include "statusbar/TrayIcons.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace quenmar {

StatusItemController::StatusItemController(const GroupStore& store, const Clock& clock, QObject* parent)
    : QObject(parent), m_store(store), m_clock(clock), m_menu(std::make_unique<QMenu>()),
      m_item(new QSystemTrayIcon(this))
{
    m_item->setContextMenu(m_menu.get());
    // Panels that send a click instead of opening the menu on it.
    connect(m_item, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            activate();
    });
    // m_badge starts at -1, so this first call passes the comparison in setLook and gives the item
    // its icon before show().
    setLook({}, 0);
    setEntries(StatusMenu::build({}, store, {}, {}));
    if (Settings::statusBarDisplay() != StatusMenu::Display::hidden)
        m_item->show();
}

// m_menu is a member and is destroyed before the QObject base deletes its child m_item, so the
// item outlives the menu for a moment.
StatusItemController::~StatusItemController()
{
    // The tray must let go of the menu before it goes.
    m_item->setContextMenu(nullptr);
}

void StatusItemController::applyDisplay(const QList<Session>& sessions, const QSet<QString>& unread)
{
    const StatusMenu::Display display = Settings::statusBarDisplay();
    m_item->setVisible(display != StatusMenu::Display::hidden);
    // Title, badge and entries keep their last values while hidden; the next call with a visible
    // setting brings them up to date.
    if (display == StatusMenu::Display::hidden)
        return;
    QHash<QString, Session> byKey;
    for (const Session& session : sessions)
        byKey.insert(session.id, session);
    const StatusMenu::Lists lists = StatusMenu::collect(m_store, byKey, unread);
    if (display == StatusMenu::Display::full)
        setLook(StatusMenu::titleText(lists.waiting.size(), lists.fresh.size()), static_cast<int>(lists.waiting.size()));
    else
        setLook({}, 0);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.now().time_since_epoch()).count());
    setEntries(StatusMenu::build(lists, m_store, byKey, now));
}

void StatusItemController::select(const QVariant& sessionKey)
{
    if (sessionKey.typeId() == QMetaType::QString)
        onFocus(sessionKey.toString());
}

void StatusItemController::nextWaiting() { onNextWaiting(); }
void StatusItemController::open() { onOpen(); }

void StatusItemController::activate()
{
    // StatusMenu::build puts waiting sessions first and gives only them the clock, so looking at
    // the first entry is enough.
    if (!m_entries.isEmpty() && m_entries.first().image == StatusMenuEntry::Image::clock)
        onFocus(m_entries.first().sessionKey);
    else
        onOpen();
}

void StatusItemController::setLook(const QString& title, int badge)
{
    if (title == m_title && badge == m_badge)
        return;
    m_title = title;
    // A tray shows no text: the counts go to the tool tip, the waiting ones
    // also onto the icon.
    m_item->setToolTip(QStringLiteral("Quenmar") + title);
    // Compares with the old m_badge, so it must run before the assignment below. A change of title
    // alone doesn't redraw the icon.
    if (badge != m_badge)
        m_item->setIcon(TrayIcons::item(badge));
    m_badge = badge;
}

void StatusItemController::setEntries(const QList<StatusMenuEntry>& entries)
{
    // The desktop re-reads the whole menu on every change: leave it alone
    // while nothing changed.
    if (entries == m_entries && !m_menu->isEmpty())
        return;
    m_entries = entries;
    m_menu->clear();
    for (const StatusMenuEntry& entry : entries) {
        if (entry.separator) {
            m_menu->addSeparator();
            continue;
        }
        // Qt takes a single & as a shortcut mark, so a title such as "R&D" is passed as "R&&D" to
        // show unchanged.
        QAction* action = m_menu->addAction(TrayIcons::entry(entry.image), QString(entry.title).replace(QStringLiteral("&"), QStringLiteral("&&")));
        action->setEnabled(entry.enabled);
        switch (entry.action) {
        case StatusMenuEntry::Action::select:
            action->setData(entry.sessionKey);
            connect(action, &QAction::triggered, this, [this, action] { select(action->data()); });
            break;
        case StatusMenuEntry::Action::nextWaiting:
            connect(action, &QAction::triggered, this, &StatusItemController::nextWaiting);
            break;
        case StatusMenuEntry::Action::open:
            connect(action, &QAction::triggered, this, &StatusItemController::open);
            break;
        case StatusMenuEntry::Action::none: break;
        }
    }
}

}  // namespace quenmar
