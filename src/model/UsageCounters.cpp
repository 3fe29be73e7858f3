/*
 * Keeps usage totals and the peak of concurrent sessions in the settings store, reading them from
 * there on each call instead of caching them. Both writing methods take the same lock and make
 * sure a counting start exists before they store anything else.
 */
#include "model/UsageCounters.h"

#include "model/SettingsDefaults.h"

#include <mutex>

namespace quenmar {

namespace {

// Held across reading and writing a count; otherwise two threads could both read 5 and both store
// 6.
std::mutex countersLock;

const QString sinceKey = QStringLiteral("stats.since");
const QString recordKey = QStringLiteral("stats.record");
const QString recordDateKey = QStringLiteral("stats.recordDate");

std::int64_t readInteger(const QString& key)
{
    const QVariant stored = quenmarSettingsDefaults().value(key);
    return stored.isValid() ? stored.toLongLong() : 0;
}

double readDouble(const QString& key)
{
    const QVariant stored = quenmarSettingsDefaults().value(key);
    return stored.isValid() ? stored.toDouble() : 0;
}

double secondsSince1970(const Clock& clock)
{
    return std::chrono::duration<double>(clock.now().time_since_epoch()).count();
}

// Call this with countersLock held. A missing or non-positive start is replaced by the present
// time, while a positive one is kept.
void startCountingIfNeeded(const Clock& clock)
{
    if (readDouble(sinceKey) <= 0)
        quenmarSettingsDefaults().setValue(sinceKey, secondsSince1970(clock));
}

}  // namespace

QString UsageCounters::key(Counter counter)
{
    switch (counter) {
    case Counter::messages: return QStringLiteral("stats.messages");
    case Counter::sessions: return QStringLiteral("stats.sessions");
    case Counter::terminals: return QStringLiteral("stats.terminals");
    case Counter::focusSwitches: return QStringLiteral("stats.focusSwitches");
    }
    return {};
}

void UsageCounters::countUsage(Counter counter, std::int64_t n, const Clock& clock)
{
    if (n <= 0)
        return;
    std::lock_guard lock(countersLock);
    startCountingIfNeeded(clock);
    // The cast gives QVariant Qt's own 64-bit type, since std::int64_t may be a plain long.
    quenmarSettingsDefaults().setValue(key(counter), qint64(readInteger(key(counter)) + n));
}

void UsageCounters::recordConcurrent(std::int64_t count, const Clock& clock)
{
    std::lock_guard lock(countersLock);
    startCountingIfNeeded(clock);
    // An equal count returns too, so the date stays that of the first time the record was reached.
    if (readInteger(recordKey) >= count)
        return;
    quenmarSettingsDefaults().setValue(recordKey, qint64(count));
    quenmarSettingsDefaults().setValue(recordDateKey, secondsSince1970(clock));
}

std::int64_t UsageCounters::value(Counter counter)
{
    return readInteger(key(counter));
}

std::int64_t UsageCounters::record()
{
    return readInteger(recordKey);
}

double UsageCounters::recordDate()
{
    return readDouble(recordDateKey);
}

double UsageCounters::since()
{
    return readDouble(sinceKey);
}

}  // namespace quenmar
