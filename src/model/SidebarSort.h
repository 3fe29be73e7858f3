#pragma once

#include "model/Group.h"
#include "model/Session.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>

namespace quenmar {

// The order of the tree: as stored, alphabetical, or by status. Pure
// functions over copies; nothing here is stored.
class SidebarSort {
public:
    enum class Mode { off, alpha, status };
    static constexpr std::array<Mode, 3> allModes{Mode::off, Mode::alpha, Mode::status};

    using SessionMap = QHash<QString, Session>;
    using FlatEntry = std::pair<Session, Group>;

    static QString modeText(Mode mode);
    // Anything but the three names reads as `off`.
    static Mode modeFromText(const std::optional<QString>& text);

    // Waiting 0, error 1, running 2, idle 3; 4 stands for a group with no
    // known session.
    static int statusRank(SessionStatus status);

    static bool sessionPrecedes(const Session& a, const Session& b, Mode mode);
    static QList<Group> sortGroups(const QList<Group>& groups, const SessionMap& sessions, Mode mode);
    static QList<FlatEntry> flatSessions(const QList<Group>& groups, const SessionMap& sessions,
                                         Mode mode, const QStringList& savedFlatOrder);
};

}  // namespace quenmar
