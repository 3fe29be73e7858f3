/*
 * Converts between credentials text and generic JSON objects. oauthObject builds on
 * parseJSONObject and so shares its rule that broken text gives nothing, while jsonText turns an
 * object back into text.
 */
#include "accounts/CredentialsJson.h"

#include <QJsonDocument>

namespace quenmar {

std::optional<QJsonObject> parseJSONObject(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Well-formed JSON with another top level, such as `[]`, is refused like broken text; `{}`
    // passes.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QJsonObject> oauthObject(const QString& text)
{
    const auto credentials = parseJSONObject(text);
    if (!credentials)
        return std::nullopt;
    const QJsonValue oauth = credentials->value(QStringLiteral("claudeAiOauth"));
    if (!oauth.isObject())
        return std::nullopt;
    return oauth.toObject();
}

std::optional<QString> jsonText(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}  // namespace quenmar
