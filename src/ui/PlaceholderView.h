#pragma once

#include <QWidget>

namespace quenmar {

// Holds the place of a view that comes later (status bar, tree, workspace,
// wallpaper): a plain surface in one of the theme's colours.
class PlaceholderView : public QWidget {
    Q_OBJECT
public:
    enum class Surface { bar, tree, workspace, wallpaper };

    explicit PlaceholderView(Surface surface, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Surface m_surface;
};

}  // namespace quenmar
