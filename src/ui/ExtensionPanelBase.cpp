#include "ui/ExtensionPanelBase.h"

#include <QKeyEvent>

#include <algorithm>

namespace quenmar {

ExtensionPanelBase::ExtensionPanelBase(QWidget* parent) : ClipWidthView(parent)
{
    // A click never takes the keyboard from a terminal; the window gives the
    // view focus when the user asks for the sidebar.
    setFocusPolicy(Qt::NoFocus);
}

void ExtensionPanelBase::panelsChanged()
{
    const bool kept = selectedTab && std::ranges::any_of(panels, [this](const PanelEntry& entry) {
                          return entry.name == *selectedTab;
                      });
    if (!kept)
        selectedTab = panels.isEmpty() ? std::nullopt : std::optional(panels.first().name);
    rebuildLines();
}

void ExtensionPanelBase::rebuildLines()
{
    update();
}

void ExtensionPanelBase::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && onLeave) {
        onLeave();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace quenmar
