/*
 * Picks a label colour from the theme current at the call: filled roles go by their fill colour,
 * neutral by the theme's foreground against its surface.
 */
#include "ui/KeyRole.h"

#include "ui/ColorTheme.h"
#include "ui/Colors.h"
#include "ui/ThemeColors.h"

namespace quenmar {

QColor textColor(KeyRole role)
{
    const ColorTheme theme = ColorTheme::current();
    switch (role) {
    case KeyRole::primary:
        return readableTextColor(theme.accent);
    case KeyRole::destructive:
        return readableTextColor(theme.error);
    case KeyRole::neutral:
        break;
    }
    return withContrast(theme.fg, {theme.surface}, extremeColor(theme), 4.5);
}

}  // namespace quenmar
