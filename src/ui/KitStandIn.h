#pragma once

#include "model/Settings.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <algorithm>

namespace quenmar::kitstandin {

// The colour roles and the scale the window draws with, until the theme
// objects of the drawing kit are in: a dark and a light set.
struct Roles {
    bool dark = true;
    QColor bg, panel, surface, fg, muted, accent, accentText, error, well;
};

inline Roles roles()
{
    const QString id = Settings::colorTheme();
    const bool light = id == QLatin1String("latte") || id.endsWith(QLatin1String("-light"));
    if (light)
        return {false, QColor(0xeff1f5), QColor(0xe6e9ef), QColor(0xdce0e8), QColor(0x4c4f69), QColor(0x6c6f85),
                QColor(0x1e66f5), QColor(0x1e66f5), QColor(0xd20f39), QColor(0xdce0e8)};
    return {true, QColor(0x11111b), QColor(0x181825), QColor(0x1e1e2e), QColor(0xcdd6f4), QColor(0x9399b2),
            QColor(0x89b4fa), QColor(0x89b4fa), QColor(0xf38ba8), QColor(0x0d0d16)};
}

inline double scale() { return Settings::uiScale(); }

// The mono font at a size in view points.
inline QFont mono(bool bold, double size)
{
    QFont font(QStringLiteral("JetBrains Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setBold(bold);
    font.setPixelSize(std::max(1, static_cast<int>(size + 0.5)));
    return font;
}

}  // namespace quenmar::kitstandin
