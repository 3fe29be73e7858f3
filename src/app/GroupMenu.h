#pragma once

#include "app/MenuItem.h"
#include "model/Group.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QMenu;

namespace quenmar {

class AppDelegate;

// The context menu of a group row, also the "Gruppe „…“" submenu of a
// session's context menu. A local group offers its folder; a remote one
// only what makes sense over ssh. Every item carries the group's id and
// finds its group again when chosen, so a group removed meanwhile makes
// it do nothing. Main thread only.
class GroupMenu {
public:
    explicit GroupMenu(AppDelegate& delegate);

    // Nothing when no group has that id.
    std::optional<QList<MenuItem>> groupContextMenuItems(const QString& groupId) const;
    // The same as a menu titled with the group's name that deletes itself once closed.
    QMenu* groupContextMenu(const QString& groupId) const;

    void newSession(const QString& groupId);
    void newTerminal(const QString& groupId);
    void showAll(const QString& groupId);
    void edit(const QString& groupId);
    void toggleFavorite(const QString& groupId);
    void copyPath(const QString& groupId);
    void showInFileManager(const QString& groupId);
    void openInEditor(const QString& groupId);
    void close(const QString& groupId);
    bool canShowAll(const QString& groupId) const;
    static bool hasEditorCommand();

    // The group sheet and the question before closing a group; they beep
    // until connected.
    std::function<void(const QString& groupId)> showEditGroup;
    std::function<void(const QString& groupId, bool force)> confirmCloseGroup;
    // The file manager at a folder (replaceable for tests).
    std::function<void(const QString& folder)> showFolder;

private:
    std::optional<Group> group(const QString& groupId) const;

    AppDelegate& m_delegate;
};

}  // namespace quenmar
