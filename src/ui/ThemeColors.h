#pragma once

#include "model/SessionStatus.h"
#include "ui/ColorTheme.h"

#include <QColor>

namespace quenmar {

// Colour choices every drawn view makes the same way, from the current theme.

// White for a dark theme, black for a light one: the way every contrast
// correction pushes.
QColor extremeColor(const ColorTheme& theme);

// Text on this fill: the theme's bg, else white, else black, whichever first
// reaches a contrast of 4.5.
QColor readableTextColor(const QColor& fill);

// The colour of a session's status mark.
QColor statusColor(SessionStatus status, bool attached, bool hasRunningShell);

// Of bg, panel and surface, the one whose luminance differs most from raised.
QColor contrastSurface();

// The theme's panel at the stored "tiles.opacity": the columns and bands that let
// the wallpaper through.
QColor translucentPanel(const ColorTheme& theme);

// The dark and light halves of an engraved line.
QColor engravingShadow(const ColorTheme& theme);
QColor engravingHighlight(const ColorTheme& theme);

}  // namespace quenmar
