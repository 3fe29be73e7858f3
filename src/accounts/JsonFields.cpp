/*
 * Reads typed values out of JSON objects and writes them back. The optional readers first sort out
 * missing values, then check the kind, and turn anything unfit into an error naming the key. The
 * put functions are their counterparts, so a value left out on writing reads back as missing.
 */
#include "accounts/JsonFields.h"

#include <cmath>
#include <limits>

namespace quenmar::jsonfields {

namespace {

bool missing(const QJsonValue& value) { return value.isUndefined() || value.isNull(); }

// Being a bare std::unexpected, the error converts to the Result of whichever reader returns it.
std::unexpected<Error> badKey(const QString& key)
{
    return failure("Ungültiger Wert für „" + key.toStdString() + "“");
}

}  // namespace

std::optional<qint64> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // The fraction is tested on the double: 3.0 counts as whole, 3.5 does not.
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number)
        return std::nullopt;
    // An integer in the text keeps all 64 bits; one that came as a double
    // converts only within range.
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 whole = value.toInteger(sentinel);
    // toInteger answers the sentinel both for a failed conversion and for a genuine -2^63;
    // comparing the double tells them apart. 1e19 has no fraction but exceeds 64 bits, so it gives
    // the sentinel and is refused.
    if (whole == sentinel && number != static_cast<double>(sentinel))
        return std::nullopt;
    return whole;
}

Result<std::optional<qint64>> optionalWholeNumber(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (missing(value))
        return std::optional<qint64>{};
    if (auto whole = wholeNumber(value))
        return whole;
    return badKey(key);
}

Result<std::optional<QString>> optionalString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (missing(value))
        return std::optional<QString>{};
    if (!value.isString())
        return badKey(key);
    return value.toString();
}

Result<QString> requiredString(const QJsonObject& object, const QString& key)
{
    // An absent key yields an undefined value, which is no string and so becomes an error here; an
    // empty string is accepted.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return badKey(key);
    return value.toString();
}

Result<std::optional<TimePoint>> optionalReferenceDate(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (missing(value))
        return std::optional<TimePoint>{};
    if (!value.isDouble())
        return badKey(key);
    // A finite number can still fail: 5e9 seconds after 2001 lies beyond the range Epochs accepts
    // and is reported as a bad key.
    if (auto moment = epochs::fromReferenceSeconds(value.toDouble()))
        return moment;
    return badKey(key);
}

// Without a value the object is not touched, so a key it already holds stays as it was.
void putWholeNumber(QJsonObject& object, const QString& key, const std::optional<qint64>& value)
{
    if (value)
        object.insert(key, *value);
}

void putString(QJsonObject& object, const QString& key, const std::optional<QString>& value)
{
    if (value)
        object.insert(key, *value);
}

void putReferenceDate(QJsonObject& object, const QString& key, const std::optional<TimePoint>& value)
{
    if (value)
        object.insert(key, epochs::toReferenceSeconds(*value));
}

}  // namespace quenmar::jsonfields
