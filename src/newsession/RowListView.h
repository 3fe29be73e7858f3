#pragma once

#include "ui/HitRegion.h"

#include <QList>
#include <QRectF>
#include <QWidget>

namespace quenmar {

class A11yElement;

// A drawn list of rows whose clickable regions (in logical units) answer
// both the mouse and assistive technology. Subclasses fill `regions` when
// they lay their rows out.
class RowListView : public QWidget {
    Q_OBJECT
public:
    explicit RowListView(QWidget* parent = nullptr);
    ~RowListView() override;

    QList<A11yElement*> accessibleElements();

    // A row's selection frame and the room of its texts, in view points,
    // both at the interface scale: the texts keep clear of the frame's
    // outline at every scale. `textInset` is the room above and below.
    static QRectF selectionRect(const QRectF& row);
    static QRectF textRect(const QRectF& row, double textInset);

protected:
    void mousePressEvent(QMouseEvent* event) override;

    QList<HitRegion> regions;

private:
    QList<A11yElement*> m_a11y;
};

}  // namespace quenmar
