/*
 * Reads the bytes of an extension's quenmar.json into an ExtensionManifest and writes one back as
 * JSON. decode parses the bytes into a JSONValue and passes its root object through small readers,
 * first for text members and then for the two lists. A reader that meets a bad member reports
 * failure, and that failure travels up until decode returns nothing, so a caller does not get a
 * half-filled manifest. Members with other names are ignored. toJson writes the same keys that
 * decode reads.
 */
#include "extensions/ExtensionManifest.h"

#include <QJsonArray>

namespace quenmar {

namespace {

using Object = JSONValue::Object;

// A member read under the manifest's rules: JSON null counts as absent.
std::optional<JSONValue> member(const Object& object, const char* key)
{
    const auto it = object.find(QString::fromLatin1(key));
    if (it == object.end() || it->second.isNull())
        return std::nullopt;
    return it->second;
}

// Reads an optional text member into `out`; false when present with another type.
bool optionalText(const Object& object, const char* key, QString& out)
{
    const auto value = member(object, key);
    // Absence leaves `out` untouched, so whatever the caller stored there beforehand acts as the
    // default.
    if (!value)
        return true;
    if (!value->string())
        return false;
    out = *value->string();
    return true;
}

// A missing member and one of another type both give nothing. An empty string counts as present,
// so "name": "" passes.
std::optional<QString> requiredText(const Object& object, const char* key)
{
    const auto value = member(object, key);
    if (!value || !value->string())
        return std::nullopt;
    return *value->string();
}

// Accepts two spellings. The bare text "red" becomes value "red" with label "red", while {"value":
// "r", "label": "Red"} sets both; without its label, that object would show "r".
std::optional<ExtensionManifest::Option> decodeOption(const JSONValue& value)
{
    if (const QString* bare = value.string())
        return ExtensionManifest::Option{*bare, *bare};
    const Object* object = value.object();
    if (!object)
        return std::nullopt;
    auto optionValue = requiredText(*object, "value");
    if (!optionValue)
        return std::nullopt;
    QString label = *optionValue;
    if (!optionalText(*object, "label", label))
        return std::nullopt;
    return ExtensionManifest::Option{*optionValue, label};
}

// The type word is stored unchecked, and neither the default nor the options are compared with it,
// so a "bool" setting with a text default still decodes.
std::optional<ExtensionManifest::Setting> decodeSetting(const JSONValue& value)
{
    const Object* object = value.object();
    if (!object)
        return std::nullopt;
    ExtensionManifest::Setting setting;
    auto key = requiredText(*object, "key");
    auto type = requiredText(*object, "type");
    auto label = requiredText(*object, "label");
    if (!key || !type || !label)
        return std::nullopt;
    setting.key = *key;
    setting.type = *type;
    setting.label = *label;
    setting.defaultValue = member(*object, "default");
    // Absent options leave the optional unset, whereas an empty array sets it to an empty list.
    // toJson keeps the two apart by omitting the key only in the first case.
    if (const auto options = member(*object, "options")) {
        const JSONValue::Array* list = options->array();
        if (!list)
            return std::nullopt;
        std::vector<ExtensionManifest::Option> decoded;
        for (const JSONValue& element : *list) {
            auto option = decodeOption(element);
            if (!option)
                return std::nullopt;
            decoded.push_back(*option);
        }
        setting.options = std::move(decoded);
    }
    return setting;
}

// An absent list is a success with no elements. Reading stops at the first refused element, but
// those before it have already been stored by the callback, so the caller has to discard its
// target on false, as decode does.
bool decodeList(const Object& object, const char* key, auto&& decodeElement)
{
    const auto value = member(object, key);
    if (!value)
        return true;
    const JSONValue::Array* list = value->array();
    if (!list)
        return false;
    for (const JSONValue& element : *list) {
        if (!decodeElement(element))
            return false;
    }
    return true;
}

}  // namespace

// The comparison is exact and case-sensitive: "Bool" gives Kind::text. The word itself stays in
// `type`, so toJson writes it back unchanged.
ExtensionManifest::Setting::Kind ExtensionManifest::Setting::kind() const
{
    if (type == u"bool")
        return Kind::boolean;
    if (type == u"number")
        return Kind::number;
    if (type == u"choice")
        return Kind::choice;
    if (type == u"secret")
        return Kind::secret;
    return Kind::text;
}

std::optional<ExtensionManifest> ExtensionManifest::decode(const QByteArray& bytes)
{
    const auto root = JSONValue::decode(bytes);
    // The pointer refers into `root`, which therefore has to live until the last member has been
    // read.
    const Object* object = root ? root->object() : nullptr;
    if (!object)
        return std::nullopt;
    ExtensionManifest manifest;
    const auto name = requiredText(*object, "name");
    const auto api = member(*object, "apiVersion");
    // The number is only read here, not compared with supportedExtensionApi, so a manifest asking
    // for version 2 still decodes and the caller has to judge it.
    const auto apiVersion = api ? api->intValue() : std::nullopt;
    if (!name || !apiVersion)
        return std::nullopt;
    manifest.name = *name;
    manifest.apiVersion = *apiVersion;
    if (!optionalText(*object, "version", manifest.version) ||
        !optionalText(*object, "description", manifest.description))
        return std::nullopt;
    const bool listsRead =
        decodeList(*object, "permissions",
                   [&](const JSONValue& element) {
                       if (!element.string())
                           return false;
                       manifest.permissions.append(*element.string());
                       return true;
                   }) &&
        decodeList(*object, "settings", [&](const JSONValue& element) {
            auto setting = decodeSetting(element);
            // Moving the contained setting out leaves the optional engaged, so has_value below
            // still tells whether decoding succeeded.
            if (setting)
                manifest.settings.push_back(std::move(*setting));
            return setting.has_value();
        });
    if (!listsRead)
        return std::nullopt;
    return manifest;
}

QJsonObject ExtensionManifest::toJson() const
{
    QJsonArray settingList;
    for (const Setting& setting : settings) {
        QJsonObject out{{"key", setting.key}, {"type", setting.type}, {"label", setting.label}};
        if (setting.defaultValue)
            out.insert("default", setting.defaultValue->toJson());
        if (setting.options) {
            QJsonArray options;
            // Each option is written in its long form: a bare "red" in the file comes out as an
            // object with value and label "red", which decodes to the same Option.
            for (const Option& option : *setting.options)
                options.append(QJsonObject{{"value", option.value}, {"label", option.label}});
            out.insert("options", options);
        }
        settingList.append(out);
    }
    // Version and description are written even when empty. The cast selects QJsonValue's 64-bit
    // constructor, since std::int64_t may be a different type from qint64 on some platforms and
    // the conversion would then be ambiguous.
    return QJsonObject{{"name", name},
                       {"version", version},
                       {"description", description},
                       {"apiVersion", static_cast<qint64>(apiVersion)},
                       {"permissions", QJsonArray::fromStringList(permissions)},
                       {"settings", settingList}};
}

}  // namespace quenmar
