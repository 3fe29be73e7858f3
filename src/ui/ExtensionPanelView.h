#pragma once

#include "model/PanelTree.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace quenmar {

// The view of the extension panels docked at a window's side. This is its
// window-facing part: the panel list, the selected tab, and Escape that
// leaves it. Drawing the trees comes with the extension panels.
class ExtensionPanelView : public QWidget {
    Q_OBJECT
public:
    explicit ExtensionPanelView(QWidget* parent = nullptr);

    QList<PanelEntry> panels;
    std::optional<QString> selectedTab;
    // Run when Escape is pressed in the view.
    std::function<void()> onLeave;

    // After `panels` was replaced: keeps the selected tab while a panel of
    // that name exists, else selects the first.
    void panelsChanged();
    void rebuildLines();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quenmar
