/*
 * Decides which stored account, if any, should replace the active one, working only on the figures
 * passed in and changing nothing. The entry point first applies the limit rule, once the active
 * load reaches the threshold, and then, if asked to, the pace rule. Both rules take the same best
 * account, the one with the most weekly headroom among those passing the session test, and differ
 * only in how far it must beat the active login. Missing figures count in an account's favour.
 */
#include "accounts/AutoSwitchChoice.h"

#include <algorithm>
#include <limits>

namespace quenmar {

namespace {

// An ultra account's session counts as 0 until it reaches 100: 99 gives 0, 100 gives 100. For
// other accounts 99 stays 99.
qint64 sessionLoad(std::optional<qint64> session, bool ultra)
{
    const qint64 load = session.value_or(0);
    return ultra && load < 100 ? 0 : load;
}

// Saturating, so figures far beyond 100 cannot overflow the comparisons.
qint64 difference(qint64 a, qint64 b)
{
    qint64 result;
    // The builtin returns true on overflow; subtracting a positive number can only overflow
    // downwards, so the sign of `b` picks the limit.
    if (__builtin_sub_overflow(a, b, &result))
        return b > 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return result;
}

bool passesFiveHourTest(const Account& account, qint64 threshold, TimePoint now)
{
    if (!account.usage)
        return true;
    const auto session = account.usage->current(now).session;
    if (!session)
        return true;
    // Ultra accounts pass up to 99 even when the threshold is lower; from 100 on the ordinary
    // comparison decides.
    if (account.isUltra() && *session <= 99)
        return true;
    return *session < threshold;
}

}  // namespace

qint64 AutoSwitchChoice::accountLoad(const Account& account, TimePoint now)
{
    if (!account.usage)
        return 0;
    const Usage current = account.usage->current(now);
    const qint64 session = sessionLoad(current.session, account.isUltra());
    const auto& stored = account.usage->figures;
    // A weekly figure whose reset time has come counts as 0: session 40 and weekly 70 give 70
    // before the reset and 40 from then on.
    const bool weeklyReset = stored.weeklyResets && *stored.weeklyResets <= now;
    const qint64 weekly = weeklyReset ? 0 : stored.weekly.value_or(0);
    return std::max(session, weekly);
}

qint64 AutoSwitchChoice::weeklyHeadroom(const Account& account, TimePoint now)
{
    if (!account.usage)
        return 100;
    const Usage current = account.usage->current(now);
    // Positive means less used than the pace allows: pace 60 and weekly 45 give 15.
    return difference(current.weeklyPace(now).value_or(100), current.weekly.value_or(0));
}

qint64 AutoSwitchChoice::activeLoad(const Usage& usage, bool ultra)
{
    return std::max(sessionLoad(usage.session, ultra), usage.weekly.value_or(0));
}

qint64 AutoSwitchChoice::activeGap(const Usage& usage, TimePoint now)
{
    return difference(usage.weeklyPace(now).value_or(100), usage.weekly.value_or(0));
}

const Account* AutoSwitchChoice::best(const QList<Account>& accounts, const std::optional<QString>& activeId,
                                      qint64 threshold, TimePoint now)
{
    const Account* chosen = nullptr;
    qint64 chosenHeadroom = 0;
    for (const Account& account : accounts) {
        if (account.id == activeId || !passesFiveHourTest(account, threshold, now))
            continue;
        const qint64 headroom = weeklyHeadroom(account, now);
        // The strict comparison keeps the earlier account in the list on a tie.
        if (!chosen || headroom > chosenHeadroom) {
            chosen = &account;
            chosenHeadroom = headroom;
        }
    }
    // Points into `accounts`, so it is valid only while that list is unchanged; null when no
    // account qualifies.
    return chosen;
}

std::optional<QString> AutoSwitchChoice::limitCandidate(const QList<Account>& accounts,
                                                        const std::optional<QString>& activeId, qint64 activeLoad,
                                                        qint64 threshold, qint64 margin, TimePoint now)
{
    const Account* chosen = best(accounts, activeId, threshold, now);
    // Only the best account is tested, with no fallback to the runner-up. With load 95 and a
    // margin of 10, it may have a load of at most 85.
    if (chosen && accountLoad(*chosen, now) <= difference(activeLoad, margin))
        return chosen->id;
    return std::nullopt;
}

std::optional<QString> AutoSwitchChoice::paceCandidate(const QList<Account>& accounts,
                                                       const std::optional<QString>& activeId, qint64 activeGap,
                                                       qint64 threshold, qint64 margin, TimePoint now)
{
    const Account* chosen = best(accounts, activeId, threshold, now);
    // Subtracting the negated margin adds it, still saturating: a gap of 5 and a margin of 10
    // require a headroom of 15.
    if (chosen && weeklyHeadroom(*chosen, now) >= difference(activeGap, -margin))
        return chosen->id;
    return std::nullopt;
}

std::optional<QString> AutoSwitchChoice::target(const QList<Account>& accounts, const std::optional<QString>& activeId,
                                                const Usage& usage, qint64 threshold, bool onPace, TimePoint now)
{
    // Stays false when no account is active or the id is not in the list, so the session then
    // counts in full.
    bool ultra = false;
    for (const Account& account : accounts) {
        if (account.id == activeId) {
            ultra = account.isUltra();
            break;
        }
    }
    const qint64 load = activeLoad(usage, ultra);
    if (load >= threshold) {
        if (auto candidate = limitCandidate(accounts, activeId, load, threshold, margin, now))
            return candidate;
    }
    // Also reached when the threshold was met but the limit rule found no candidate.
    if (onPace)
        return paceCandidate(accounts, activeId, activeGap(usage, now), threshold, margin, now);
    return std::nullopt;
}

}  // namespace quenmar
