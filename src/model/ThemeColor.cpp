/*
 * Maps colour roles to names and back through one table, so both directions agree.
 */
#include "model/ThemeColor.h"

#include <array>
#include <utility>

namespace quenmar {

namespace {

// A role missing here would get an empty name and could not be found by name. Names match exactly,
// case included.
constexpr std::array names{
    std::pair{ThemeColor::accent, "accent"}, std::pair{ThemeColor::muted, "muted"}, std::pair{ThemeColor::ok, "ok"},
    std::pair{ThemeColor::warn, "warn"},     std::pair{ThemeColor::err, "err"},
};

}  // namespace

QString themeColorName(ThemeColor color)
{
    for (const auto& [value, name] : names)
        if (value == color)
            return QString::fromLatin1(name);
    return {};
}

std::optional<ThemeColor> themeColorNamed(const QString& name)
{
    for (const auto& [value, text] : names)
        if (name == QLatin1StringView(text))
            return value;
    return std::nullopt;
}

}  // namespace quenmar
