#pragma once

#include "model/Group.h"
#include "model/JSONFile.h"
#include "model/SaveState.h"
#include "model/Session.h"

#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

namespace quenmar {

// Owns the groups and keeps them in groups.json. It has no change signal:
// whoever changes it refreshes the views afterwards.
class GroupStore {
public:
    static constexpr std::array<const char*, 14> palette{
        "#fab387", "#cba6f7", "#f5c2e7", "#89b4fa", "#a6e3a1", "#94e2d5", "#f9e2af",
        "#eba0ac", "#b4befe", "#74c7ec", "#89dceb", "#f38ba8", "#f2cdcd", "#f5e0dc"};

    explicit GroupStore(const QString& path);

    const QList<Group>& groups() const { return m_groups; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    const QString& path() const { return m_path; }
    bool readOnly() const { return m_protection != JSONFile::Protection::none; }

    // Writes groups.json. A failure keeps the groups as they are in memory
    // and the file due, with the reason in `saveError`, until a later
    // write, or `retrySave`, succeeds.
    bool save();
    // Writes again when the last write failed.
    void retrySave();
    const SaveState& saveState() const { return m_saveState; }

    std::optional<Group> groupWithId(const QString& id) const;
    std::optional<Group> groupContaining(const QString& sessionKey) const;
    std::optional<Group> localGroupForFolder(const QString& path) const;
    std::optional<Group> groupForHost(const QString& host) const;

    QString nextColor() const;
    Group makeGroup(const QString& cwd, const std::optional<QString>& name = std::nullopt) const;
    Group makeRemoteGroup(const QString& host) const;

    void add(const Group& group);
    void update(const Group& group);
    void removeGroup(const QString& id);
    void toggleFavorite(const QString& id);
    void assignSession(const QString& sessionKey, const QString& groupId);
    void removeSession(const QString& sessionKey);
    bool moveSessions(const QStringList& sessionKeys, const QString& groupId);
    void reorderSession(const QString& sessionKey, const QString& targetKey);
    void moveGroup(const QString& groupId, const QString& targetGroupId);
    bool adoptUngrouped(const QList<Session>& sessions);
    void pruneEmptyGroups();

private:
    // The first colour of the palette no group has, else one by count.
    static QString colorAfter(const QSet<QString>& usedColors, qsizetype groupCount);
    static Group localGroup(const QString& cwd, const std::optional<QString>& name, const QString& color);
    static Group remoteGroup(const QString& host, const QString& color);
    qsizetype indexOfGroup(const QString& id) const;
    void removeKeyEverywhere(const QString& sessionKey);
    bool removeDuplicateSessionIds();

    QString m_path;
    QList<Group> m_groups;
    std::optional<QString> m_lastError;
    SaveState m_saveState;
    JSONFile::Protection m_protection = JSONFile::Protection::none;
};

// The name of a new local group: the folder's last path component, or the
// whole path when that is empty.
QString groupNameForFolder(const QString& path, const std::optional<QString>& name = std::nullopt);

}  // namespace quenmar
