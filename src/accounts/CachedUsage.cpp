/*
 * Ages a stored account's usage figures to a given moment and converts them to and from their JSON
 * record. current works on a copy and leaves the cached figures alone. toJson and fromJson must
 * agree on key names and units, because a reader takes an unknown or renamed key for a missing
 * value and reports nothing.
 */
#include "accounts/CachedUsage.h"

#include "accounts/JsonFields.h"

namespace quenmar {

using namespace jsonfields;

Usage CachedUsage::current(TimePoint now) const
{
    Usage result = figures;
    if (figures.sessionResets && *figures.sessionResets <= now)
        result.session = 0;
    // fable has no reset time of its own here and follows the weekly one. A reset time equal to
    // `now` already counts as passed, and a figure that was missing becomes 0 too.
    if (figures.weeklyResets && *figures.weeklyResets <= now) {
        result.weekly = 0;
        result.fable = 0;
    }
    return result;
}

QJsonObject CachedUsage::toJson() const
{
    QJsonObject object;
    putWholeNumber(object, QStringLiteral("session"), figures.session);
    putWholeNumber(object, QStringLiteral("weekly"), figures.weekly);
    putWholeNumber(object, QStringLiteral("fable"), figures.fable);
    putReferenceDate(object, QStringLiteral("sessionResets"), figures.sessionResets);
    putReferenceDate(object, QStringLiteral("weeklyResets"), figures.weeklyResets);
    putReferenceDate(object, QStringLiteral("at"), at);
    return object;
}

Result<CachedUsage> CachedUsage::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return failure("Nutzungswerte sind kein JSON-Objekt");
    FieldReader read(value.toObject());
    Usage figures{read.wholeNumber(QStringLiteral("session")), read.wholeNumber(QStringLiteral("weekly")),
                  read.wholeNumber(QStringLiteral("fable")), read.referenceDate(QStringLiteral("sessionResets")),
                  read.referenceDate(QStringLiteral("weeklyResets"))};
    // The reader accepts a missing date, so the required "at" needs its own check after the error
    // check.
    const std::optional<TimePoint> at = read.referenceDate(QStringLiteral("at"));
    if (read.error())
        return std::unexpected(*read.error());
    if (!at)
        return failure("Nutzungswerte ohne „at“");
    return CachedUsage{figures, *at};
}

}  // namespace quenmar
