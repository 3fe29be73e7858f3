/*
 * Holds a section's rows in a vertical stack, with a seam widget above each row, and paints the
 * surface behind them. `setRows` swaps the rows, builds the seams anew, repairs the Tab order and
 * shows everything; `showOnly` then narrows the view. Both rely on `m_seams[i]` belonging to
 * `m_rows[i]`.
 */
#include "settings/SettingsTable.h"

#include "ui/InstrumentSurfaceView.h"
#include "ui/SeamLine.h"
#include "ui/ThemeNotifier.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quenmar {

SettingsTable::SettingsTable(QList<QWidget*> rows, QWidget* parent) : QWidget(parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    setRows(std::move(rows));
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, qOverload<>(&QWidget::update));
}

void SettingsTable::setRows(QList<QWidget*> rows)
{
    auto* stack = static_cast<QVBoxLayout*>(layout());
    for (QWidget* old : std::as_const(m_rows)) {
        // Kept rows leave the layout too, because they are added again below in their new order.
        stack->removeWidget(old);
        // A row that now has another parent belongs to someone else and is left alone. The others
        // are hidden at once, as they remain children until the event loop deletes them.
        if (!rows.contains(old) && old->parentWidget() == this) {
            old->hide();
            old->deleteLater();
        }
    }
    qDeleteAll(m_seams);
    m_seams.clear();
    m_rows = std::move(rows);
    for (QWidget* row : std::as_const(m_rows)) {
        auto* seam = new SeamLine(this);
        m_seams.append(seam);
        stack->addWidget(seam);
        if (row->parentWidget() != this)
            row->setParent(this);
        stack->addWidget(row);
    }
    keepTabOrder();
    // Qt hides a widget when its parent changes, and a kept row may still be hidden by a search.
    showAll();
}

// A row made after the others would take the keyboard last; Tab follows the
// rows from top to bottom instead.
void SettingsTable::keepTabOrder()
{
    // Carried across rows, so the last control of one row links to the first of the next.
    QWidget* previous = nullptr;
    for (QWidget* row : std::as_const(m_rows)) {
        for (QWidget* widget : row->findChildren<QWidget*>()) {
            // StrongFocus and WheelFocus contain the TabFocus bit and pass; ClickFocus and NoFocus
            // don't.
            if (!(widget->focusPolicy() & Qt::TabFocus))
                continue;
            if (previous)
                QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    }
}

void SettingsTable::showOnly(const QList<qsizetype>& positions)
{
    bool first = true;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const bool shown = positions.contains(i);
        m_rows[i]->setHidden(!shown);
        // The first shown row has no seam, wherever it stands: positions 1 and 3 of four rows
        // leave only the seam above row 3.
        m_seams[i]->setHidden(!shown || first);
        if (shown)
            first = false;
    }
}

void SettingsTable::showAll()
{
    QList<qsizetype> all;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        all.append(i);
    showOnly(all);
}

int SettingsTable::shownSeams() const
{
    // `isHidden` asks for the seam's own state, so the count also holds while the window isn't on
    // screen.
    return static_cast<int>(std::count_if(m_seams.begin(), m_seams.end(), [](const SeamLine* seam) { return !seam->isHidden(); }));
}

void SettingsTable::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    InstrumentSurfaceView::paintPart(painter, InstrumentSurfaceView::Part::group(), rect());
}

}  // namespace quenmar
