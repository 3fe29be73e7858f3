#pragma once

#include <QSplitterHandle>

namespace quenmar {

class ThinSplitView;

// The divider of a `ThinSplitView`: a band in the theme's panel colour at
// the tiles' opacity with an engraved pair of 1-point lines. A drag on it
// keeps to the split view's limits.
class ThinSplitHandle : public QSplitterHandle {
    Q_OBJECT
public:
    ThinSplitHandle(Qt::Orientation orientation, ThinSplitView* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ThinSplitView* view() const;
    int dividerIndex() const;

    int m_pressOffset = -1;
};

}  // namespace quenmar
