#pragma once

#include "ui/ColorTheme.h"

#include <QPalette>

namespace quenmar {

// The standard controls' colours in a theme (text fields, check boxes,
// lists, menus), so they sit in the drawn views and overlays without
// standing out.
QPalette themePalette(const ColorTheme& theme);

}  // namespace quenmar
