#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace quenmar {

// Any JSON value, as extensions send and receive them. Numbers are doubles
// (JSON has no separate integers); equality compares numbers as doubles, so
// a NaN equals nothing, itself included.
class JSONValue {
public:
    using Array = std::vector<JSONValue>;
    using Object = std::map<QString, JSONValue>;
    struct Null {
        bool operator==(const Null&) const = default;
    };

    JSONValue() : m_value(Null{}) {}
    JSONValue(QString text) : m_value(std::move(text)) {}
    JSONValue(const char* text) : m_value(QString::fromUtf8(text)) {}
    JSONValue(double number) : m_value(number) {}
    JSONValue(int number) : m_value(double(number)) {}
    JSONValue(bool truth) : m_value(truth) {}
    JSONValue(Array array) : m_value(std::move(array)) {}
    JSONValue(Object object) : m_value(std::move(object)) {}

    bool isNull() const { return std::holds_alternative<Null>(m_value); }
    const QString* string() const { return std::get_if<QString>(&m_value); }
    const double* number() const { return std::get_if<double>(&m_value); }
    const bool* boolean() const { return std::get_if<bool>(&m_value); }
    const Array* array() const { return std::get_if<Array>(&m_value); }
    const Object* object() const { return std::get_if<Object>(&m_value); }

    // The value under `key` when this is an object that holds it.
    std::optional<JSONValue> objectMember(const QString& key) const;
    // The same without a copy: panels are walked many times per message.
    const JSONValue* find(const QString& key) const;
    // The number as an integer when it has no fraction and lies below 1e15
    // in magnitude; nothing for every other value.
    std::optional<std::int64_t> intValue() const;

    // One JSON text (any value at its root, surrounding white space allowed),
    // or nothing. Nesting deeper than the parser's limit of 1,024 levels is
    // refused, so no input can exhaust the stack.
    static std::optional<JSONValue> decode(const QByteArray& text);
    static JSONValue fromJson(const QJsonValue& value);
    static Object objectFromJson(const QJsonObject& object);
    QJsonValue toJson() const;
    // Compact JSON text.
    QByteArray encoded() const;

    bool operator==(const JSONValue& other) const;

private:
    std::variant<QString, double, bool, Array, Object, Null> m_value;
};

}  // namespace quenmar
