#pragma once

#include "model/PanelTree.h"
#include "ui/ClipWidthView.h"

#include <QList>

#include <functional>
#include <optional>

namespace quenmar {

// What a main window needs of the view of the extension panels docked at one
// of its sides: the panel list, the selected tab, and the callbacks. The
// drawn view of the panels derives from it; the window shows this plain
// surface where none is given.
class ExtensionPanelBase : public ClipWidthView {
    Q_OBJECT
public:
    explicit ExtensionPanelBase(QWidget* parent = nullptr);

    QList<PanelEntry> panels;
    // Set through `panelsChanged` and the view's own keys and clicks.
    std::optional<QString> selectedTab;
    // Run with (panel name, action id) when a line is activated.
    std::function<void(const QString& name, const QString& action)> onAction;
    // Run when Escape is pressed in the view.
    std::function<void()> onLeave;

    // After `panels` was replaced: keeps the selected tab while a panel of
    // that name exists, else selects the first.
    virtual void panelsChanged();
    // Lays the selected panel out again (after a scale or theme change too).
    virtual void rebuildLines();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace quenmar
