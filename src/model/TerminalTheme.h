#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>

namespace quenmar {

// The colours a terminal takes from the current theme.
struct TerminalTheme {
    QString id;
    QColor bg;
    QColor fg;
    QList<QColor> ansi;  // the 16 ANSI colours, in order

    // The colours of the current theme: from the provider when one is
    // installed, else the built-in colours for the setting "colorTheme".
    static TerminalTheme current();

    // Installed by the interface layer, which owns the theme catalogue and
    // decides which theme is current.
    static inline std::function<TerminalTheme()> provider;

    static TerminalTheme builtIn(const QString& id);
};

}  // namespace quenmar
