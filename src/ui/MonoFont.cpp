/*
 * Builds the interface's monospaced font from the terminal's default one, converting its size by
 * the primary screen's logical DPI.
 */
#include "ui/MonoFont.h"

#include "terminal/TerminalView.h"

#include <QGuiApplication>
#include <QScreen>

namespace quenmar {

double pointSizeForViewPoints(double viewPoints)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // At 96 DPI, 16 view points become 12 points.
    return viewPoints * 72.0 / dpi;
}

QFont monoFont(bool bold, double size)
{
    // The terminal's choice of face is the interface's too.
    QFont font = TerminalView::defaultFont(pointSizeForViewPoints(size));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

}  // namespace quenmar
