/*
 * Maps an optional JSON value to a theme colour; a non-string and an unknown name fall through to
 * the same warning, an absent value returns before it.
 */
#include "extensions/DeclaredColor.h"

#include "platform/Localized.h"

namespace quenmar {

std::optional<ThemeColor> declaredColor(const std::optional<JSONValue>& value,
                                        const std::function<void(const QString&)>& warn)
{
    if (!value)
        return std::nullopt;
    if (value->string()) {
        if (const auto color = themeColorNamed(*value->string()))
            return color;
    }
    warn(localized("Unbekannte Farbe ignoriert (erlaubt: accent, muted, ok, warn, err)"));
    return std::nullopt;
}

}  // namespace quenmar
