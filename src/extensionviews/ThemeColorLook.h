#pragma once

#include "model/ThemeColor.h"

#include <QColor>

namespace quenmar {

// The colour of an extension's dots, bars and gauges in the current theme.
QColor themeColorFill(ThemeColor color);
// The colour of an extension's coloured text, readable on the panels.
QColor themeColorText(ThemeColor color);

}  // namespace quenmar
