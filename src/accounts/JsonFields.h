#pragma once

#include "accounts/Epochs.h"
#include "core/Error.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <utility>

namespace quenmar::jsonfields {

// Readers for the stored records: an absent key and null both give a missing
// value; a value of the wrong kind is a decoding error naming the key.

// A JSON number without a fraction that fits 64 bits; nothing otherwise.
std::optional<qint64> wholeNumber(const QJsonValue& value);

Result<std::optional<qint64>> optionalWholeNumber(const QJsonObject& object, const QString& key);
Result<std::optional<QString>> optionalString(const QJsonObject& object, const QString& key);
Result<QString> requiredString(const QJsonObject& object, const QString& key);
// A date stored as seconds since 2001-01-01 UTC.
Result<std::optional<TimePoint>> optionalReferenceDate(const QJsonObject& object, const QString& key);

// Reads several fields of one object and keeps the first error, so a
// decoder reads every field and checks once.
class FieldReader {
public:
    explicit FieldReader(QJsonObject object) : m_object(std::move(object)) {}

    std::optional<qint64> wholeNumber(const QString& key) { return take(optionalWholeNumber(m_object, key)); }
    std::optional<QString> string(const QString& key) { return take(optionalString(m_object, key)); }
    QString requiredString(const QString& key) { return take(jsonfields::requiredString(m_object, key)); }
    std::optional<TimePoint> referenceDate(const QString& key) { return take(optionalReferenceDate(m_object, key)); }

    const std::optional<Error>& error() const { return m_error; }

private:
    template <class T>
    T take(Result<T> result)
    {
        if (result)
            return std::move(*result);
        if (!m_error)
            m_error = result.error();
        return T{};
    }

    QJsonObject m_object;
    std::optional<Error> m_error;
};

// Writers: a missing value leaves the key out.
void putWholeNumber(QJsonObject& object, const QString& key, const std::optional<qint64>& value);
void putString(QJsonObject& object, const QString& key, const std::optional<QString>& value);
void putReferenceDate(QJsonObject& object, const QString& key, const std::optional<TimePoint>& value);

}  // namespace quenmar::jsonfields
