#pragma once

#include <QString>

#include <optional>

namespace quenmar {

// The colour roles an extension may give its panel nodes, status entry and
// footer items; the views map them to colours of the current theme.
enum class ThemeColor { accent, muted, ok, warn, err };

// The name as extensions write it: "accent", "muted", "ok", "warn", "err".
QString themeColorName(ThemeColor color);
// The colour of that name; anything else is no colour.
std::optional<ThemeColor> themeColorNamed(const QString& name);

}  // namespace quenmar
