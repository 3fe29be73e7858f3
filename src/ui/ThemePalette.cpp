/*
 * Translates a theme into Qt palettes and pushes palette and font to the menus. Both menu
 * functions work in two steps: a class-wide default for QMenu, then a loop over the existing
 * widgets. Neither listens for changes, so they must be called again after the theme or the scale
 * changes.
 */
#include "ui/ThemePalette.h"

#include <QWidget>

#include "ui/ThemeColors.h"

#include <QApplication>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace quenmar {

QPalette themePalette(const ColorTheme& theme)
{
    QPalette palette;
    palette.setColor(QPalette::Window, theme.raised);
    palette.setColor(QPalette::WindowText, theme.fg);
    palette.setColor(QPalette::Base, theme.well);
    palette.setColor(QPalette::AlternateBase, theme.surface);
    palette.setColor(QPalette::Text, theme.fg);
    palette.setColor(QPalette::PlaceholderText, theme.muted);
    palette.setColor(QPalette::Button, theme.surface);
    palette.setColor(QPalette::ButtonText, theme.fg);
    palette.setColor(QPalette::Highlight, theme.accent);
    // An accent may be light or dark, so the text on it is chosen by contrast instead of taken
    // from a fixed theme colour.
    palette.setColor(QPalette::HighlightedText, readableTextColor(theme.accent));
    palette.setColor(QPalette::ToolTipBase, theme.surface);
    palette.setColor(QPalette::ToolTipText, theme.fg);
    palette.setColor(QPalette::Link, theme.accentText);
    palette.setColor(QPalette::Light, theme.raised);
    palette.setColor(QPalette::Midlight, theme.surface);
    palette.setColor(QPalette::Mid, theme.line);
    palette.setColor(QPalette::Dark, theme.line);
    palette.setColor(QPalette::Shadow, Qt::black);
    // The calls above name no colour group and so set all groups; these overrides must come after
    // them or they would be lost.
    palette.setColor(QPalette::Disabled, QPalette::Text, theme.muted);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, theme.muted);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, theme.muted);
    return palette;
}

void applyMenuPalette(const ColorTheme& theme)
{
    const QPalette palette = themePalette(theme);
    // Menus made from now on take it when they are polished.
    QApplication::setPalette(palette, "QMenu");
    // Qt hands a class palette on only to widgets that are not windows, and
    // only while its event loop runs; menus already made get it here.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget))
            menu->setPalette(palette);
    }
}

void applyMenuFont(double scale)
{
    // Starts from the application's own font, not the menus' present one, so repeated calls do not
    // compound: 10 points at 1.5 gives 15 each time.
    QFont font = QApplication::font();
    // The point size is -1 for a font set in pixels. Then the pixel size is scaled and rounded, 13
    // at 1.5 becoming 20, and kept at 1 or more because Qt refuses a size of zero.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * scale))));
    QApplication::setFont(font, "QMenu");
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget))
            menu->setFont(font);
    }
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    // Changes this one role on a copy of the widget's palette, in all colour groups, so the text
    // keeps this colour when disabled too.
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

}  // namespace quenmar
