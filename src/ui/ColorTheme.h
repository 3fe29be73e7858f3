#pragma once

#include "model/TerminalTheme.h"

#include <QColor>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace quenmar {

// The colours every drawn view takes, as one plain value. Twelve themes are
// built in; exactly one is current at a time.
struct ColorTheme {
    QString id;    // the value stored in the setting "colorTheme"
    QString name;  // shown to the user
    bool dark = true;
    QColor bg;
    QColor panel;
    QColor surface;  // tile headers, highlighted rows, key cap faces
    QColor line;
    QColor fg;
    QColor sub;    // secondary text, readable on panel and surface
    QColor muted;  // tertiary text, readable on panel and surface
    QColor detached;
    QColor running;
    QColor waiting;
    QColor idle;
    QColor error;
    QColor waitingText;  // waiting, readable as text on panel and surface
    QColor accent;
    QColor shell;   // an idle session whose shell still runs a command
    QColor raised;  // the lightest of panel, bg and surface
    QColor well;
    QColor accentText;  // accent, readable as text on every surface
    QColor errorText;   // error, readable as text on every surface
    QList<QColor> ansi;  // the eight normal terminal colours

    using BaseTable = std::array<std::uint32_t, 12>;
    using AnsiTable = std::array<std::uint32_t, 8>;

    // Builds a theme from its twelve base colours (bg, panel, surface, line,
    // fg, sub and muted sources, detached, running, waiting, idle, error) and
    // its eight terminal colours, deriving the readable variants.
    static ColorTheme make(const QString& id, const QString& name, bool dark, const BaseTable& base,
                           const AnsiTable& ansi, std::optional<std::uint32_t> accent = std::nullopt,
                           std::optional<std::uint32_t> shell = std::nullopt);

    // The twelve themes, in the order the appearance page lists them.
    static const QList<ColorTheme>& builtIn();

    // The built-in theme with exactly this id, else the first one.
    static ColorTheme named(const QString& id);

    // The current theme; a copy, taken at the moment of drawing.
    static ColorTheme current();

    // The colours the terminals take: the eight terminal colours serve the
    // bright half of the sixteen too.
    TerminalTheme terminalTheme() const;
};

// The interface scale every drawn view multiplies its logical units by.
double currentUIScale();

}  // namespace quenmar
