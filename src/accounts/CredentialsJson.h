#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quenmar {

// Claude Code's credentials and the stored copies are handled as generic JSON
// objects, so keys this program does not know survive every rewrite.

// The text parsed as JSON when its top level is an object.
std::optional<QJsonObject> parseJSONObject(const QString& text);
// The "claudeAiOauth" object of Claude Code's credentials text.
std::optional<QJsonObject> oauthObject(const QString& text);
// Compact JSON text.
std::optional<QString> jsonText(const QJsonObject& object);

}  // namespace quenmar
