#pragma once

#include "extensions/JSONValue.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace quenmar {

// The extension interface version this application speaks; manifests that
// ask for more are refused, and the hello message carries it.
inline constexpr std::int64_t supportedExtensionApi = 1;

// The content of an extension's quenmar.json.
struct ExtensionManifest {
    // One choice of a "choice" setting.
    struct Option {
        QString value;
        QString label;
        bool operator==(const Option&) const = default;
    };

    // One setting the extension declares.
    struct Setting {
        enum class Kind { text, boolean, number, choice, secret };

        QString key;
        QString type;  // as written; every unknown word makes a text setting
        QString label;
        std::optional<JSONValue> defaultValue;
        std::optional<std::vector<Option>> options;

        Kind kind() const;
        bool operator==(const Setting&) const = default;
    };

    QString name;
    QString version;
    QString description;
    std::int64_t apiVersion = 0;
    QStringList permissions;
    std::vector<Setting> settings;

    // The manifest in a file's bytes, or nothing when they are no JSON
    // object, a required key is missing or a present key has the wrong type.
    static std::optional<ExtensionManifest> decode(const QByteArray& bytes);
    QJsonObject toJson() const;

    bool operator==(const ExtensionManifest&) const = default;
};

}  // namespace quenmar
