/*
 * Builds the items of a group's context menu and carries out their actions. Each item stores the
 * group's id, not the group, and its action looks the group up again before touching the store,
 * the session actions, the clipboard or the workspace. Editing, closing and showing a folder go
 * through replaceable functions, so this code needs no knowledge of the sheets behind them.
 */
#include "app/GroupMenu.h"

#include "app/AppDelegate.h"
#include "app/MenuWidgets.h"
#include "model/Settings.h"
#include "platform/Localized.h"
#include "platform/Opener.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>

namespace quenmar {

GroupMenu::GroupMenu(AppDelegate& delegate) : m_delegate(delegate)
{
    // The defaults keep both functions callable from the start, so edit and close invoke them
    // without testing for an empty function.
    showEditGroup = [](const QString&) { QApplication::beep(); };
    confirmCloseGroup = [](const QString&, bool) { QApplication::beep(); };
    showFolder = &Opener::showFolder;
}

std::optional<Group> GroupMenu::group(const QString& groupId) const
{
    return m_delegate.store().groupWithId(groupId);
}

std::optional<QList<MenuItem>> GroupMenu::groupContextMenuItems(const QString& groupId) const
{
    const std::optional<Group> found = group(groupId);
    if (!found)
        return std::nullopt;
    // The query is const, but the stored actions run non-const methods later. They keep this raw
    // pointer, so the GroupMenu must outlive the items it hands out.
    auto* self = const_cast<GroupMenu*>(this);
    // Binds a method and the id into one item. The id and the method pointer are captured by
    // value, because the action runs after this function has returned.
    auto command = [&](const QString& title, const char* action, void (GroupMenu::*run)(const QString&)) {
        MenuItem item = MenuItem::command(title, QString::fromLatin1(action), [self, groupId, run] { (self->*run)(groupId); });
        item.value = groupId;
        return item;
    };
    const bool local = found->isLocal();
    QList<MenuItem> items;
    items << command(local ? localized("Neue Session in dieser Gruppe") : localized("Remote-Session wählen …"),
                     "menuGroupNewSession", &GroupMenu::newSession);
    // A remote group gets no terminal entry here, just as it gets no folder entries below.
    if (local)
        items << command(localized("Neues Terminal in dieser Gruppe"), "menuGroupNewTerminal", &GroupMenu::newTerminal);
    MenuItem showAll = command(localized("Alle Sessions zeigen"), "menuGroupShowAll", &GroupMenu::showAll);
    // Stored as a function instead of a fixed flag, since the answer depends on the current window
    // and its sessions, which can change after the list is built.
    showAll.enabled = [self, groupId] { return self->canShowAll(groupId); };
    MenuItem favorite = command(localized("Favorit"), "menuGroupFavorite", &GroupMenu::toggleFavorite);
    favorite.check = found->favorite;
    items << showAll << MenuItem::separator() << command(localized("Bearbeiten …"), "menuGroupEdit", &GroupMenu::edit)
          << favorite;
    if (local) {
        MenuItem editor = command(localized("Im Editor öffnen"), "menuGroupOpenEditor", &GroupMenu::openInEditor);
        editor.enabled = &GroupMenu::hasEditorCommand;
        items << MenuItem::separator()
              << command(localized("Pfad kopieren"), "menuGroupCopyPath", &GroupMenu::copyPath)
              << command(localized("Im Dateimanager zeigen"), "menuGroupShowInFinder", &GroupMenu::showInFileManager)
              << editor;
    }
    items << MenuItem::separator() << command(localized("Gruppe schließen …"), "menuGroupClose", &GroupMenu::close);
    return items;
}

QMenu* GroupMenu::groupContextMenu(const QString& groupId) const
{
    const auto items = groupContextMenuItems(groupId);
    // The name can be read without a check because items exist only when the same lookup has just
    // succeeded.
    return items ? MenuWidgets::makePopup(group(groupId)->name, *items) : nullptr;
}

bool GroupMenu::canShowAll(const QString& groupId) const
{
    const std::optional<Group> found = group(groupId);
    const MainWindowController* window = m_delegate.current();
    if (!found || !window)
        return false;
    const WorkspaceView& workspace = *AppDelegate::workspaceOf(*window);
    // One session in the workspace is enough: with the group holding a and b and the workspace
    // only b, the entry is enabled. An empty group gives false.
    return std::any_of(found->sessionIds.cbegin(), found->sessionIds.cend(),
                       [&](const QString& key) { return workspace.sessions.contains(key); });
}

bool GroupMenu::hasEditorCommand()
{
    // A setting of blanks counts as no editor, matching the trimming done before the editor is
    // started.
    return !Settings::editorCommand().trimmed().isEmpty();
}

void GroupMenu::newSession(const QString& groupId)
{
    if (group(groupId))
        m_delegate.sessionActions().showNewSession(groupId);
}

void GroupMenu::newTerminal(const QString& groupId)
{
    if (group(groupId))
        m_delegate.sessionActions().newTerminalInGroup(groupId);
}

void GroupMenu::showAll(const QString& groupId)
{
    const std::optional<Group> found = group(groupId);
    // Passes all ids of the group, not just those found in the workspace.
    if (found && m_delegate.current())
        AppDelegate::workspaceOf(*m_delegate.current())->select(found->sessionIds, false, true);
}

void GroupMenu::edit(const QString& groupId)
{
    if (group(groupId))
        showEditGroup(groupId);
}

void GroupMenu::toggleFavorite(const QString& groupId)
{
    if (!group(groupId))
        return;
    // The store changes before the refresh, so the windows are redrawn from the new state.
    m_delegate.store().toggleFavorite(groupId);
    m_delegate.refreshWindows();
}

void GroupMenu::copyPath(const QString& groupId)
{
    if (const std::optional<Group> found = group(groupId))
        QGuiApplication::clipboard()->setText(found->cwd);
}

void GroupMenu::showInFileManager(const QString& groupId)
{
    if (const std::optional<Group> found = group(groupId))
        showFolder(found->cwd);
}

void GroupMenu::openInEditor(const QString& groupId)
{
    if (const std::optional<Group> found = group(groupId))
        m_delegate.editor().openFolderInEditor(found->cwd);
}

void GroupMenu::close(const QString& groupId)
{
    // False is the force argument: a close chosen from the menu is not forced.
    if (group(groupId))
        confirmCloseGroup(groupId, false);
}

}  // namespace quenmar
