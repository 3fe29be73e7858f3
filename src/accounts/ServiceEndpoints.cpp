/*
 * Reads the API base, token base and client id from the settings store, each trimmed, with its
 * built-in default in reserve.
 */
#include "accounts/ServiceEndpoints.h"

#include "model/SettingsDefaults.h"

namespace quenmar {

namespace {

QString stored(const char* key, const char* fallback)
{
    const QVariant value = quenmarSettingsDefaults().value(QString::fromLatin1(key));
    // A text of nothing but spaces counts as missing, too.
    if (value.typeId() == QMetaType::QString && !value.toString().trimmed().isEmpty())
        return value.toString().trimmed();
    return QString::fromLatin1(fallback);
}

}  // namespace

ServiceEndpoints ServiceEndpoints::fromSettings()
{
    return {stored(apiBaseKey, defaultApiBase), stored(tokenBaseKey, defaultTokenBase),
            stored(clientIdKey, defaultClientId)};
}

}  // namespace quenmar
