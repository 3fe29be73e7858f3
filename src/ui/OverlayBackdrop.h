#pragma once

#include <QWidget>

namespace quenmar {

// Dims a main window's content while a panel is shown over it, and
// swallows the clicks meant for what lies below.
class OverlayBackdrop : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* identifier = "QuenmarBackdrop";

    explicit OverlayBackdrop(QWidget* host);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace quenmar
