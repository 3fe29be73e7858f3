/*
 * Fills a widget with one flat theme colour chosen by its surface kind. The theme is read at each
 * paint, so a repaint is enough to pick up a new one.
 */
#include "ui/PlaceholderView.h"

#include "ui/ColorTheme.h"
#include "ui/ThemeColors.h"

#include <QPainter>

namespace quenmar {

PlaceholderView::PlaceholderView(Surface surface, QWidget* parent) : QWidget(parent), m_surface(surface)
{
    // The other surfaces keep QWidget's default policy and take no focus by Tab or click.
    if (surface == Surface::workspace)
        setFocusPolicy(Qt::StrongFocus);
}

void PlaceholderView::paintEvent(QPaintEvent*)
{
    const ColorTheme theme = ColorTheme::current();
    QPainter painter(this);
    switch (m_surface) {
    case Surface::bar:
        painter.fillRect(rect(), theme.panel);
        break;
    case Surface::tree: {
        painter.fillRect(rect(), translucentPanel(theme));
        break;
    }
    case Surface::workspace:
        break;
    case Surface::wallpaper:
        painter.fillRect(rect(), theme.bg);
        break;
    }
}

}  // namespace quenmar
