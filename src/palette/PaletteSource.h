#pragma once

#include "history/HistoryIndex.h"
#include "history/HistorySession.h"
#include "model/Group.h"
#include "model/Session.h"
#include "palette/PaletteCommand.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quenmar {

// What the palette lists and what its lines do, filled anew by the owner
// before every opening. A default-made source lists nothing and does
// nothing.
struct PaletteSource {
    struct SessionEntry {
        Session session;
        std::optional<Group> group;
        // Terminal text: the last stored lines for `sessions`, the whole
        // buffer for `buffers`.
        QStringList lines;
    };
    // Answers with the names, possibly none, or without a list when asking
    // the host failed; once, on any thread.
    using RemoteAnswer = std::function<void(std::optional<QStringList>)>;
    // Answers with the hosts to offer; once, on any thread.
    using HostsAnswer = std::function<void(QStringList)>;

    QList<SessionEntry> sessions;
    QList<Group> groups;
    QList<PaletteCommand> commands;
    std::function<void(const QString& key)> onFocusSession = [](const QString&) {};
    std::function<void(const QString& groupId)> onFitGroup = [](const QString&) {};
    // May be slow: the palette asks at most once per opening.
    std::function<QList<SessionEntry>()> buffers = [] { return QList<SessionEntry>(); };
    // Shows the session with its terminal's find on occurrence `index` (0 is
    // the first) of `query`.
    std::function<void(const QString& key, const QString& query, int index)> onFindInSession =
        [](const QString&, const QString&, int) {};
    // Reads the user's files: the palette asks at most once per opening.
    std::function<void(HostsAnswer done)> hosts = [](HostsAnswer done) { done({}); };
    using Connect = std::function<void(const QString& host, const std::optional<QString>& tmuxSession)>;
    Connect onConnect =
        [](const QString&, const std::optional<QString>&) {};
    std::function<void(const QString& host, RemoteAnswer done)> remoteSessions =
        [](const QString&, RemoteAnswer done) { done(std::nullopt); };
    // The transcript index; none while it was never built.
    std::function<std::optional<HistoryIndex>()> history = [] { return std::optional<HistoryIndex>(); };
    // Updates the index and tells, on the main thread, whether a new one was
    // built. The default never answers.
    std::function<void(std::function<void(bool)> done)> refreshHistory = [](std::function<void(bool)>) {};
    // The open sessions by their conversation id.
    QHash<QString, Session> liveBySessionId;
    std::function<void(const HistorySession& session)> onResumeHistory = [](const HistorySession&) {};
};

}  // namespace quenmar
