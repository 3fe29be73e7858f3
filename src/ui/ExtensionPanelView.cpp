/*
 * Lists the docked panels' titles one below the other and highlights the selected one. The owner
 * fills the public panels list and then calls panelsChanged, which settles the selection and asks
 * for a repaint; painting reads both directly.
 */
#include "ui/ExtensionPanelView.h"

#include "ui/ColorTheme.h"
#include "ui/MonoFont.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace quenmar {

ExtensionPanelView::ExtensionPanelView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void ExtensionPanelView::panelsChanged()
{
    const bool kept = selectedTab && std::ranges::any_of(panels, [this](const PanelEntry& entry) {
                          return entry.name == *selectedTab;
                      });
    // An empty list clears the selection, so a name that no longer exists is not kept.
    if (!kept)
        selectedTab = panels.isEmpty() ? std::nullopt : std::optional(panels.first().name);
    rebuildLines();
}

void ExtensionPanelView::rebuildLines()
{
    update();
}

void ExtensionPanelView::keyPressEvent(QKeyEvent* event)
{
    // Without an onLeave callback, Escape goes on to QWidget like other keys.
    if (event->key() == Qt::Key_Escape && onLeave) {
        onLeave();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ExtensionPanelView::paintEvent(QPaintEvent*)
{
    const ColorTheme theme = ColorTheme::current();
    QPainter painter(this);
    painter.setFont(monoFont(true, 11 * currentUIScale()));
    painter.setPen(theme.muted);
    int y = 8;
    for (const PanelEntry& entry : panels) {
        // Rows are 18 high and start 20 apart, at 8, 28, 48. An unset selectedTab equals no name,
        // so all rows are then muted.
        painter.setPen(selectedTab == entry.name ? theme.fg : theme.muted);
        painter.drawText(QRect(10, y, width() - 20, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         entry.tree.title.isEmpty() ? entry.name : entry.tree.title);
        y += 20;
    }
}

}  // namespace quenmar
