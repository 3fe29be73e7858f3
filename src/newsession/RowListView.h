#pragma once

#include "ui/HitRegion.h"

#include <QList>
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

protected:
    void mousePressEvent(QMouseEvent* event) override;

    QList<HitRegion> regions;

private:
    QList<A11yElement*> m_a11y;
};

}  // namespace quenmar
