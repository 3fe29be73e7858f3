/*
 * Picks colours out of a theme by rule: text by contrast ratio, a surface by luminance distance, a
 * status mark by session state. Functions without a theme parameter read ColorTheme::current() on
 * each call, so a colour kept across a theme change goes stale. The others work on the theme the
 * caller passes in.
 */
#include "ui/ThemeColors.h"

#include "model/Settings.h"
#include "ui/Colors.h"

#include <algorithm>
#include <cmath>

namespace quenmar {

namespace {

constexpr double readableRatio = 4.5;

QColor blackAt(double alpha) { return QColor::fromRgbF(0, 0, 0, float(alpha)); }
QColor whiteAt(double alpha) { return QColor::fromRgbF(1, 1, 1, float(alpha)); }

}  // namespace

QColor extremeColor(const ColorTheme& theme) { return theme.dark ? QColor(255, 255, 255) : QColor(0, 0, 0); }

QColor readableTextColor(const QColor& fill)
{
    const QColor bg = ColorTheme::current().bg;
    if (contrastRatio(bg, fill) >= readableRatio)
        return bg;
    const QColor white(255, 255, 255);
    if (contrastRatio(white, fill) >= readableRatio)
        return white;
    // Black is returned without a check, as the last resort.
    return QColor(0, 0, 0);
}

QColor statusColor(SessionStatus status, bool attached, bool hasRunningShell)
{
    const ColorTheme theme = ColorTheme::current();
    // Detachment outranks the status: a detached session in error still gets the detached colour.
    if (!attached)
        return theme.detached;
    switch (status) {
    case SessionStatus::running:
        return theme.running;
    case SessionStatus::waiting:
        return theme.waiting;
    case SessionStatus::idle:
        return hasRunningShell ? theme.shell : theme.idle;
    case SessionStatus::error:
        return theme.error;
    }
    // With no default label above, a compiler can warn about an unhandled status; such a value
    // ends up here as idle.
    return theme.idle;
}

QColor translucentPanel(const ColorTheme& theme)
{
    QColor panel = theme.panel;
    // A stored opacity outside 0 to 1 is pulled to the nearer end, so 1.4 gives an opaque panel.
    panel.setAlphaF(float(std::clamp(Settings::tilesOpacity(), 0.0, 1.0)));
    return panel;
}

QColor contrastSurface()
{
    const ColorTheme theme = ColorTheme::current();
    const double raised = luminance(theme.raised);
    QColor best = theme.bg;
    double bestDifference = std::abs(luminance(best) - raised);
    for (const QColor& candidate : {theme.panel, theme.surface}) {
        const double difference = std::abs(luminance(candidate) - raised);
        // Strictly greater, so a tie keeps the earlier of bg, panel, surface. With raised at 0.20
        // and the three at 0.05, 0.12 and 0.40, the differences are 0.15, 0.08 and 0.20, and
        // surface wins.
        if (difference > bestDifference) {
            best = candidate;
            bestDifference = difference;
        }
    }
    return best;
}

QColor engravingShadow(const ColorTheme& theme) { return blackAt(theme.dark ? 0.6 : 0.13); }

QColor engravingHighlight(const ColorTheme& theme) { return whiteAt(theme.dark ? 0.05 : 0.65); }

}  // namespace quenmar
