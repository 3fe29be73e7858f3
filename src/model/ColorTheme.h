#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>

namespace quenmar {

// The colours a terminal takes from the current theme.
struct ColorTheme {
    QString id;
    QColor bg;
    QColor fg;
    QList<QColor> ansi;  // the 16 ANSI colours, in order

    // The theme the setting "colorTheme" names.
    static ColorTheme current();

    // Turns a theme id into its colours; set by the interface layer, which
    // owns the theme catalogue. Until then every id gets the built-in dark
    // colours.
    static inline std::function<ColorTheme(const QString& id)> resolve;

    static ColorTheme builtIn(const QString& id);
};

}  // namespace quenmar
