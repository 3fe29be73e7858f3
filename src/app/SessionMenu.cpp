/*
 * Builds the session command items, decides which are enabled and carries them out. Every
 * predicate and command resolves its session through targetSession at the time it is called, so an
 * item holds only an optional key and no session data. Commands then work on the current
 * workspace's selection, the attach manager or the session's folder. Stopping and closing are
 * handed to replaceable callbacks, which must be connected before these two do more than beep.
 */
#include "app/SessionMenu.h"

#include "app/AppDelegate.h"
#include "app/GroupMenu.h"
#include "app/MainMenu.h"
#include "app/MenuWidgets.h"
#include "app/MoveToGroupMenu.h"
#include "platform/Localized.h"
#include "platform/Opener.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>

namespace quenmar {

SessionMenu::SessionMenu(AppDelegate& delegate) : m_delegate(delegate)
{
    // Calling an empty std::function throws, so both questions get a harmless default until real
    // handlers are assigned.
    confirmStopSession = [](const QString&) { QApplication::beep(); };
    confirmCloseSession = [](const QString&, bool) { QApplication::beep(); };
    showFolder = &Opener::showFolder;
}

QList<MenuItem> SessionMenu::sessionMenuItems(const std::optional<QString>& key, bool withKeys) const
{
    // Building items changes nothing here, but their handlers call non-const commands later. They
    // capture this raw pointer, so no item may be run after this object is gone.
    auto* self = const_cast<SessionMenu*>(this);
    auto command = [&](const char* title, const char* action, void (SessionMenu::*run)(const std::optional<QString>&),
                       std::function<bool()> enabled) {
        // The key is captured by value because the handler outlives this call. A missing key stays
        // missing in the capture: built while A has the focus and run while B has it, the item
        // acts on B.
        MenuItem item = MenuItem::command(localized(title), QString::fromLatin1(action), [self, key, run] { (self->*run)(key); },
                                          withKeys ? MainMenu::menuKey(action) : std::nullopt);
        if (key)
            item.value = *key;
        item.enabled = std::move(enabled);
        return item;
    };
    auto target = [self, key] { return self->hasTarget(key); };
    return {
        command("Fortsetzen", "menuContextResume", &SessionMenu::resume, [self, key] { return self->canResume(key); }),
        command("Stoppen", "menuContextStop", &SessionMenu::stop, [self, key] { return self->canStop(key); }),
        command("Entfernen …", "menuContextClose", &SessionMenu::close, target),
        MenuItem::separator(),
        command("Nur diese zeigen", "menuContextIsolate", &SessionMenu::isolate, target),
        command("Aus Ansicht nehmen", "menuContextRemoveFromView", &SessionMenu::removeFromView,
                [self, key] { return self->canRemoveFromView(key); }),
        command("Neue Session hier", "menuContextNewHere", &SessionMenu::newHere, target),
        MoveToGroupMenu::menuItem(m_delegate, key ? std::optional(QStringList{*key}) : std::nullopt,
                                  localized("Verschieben nach")),
        MenuItem::separator(),
        command("Pfad kopieren", "menuContextCopyPath", &SessionMenu::copyPath, target),
        command("Im Dateimanager zeigen", "menuContextShowInFinder", &SessionMenu::showInFileManager, target),
    };
}

std::optional<QList<MenuItem>> SessionMenu::contextMenuItems(const QString& key) const
{
    const MainWindowController* window = m_delegate.current();
    if (!window || !AppDelegate::workspaceOf(*window)->sessions.contains(key))
        return std::nullopt;
    QList<MenuItem> items = sessionMenuItems(key, false);
    const QStringList& selected = AppDelegate::workspaceOf(*window)->selected;
    // The extra item appears only when the clicked session belongs to a selection of at least two.
    // With A, B and C selected, a click on B adds a move for all three, while a click on D offers
    // only D's own move.
    if (selected.size() > 1 && selected.contains(key)) {
        // The single-session move item is recognised by its fill callback, not by its position, so
        // reordering the list keeps the two moves adjacent. The list must contain such an item for
        // the insertion point to be valid.
        const auto move = std::find_if(items.begin(), items.end(), [](const MenuItem& item) { return bool(item.fill); });
        items.insert(move + 1, MoveToGroupMenu::menuItem(m_delegate, selected,
                                                         localized("Auswahl verschieben nach (%1)").arg(selected.size())));
    }
    // The separator is added only together with a group submenu, so a session without a group
    // leaves no stray line at the end.
    if (const std::optional<Group> group = m_delegate.store().groupContaining(key)) {
        if (auto groupItems = m_delegate.groupMenu().groupContextMenuItems(group->id)) {
            items.append(MenuItem::separator());
            items.append(MenuItem::menu(localized("Gruppe „%1“").arg(group->name), *groupItems));
        }
    }
    return items;
}

QMenu* SessionMenu::sessionContextMenu(const QString& key) const
{
    const auto items = contextMenuItems(key);
    return items ? MenuWidgets::makePopup(QString(), *items) : nullptr;
}

std::optional<Session> SessionMenu::targetSession(const std::optional<QString>& key) const
{
    const MainWindowController* window = m_delegate.current();
    if (!window)
        return std::nullopt;
    const WorkspaceView& workspace = *AppDelegate::workspaceOf(*window);
    // A given key wins and never falls back to the focused session, so a command cannot hit a
    // different session than the one its menu was opened on.
    const std::optional<QString> wanted = key ? key : workspace.focused;
    if (!wanted)
        return std::nullopt;
    return workspace.session(*wanted);
}

bool SessionMenu::canResume(const std::optional<QString>& key) const
{
    const auto session = targetSession(key);
    // With a target and an attach manager, exactly one of canResume and canStop is true, as both
    // test the same terminal lookup. Without either, both are false.
    return session && m_delegate.attachManager() && !m_delegate.attachManager()->terminal(session->id);
}

bool SessionMenu::canStop(const std::optional<QString>& key) const
{
    const auto session = targetSession(key);
    return session && m_delegate.attachManager() && m_delegate.attachManager()->terminal(session->id);
}

bool SessionMenu::canRemoveFromView(const std::optional<QString>& key) const
{
    const auto session = targetSession(key);
    // A session from targetSession proves that a current window exists, which is why current() is
    // dereferenced without a check. The session test must stay first.
    return session && AppDelegate::workspaceOf(*m_delegate.current())->selected.contains(session->id);
}

void SessionMenu::resume(const std::optional<QString>& key)
{
    const auto session = targetSession(key);
    AttachManager* attach = m_delegate.attachManager();
    // Checked again here because the state may have changed since the item was enabled.
    if (!session || !attach)
        return;
    attach->startAgentSession(*session);
    AppDelegate::workspaceOf(*m_delegate.current())->select({session->id}, false, true);
}

void SessionMenu::stop(const std::optional<QString>& key)
{
    // Passes on the resolved id, not the key, which is empty when the focused session is meant.
    if (const auto session = targetSession(key))
        confirmStopSession(session->id);
}

void SessionMenu::close(const std::optional<QString>& key)
{
    if (const auto session = targetSession(key))
        confirmCloseSession(session->id, false);
}

void SessionMenu::isolate(const std::optional<QString>& key)
{
    if (const auto session = targetSession(key))
        AppDelegate::workspaceOf(*m_delegate.current())->select({session->id}, false, true);
}

void SessionMenu::removeFromView(const std::optional<QString>& key)
{
    // Differs from isolate only in the second argument to select. canRemoveFromView enables the
    // item only for a session that is already selected.
    if (const auto session = targetSession(key))
        AppDelegate::workspaceOf(*m_delegate.current())->select({session->id}, true, true);
}

void SessionMenu::newHere(const std::optional<QString>& key)
{
    const auto session = targetSession(key);
    // The new session takes both folder and group from the target; a target without a folder
    // starts nothing.
    if (session && !session->cwd.isEmpty())
        m_delegate.sessionActions().pickAgentAndStart(m_delegate.store().groupContaining(session->id), session->cwd);
}

void SessionMenu::copyPath(const std::optional<QString>& key)
{
    const auto session = targetSession(key);
    // Without this test an empty folder would wipe what the clipboard holds.
    if (session && !session->cwd.isEmpty())
        QGuiApplication::clipboard()->setText(session->cwd);
}

void SessionMenu::showInFileManager(const std::optional<QString>& key)
{
    const auto session = targetSession(key);
    if (session && !session->cwd.isEmpty())
        showFolder(session->cwd);
}

}  // namespace quenmar
