#pragma once

#include "model/Group.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quenmar {

class GroupStore;

// What the group sheet edits: a copy of one group's name, colour and, for
// a local group, its folder. The folder text may be abbreviated ("~/d/p/que"
// takes, from home, the sub-folders beginning with each piece) and names a
// folder only when it leads to exactly one. Saving hands the edited copy to
// `onSave`; the model never writes a store. Main thread only.
class EditGroupModel : public QObject {
    Q_OBJECT
public:
    struct Hint {
        QString text;
        bool isError = false;
        bool operator==(const Hint&) const = default;
    };

    EditGroupModel(Group group, QList<Group> others, bool isNew, QObject* parent = nullptr);

    // The record of a new group: a fresh id, the start folder, named after
    // it (the whole path when it has no last component), the store's next
    // colour.
    static Group newGroup(const GroupStore& store);

    const Group& group() const { return m_group; }
    bool isNew() const { return m_isNew; }
    const QList<Group>& others() const { return m_others; }

    const QString& name() const { return m_name; }
    void setName(const QString& name);
    const QColor& color() const { return m_color; }
    void setColor(const QColor& color);
    const QString& folder() const { return m_folder; }
    // A different text is resolved at once; a name that still is the last
    // folder's name follows the new folder.
    void setFolder(const QString& folder);
    const std::optional<QString>& resolvedFolder() const { return m_resolvedFolder; }
    const std::optional<QString>& lastFolder() const { return m_lastFolder; }

    std::function<void(const Group&)> onSave;
    // Sounds where saving cannot go on; tests listen.
    std::function<void()> beep;

    // Builds the edited record and hands it to `onSave`; a local group whose
    // folder text names no folder only beeps.
    void save();
    // A picker's answer; nothing (cancelled) changes nothing.
    void takeFolder(const std::optional<QString>& path);
    // Tab in the folder field: the first completion; false when there is
    // nothing to complete, and Tab moves on.
    bool completeFolder();
    // Files dropped on the sheet: the folder of the first one that exists.
    // A remote group refuses every drop.
    bool drop(const QList<QUrl>& urls);
    // Opens the folder picker at the resolved folder; its answer reaches
    // this model only while it lives.
    void pickFolder(QWidget* parent = nullptr);

    Hint hint() const;
    bool folderChanged() const;
    std::optional<Group> conflictingGroup() const;

    // The folder a typed text names: itself when it exists, else the one
    // folder its abbreviation leads to from home.
    static std::optional<QString> resolveFolder(const QString& text);
    // Home itself as "~" and paths below home as "~/…"; any other path
    // (also a sibling such as /home/alice beside /home/al) unchanged.
    static QString abbreviateHome(const QString& path);
    // The key that opens the folder picker, as the user reads it.
    static QString openKeyName();

signals:
    void changed();

private:
    void folderDidChange();

    Group m_group;
    bool m_isNew;
    QList<Group> m_others;
    QString m_name;
    QColor m_color;
    QString m_folder;
    std::optional<QString> m_resolvedFolder;
    std::optional<QString> m_lastFolder;
};

}  // namespace quenmar
