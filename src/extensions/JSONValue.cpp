/*
 * Moves JSON between text, Qt's types and a variant that owns its data. decode lets Qt parse and
 * passes the result to fromJson, while encoded starts from toJson; both conversions call
 * themselves for the elements of arrays and objects. Reading goes through typed accessors that
 * give null for another type, so callers test and read with one pointer, and member lookups build
 * on find in the same way.
 */
#include "extensions/JSONValue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace quenmar {

std::optional<JSONValue> JSONValue::objectMember(const QString& key) const
{
    if (const JSONValue* member = find(key))
        return *member;
    return std::nullopt;
}

const JSONValue* JSONValue::find(const QString& key) const
{
    // Null comes back both for a value that is no object and for a missing key, while a member
    // holding JSON null gives a real pointer. The pointer leads into this value and lasts only as
    // long as the member does.
    const Object* members = object();
    if (!members)
        return nullptr;
    const auto it = members->find(key);
    return it == members->end() ? nullptr : &it->second;
}

std::optional<std::int64_t> JSONValue::intValue() const
{
    const double* x = number();
    if (!x)
        return std::nullopt;
    // std::round rounds halves away from zero; NaN and infinities fail the
    // magnitude test.
    if (std::round(*x) != *x || !(std::fabs(*x) < 1e15))
        return std::nullopt;
    // The bound above keeps the number within the range of the integer type, outside which this
    // cast would be undefined. So 3.0 gives 3, while 2.5 and 1e15 give nothing.
    return static_cast<std::int64_t>(*x);
}

std::optional<JSONValue> JSONValue::decode(const QByteArray& text)
{
    // Qt's document holds only arrays and objects at its root, so the value
    // is parsed as the one element of an array.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "\n]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray wrapper = document.array();
    // Text such as "1,2" parses as two elements and empty text as none, and neither is one JSON
    // value.
    if (wrapper.size() != 1)
        return std::nullopt;
    return fromJson(wrapper.first());
}

JSONValue JSONValue::fromJson(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        Array elements;
        const QJsonArray array = value.toArray();
        elements.reserve(array.size());
        for (const QJsonValue& element : array)
            elements.push_back(fromJson(element));
        return elements;
    }
    case QJsonValue::Object:
        return objectFromJson(value.toObject());
    case QJsonValue::Null:
    // Undefined has no counterpart here and turns into Null as well.
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

JSONValue::Object JSONValue::objectFromJson(const QJsonObject& object)
{
    Object members;
    // Qt walks its objects in key order, so the end is normally the right place and each insertion
    // is cheap; a wrong hint would cost time but not change the result.
    for (auto it = object.begin(); it != object.end(); ++it)
        members.emplace_hint(members.end(), it.key(), fromJson(it.value()));
    return members;
}

QJsonValue JSONValue::toJson() const
{
    if (const QString* text = string())
        return *text;
    if (const double* x = number())
        return *x;
    if (const bool* truth = boolean())
        return *truth;
    if (const Array* elements = array()) {
        QJsonArray out;
        for (const JSONValue& element : *elements)
            out.append(element.toJson());
        return out;
    }
    if (const Object* members = object()) {
        QJsonObject out;
        for (const auto& [key, member] : *members)
            out.insert(key, member.toJson());
        return out;
    }
    // Only Null is left at this point.
    return QJsonValue::Null;
}

QByteArray JSONValue::encoded() const
{
    // The number 5 is written as "[5]" and cut to "5". Qt writes NaN and infinities as null, so
    // those do not survive a round trip.
    QByteArray text = QJsonDocument(QJsonArray{toJson()}).toJson(QJsonDocument::Compact);
    // Strip the wrapping brackets again.
    return text.mid(1, text.size() - 2);
}

bool JSONValue::operator==(const JSONValue& other) const
{
    // std::variant compares doubles with ==, which keeps NaN unequal.
    return m_value == other.m_value;
}

}  // namespace quenmar
