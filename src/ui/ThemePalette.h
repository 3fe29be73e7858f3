#pragma once

#include "ui/ColorTheme.h"

#include <QPalette>

class QWidget;

namespace quenmar {

// The standard controls' colours in a theme (text fields, check boxes,
// lists, menus), so they sit in the drawn views and overlays without
// standing out.
QPalette themePalette(const ColorTheme& theme);

// Gives every menu, open or made later (menu bar, context and tray menus),
// the theme's palette. Menus are windows of their own, so they inherit no
// palette from the window they open over.
void applyMenuPalette(const ColorTheme& theme);

// The colour a label or plain widget draws its text in.
void setTextColor(QWidget* widget, const QColor& color);

}  // namespace quenmar
