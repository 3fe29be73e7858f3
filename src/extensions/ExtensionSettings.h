#pragma once

#include "extensions/ExtensionManifest.h"
#include "extensions/FoundExtension.h"
#include "extensions/JSONValue.h"
#include "model/KeychainStore.h"

#include <QFuture>
#include <QString>

#include <map>
#include <optional>

namespace quenmar {

// The values the user gives an extension's declared settings: plain values in
// the current profile's settings under "extensions.<name>.<key>", secrets in
// the keyring. Every operation runs off the main thread and returns at once.
struct ExtensionSettings {
    using Config = std::map<QString, JSONValue>;

    static constexpr auto keychainService = "de.ostrel.quenmar.extension";

    // The launch profile's name, "default" without one: the first part of
    // every keyring account of an extension.
    static QString profileName();
    // The keyring account of a secret setting: "<profile>/<extension>/<key>".
    static QString settingAccount(const QString& profile, const QString& extension, const QString& key);
    // The keyring account of a secret the extension keeps for itself.
    static QString ownSecretAccount(const QString& profile, const QString& extension, const QString& key);

    explicit ExtensionSettings(QString profile = profileName(), KeychainStore keychain = KeychainStore());

    // The stored value; nothing when none is stored or it has the wrong kind.
    QFuture<std::optional<JSONValue>> readExtensionSetting(const ExtensionManifest::Setting& setting, const QString& extension) const;
    // Each declared setting's stored value, else its default, read one after
    // the other; a key declared twice takes the later declaration's.
    QFuture<Config> readExtensionSettings(const FoundExtension& extension) const;
    // Stores what the user entered for the first setting declared with `key`;
    // an empty or unusable value removes the stored one so the default
    // applies again. Undeclared keys are ignored.
    QFuture<void> writeExtensionSetting(const JSONValue& value, const FoundExtension& extension, const QString& key) const;

    const KeychainStore& keychain() const { return m_keychain; }
    const QString& profile() const { return m_profile; }

private:
    QString m_profile;
    KeychainStore m_keychain;
};

// A number as the user types it: blanks at both ends trimmed, "," read as the
// decimal point, the C locale; nothing unless the whole text is a finite number.
std::optional<double> enteredNumber(const QString& text);

}  // namespace quenmar
