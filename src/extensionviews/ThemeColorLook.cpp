/*
 * Maps an extension's abstract colour names to the current theme, once for filled shapes and once
 * for text. Only accent and err have a separate text shade; muted, ok and warn use the same colour
 * in both.
 */
#include "extensionviews/ThemeColorLook.h"

#include "ui/ColorTheme.h"

namespace quenmar {

QColor themeColorFill(ThemeColor color)
{
    const ColorTheme& theme = ColorTheme::current();
    switch (color) {
    case ThemeColor::accent: return theme.accent;
    case ThemeColor::muted: return theme.muted;
    case ThemeColor::ok: return theme.idle;
    case ThemeColor::warn: return theme.waiting;
    case ThemeColor::err: return theme.error;
    }
    // Taken only by a value without a case above.
    return theme.sub;
}

QColor themeColorText(ThemeColor color)
{
    const ColorTheme& theme = ColorTheme::current();
    switch (color) {
    case ThemeColor::accent: return theme.accentText;
    case ThemeColor::muted: return theme.muted;
    case ThemeColor::ok: return theme.idle;
    case ThemeColor::warn: return theme.waiting;
    case ThemeColor::err: return theme.errorText;
    }
    return theme.muted;
}

}  // namespace quenmar
