/*
 * Turns one line of JSON from an extension host into a typed ExtensionMessage. decode parses the
 * line and gives the root object to decodeObject, which picks the message kind by the "t" member
 * and collects what that kind needs. Large payloads are moved out of the root object instead of
 * copied, which is why it is passed as mutable. Every refusal yields the same empty result,
 * without a reason.
 */
#include "extensions/ExtensionMessage.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quenmar {

namespace {

using Object = JSONValue::Object;
using Decoded = std::optional<ExtensionMessage>;

std::optional<JSONValue> member(const Object& object, const char* key)
{
    const auto it = object.find(QString::fromLatin1(key));
    if (it == object.end())
        return std::nullopt;
    return it->second;
}

// Present and not JSON null; moved out, since a panel's tree is the bulk of
// its line.
std::optional<JSONValue> payload(Object& object, const char* key)
{
    const auto it = object.find(QString::fromLatin1(key));
    if (it == object.end() || it->second.isNull())
        return std::nullopt;
    // The moved-from member stays in the object, so each key can be taken this way only once.
    return std::move(it->second);
}

// Callers test the optional and not the number, so an id of 0 is valid.
std::optional<std::int64_t> integralId(const Object& object)
{
    const auto id = member(object, "id");
    return id ? id->intValue() : std::nullopt;
}

// A member of another type reads as absent. For an optional member this means the message
// survives: a panel with "dock": 5 decodes as one without a dock.
std::optional<QString> text(const Object& object, const char* key)
{
    const auto value = member(object, key);
    if (!value || !value->string())
        return std::nullopt;
    return *value->string();
}

// The argument's type selects the variant's alternative. Returning the optional lets callers use
// the result beside std::nullopt in a conditional expression.
Decoded message(auto value)
{
    return ExtensionMessage{std::move(value)};
}

// One word that is not text refuses the whole request, so ["ls", 1] does not shrink to a run of
// "ls". An empty array decodes to a Run without words.
Decoded decodeRun(const Object& object)
{
    const auto id = integralId(object);
    const auto argv = member(object, "argv");
    if (!id || !argv || !argv->array())
        return std::nullopt;
    QStringList words;
    for (const JSONValue& word : *argv->array()) {
        if (!word.string())
            return std::nullopt;
        words.append(*word.string());
    }
    return message(ExtensionMessage::Run{*id, words});
}

// The op is passed on as written, and a missing value is accepted for any op, so the receiver
// decides which ones are known and which need a value.
Decoded decodeSecret(const Object& object)
{
    const auto id = integralId(object);
    const auto op = text(object, "op");
    const auto key = text(object, "key");
    if (!id || !op || !key)
        return std::nullopt;
    return message(ExtensionMessage::Secret{*id, *op, *key, text(object, "value")});
}

Decoded decodeObject(Object& object)
{
    const auto kind = text(object, "t");
    if (!kind)
        return std::nullopt;
    if (kind == u"ready")
        return message(ExtensionMessage::Ready{});
    if (kind == u"pong") {
        const auto id = integralId(object);
        return id ? message(ExtensionMessage::Pong{*id}) : std::nullopt;
    }
    // A missing or null payload does not refuse the message: {"t": "panel"} gives a Panel with no
    // tree. The same holds for the status, palette and footer kinds below.
    if (kind == u"panel")
        return message(ExtensionMessage::Panel{payload(object, "tree"), text(object, "dock")});
    if (kind == u"status")
        return message(ExtensionMessage::Status{payload(object, "item")});
    if (kind == u"palette")
        return message(ExtensionMessage::Palette{payload(object, "items")});
    if (kind == u"footer")
        return message(ExtensionMessage::Footer{payload(object, "items")});
    if (kind == u"run")
        return decodeRun(object);
    if (kind == u"secret")
        return decodeSecret(object);
    // Only the text is required; a missing level, or one that is not text, becomes "info".
    if (kind == u"log") {
        const auto body = text(object, "text");
        if (!body)
            return std::nullopt;
        return message(ExtensionMessage::Log{text(object, "level").value_or(QStringLiteral("info")), *body});
    }
    return std::nullopt;
}

}  // namespace

std::optional<ExtensionMessage> ExtensionMessage::decode(QByteArrayView line)
{
    // Qt's parser refuses nesting deeper than 1,024 levels, so a hostile
    // line cannot exhaust the reader thread's stack here or in the
    // conversion below.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    // The second test is needed because a line such as [1] parses without error but has no members
    // to read.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    JSONValue::Object root = JSONValue::objectFromJson(document.object());
    return decodeObject(root);
}

}  // namespace quenmar
