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
// Gives them the application's font at the interface scale, as the drawn
// views have their texts: a menu at 1.5 reads as large as the window.
void applyMenuFont(double scale);

// The colour a label or plain widget draws its text in.
void setTextColor(QWidget* widget, const QColor& color);

}  // namespace quenmar
