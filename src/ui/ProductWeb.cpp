/*
 * Resolves the product's addresses and maker details from the settings, each with a built-in
 * fallback. The settings are read at each call, so a changed value counts from the next call on.
 */
#include "ui/ProductWeb.h"

#include "model/SettingsDefaults.h"

#include <QUrl>

namespace quenmar {

namespace {

QString stored(const char* key, const QString& fallback)
{
    const QVariant value = quenmarSettingsDefaults().value(QString::fromLatin1(key));
    // A value of another type or a blank text counts as not set.
    if (value.typeId() != QMetaType::QString || value.toString().trimmed().isEmpty())
        return fallback;
    return value.toString().trimmed();
}

// The path must bring its own leading slash, as nothing is put between it and the host.
QString onHost(const char* path)
{
    return QStringLiteral("https://") + QLatin1StringView(ProductWeb::host) + QLatin1StringView(path);
}

}  // namespace

QString ProductWeb::updateManifestURL() { return stored(updateManifestKey, onHost("/download/latest.json")); }
QString ProductWeb::extensionsPageURL() { return stored(extensionsPageKey, onHost("/extensions")); }
QString ProductWeb::makerName() { return stored(makerNameKey, QStringLiteral("Ostrel")); }
QString ProductWeb::makerURL() { return stored(makerURLKey, QStringLiteral("https://ostrel.de")); }

QString ProductWeb::label(const QString& url)
{
    QString text = QUrl(url).toString(QUrl::RemoveScheme | QUrl::StripTrailingSlash);
    // Dropping the scheme leaves the slashes before the host: "//host/page" becomes "host/page".
    while (text.startsWith(u'/'))
        text.remove(0, 1);
    return text;
}

}  // namespace quenmar
