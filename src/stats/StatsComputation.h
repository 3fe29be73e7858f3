#pragma once

#include "accounts/LimitSource.h"
#include "accounts/UsageSample.h"
#include "history/HistorySession.h"
#include "stats/PromptEvent.h"
#include "stats/StatsCalendar.h"
#include "stats/StatsSnapshot.h"

#include <QList>
#include <QSet>
#include <QString>

namespace quenmar {

// Pure functions of their arguments; they run on pool threads.

// Every prompt of the sessions once, under the folder the session worked
// for: a worktree below a repository's .claude/worktrees counts for the
// repository. A time seen in an earlier session is taken only once.
QList<PromptEvent> promptEvents(const QList<HistorySession>& sessions);

// The folder a session's prompts are counted under.
QString projectOf(const QString& cwd);

struct StatsInputs {
    StatsRange range = StatsRange::week;
    QList<UsageSample> samples;
    QList<LimitSource> sources;
    QList<PromptEvent> events;
    QSet<QString> filter;
    ProjectSort sort = ProjectSort::count;
};

StatsSnapshot computeSnapshot(const StatsInputs& inputs, double now, const StatsCalendar& calendar);

}  // namespace quenmar
