#pragma once

#include "history/HistorySession.h"
#include "model/Session.h"
#include "palette/PaletteSource.h"
#include "sessions/ResumeObstacle.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

namespace quenmar {

class AppDelegate;

// The palette's past conversations: the history fields of its source, and
// what choosing one does (show it where it runs, refuse with the reason,
// or resume it in a new tile). Owned by the delegate; main thread only.
class HistoryResume {
public:
    explicit HistoryResume(AppDelegate& delegate);

    void fillHistorySource(PaletteSource& source) const;
    void resumeFromHistory(const HistorySession& entry);

    // Each conversation id with the first session of `sessions` holding it.
    static QHash<QString, Session> liveBySessionId(const QList<Session>& sessions);
    // Why `entry` cannot be resumed, in words: its folder is gone (asked
    // first), or `obstacle` stands in the way; a session of the registry
    // holding it is no reason.
    static std::optional<QString> folderRefusal(const HistorySession& entry);
    static std::optional<QString> obstacleRefusal(const HistorySession& entry, const ResumeObstacle& obstacle);
    static QString refusalTitle();

private:
    QPointer<AppDelegate> m_delegate;
};

}  // namespace quenmar
