#pragma once

#include "palette/PaletteItem.h"
#include "palette/PaletteRow.h"

#include <QAbstractScrollArea>
#include <QList>

#include <functional>

namespace quenmar {

class A11yElement;

// The palette's table: one column of drawn rows, painting only those in
// view. With no items it shows the one row that says nothing matched. Its
// rows are its click targets and, for assistive technology, its children.
class PaletteList : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PaletteList(QWidget* parent = nullptr);
    ~PaletteList() override;

    // Takes the lines and the selection and redraws.
    void reload(const QList<PaletteItem>& items, int selected);
    void scrollToRow(int row);

    int rowCount() const { return m_items.isEmpty() ? 1 : int(m_items.size()); }
    int rowHeight() const { return m_rowHeight; }
    // The row factory: a new row for every call.
    PaletteRow rowAt(int row) const;
    // The row under a point of the viewport, or -1.
    int rowAtPoint(QPoint point) const;
    QRect rowRect(int row) const;  // in viewport coordinates

    // A click on a row; the owner runs its line.
    std::function<void(int row)> onRowClicked;

    QList<A11yElement*> accessibleElements();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateScrollRange();

    QList<PaletteItem> m_items;
    int m_selected = 0;
    int m_rowHeight;
    double m_scale;
    QList<A11yElement*> m_a11y;
};

}  // namespace quenmar
