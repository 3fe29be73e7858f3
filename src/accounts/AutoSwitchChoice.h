#pragma once

#include "accounts/Account.h"
#include "accounts/Usage.h"

#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

// Which stored login an automatic switch would go to. Pure functions of the
// accounts' cached figures and the active login's measured ones.
class AutoSwitchChoice {
public:
    static constexpr qint64 margin = 10;

    // max(five-hour, seven-day) of a stored account as of `now`; an Ultra
    // account's five-hour figure below 100 counts as 0; `fable` never counts.
    static qint64 accountLoad(const Account& account, TimePoint now);
    // Pace minus the seven-day figure; 100 without figures.
    static qint64 weeklyHeadroom(const Account& account, TimePoint now);
    // The same two measures of the active login's measured figures.
    static qint64 activeLoad(const Usage& usage, bool ultra);
    static qint64 activeGap(const Usage& usage, TimePoint now);

    // The best other account (largest headroom, the earlier on a tie) when
    // its load is at least `margin` below the active load.
    static std::optional<QString> limitCandidate(const QList<Account>& accounts, const std::optional<QString>& activeId,
                                                 qint64 activeLoad, qint64 threshold, qint64 margin, TimePoint now);
    // The best other account when its headroom is at least `margin` above the
    // active login's gap.
    static std::optional<QString> paceCandidate(const QList<Account>& accounts, const std::optional<QString>& activeId,
                                                qint64 activeGap, qint64 threshold, qint64 margin, TimePoint now);
    // Both rules in order, as the settings ask.
    static std::optional<QString> target(const QList<Account>& accounts, const std::optional<QString>& activeId,
                                         const Usage& usage, qint64 threshold, bool onPace, TimePoint now);

private:
    static const Account* best(const QList<Account>& accounts, const std::optional<QString>& activeId,
                               qint64 threshold, TimePoint now);
};

}  // namespace quenmar
