/*
 * Lays out, paints and hit-tests a row of range titles, with the model holding the chosen range. A
 * click calls setRange on the model, and the model's changed signal triggers the repaint that
 * moves the highlight, so no selection is stored here. Painting, clicking and sizing all go
 * through buttonRect, which keeps them in agreement.
 */
#include "stats/RangeButtons.h"

#include "platform/Localized.h"
#include "stats/StatsModel.h"
#include "ui/InstrumentSurfaceView.h"
#include "ui/MonoFont.h"
#include "ui/ThemeNotifier.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quenmar {

namespace {

QFont buttonFont()
{
    return monoFont(false, 12 * ThemeNotifier::instance().scale());
}

}  // namespace

RangeButtons::RangeButtons(StatsModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setFocusPolicy(Qt::NoFocus);
    connect(&model, &StatsModel::changed, this, qOverload<>(&QWidget::update));
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        // The font follows the scale, so the size hint changes too and the parent layout must ask
        // again.
        updateGeometry();
        update();
    });
}

QString RangeButtons::title(StatsRange range)
{
    switch (range) {
    case StatsRange::day: return localized("24 Std.");
    case StatsRange::week: return localized("7 Tage");
    case StatsRange::month: return localized("30 Tage");
    case StatsRange::year: return localized("1 Jahr");
    }
    return {};
}

// Walks the titles from the left, adding 24 for padding and 4 between buttons. Titles 50 and 44
// wide give buttons from 0 to 74 and from 78 to 146.
QRectF RangeButtons::buttonRect(StatsRange range) const
{
    const QFontMetricsF metrics(buttonFont());
    double x = 0;
    for (const StatsRange each : allStatsRanges) {
        const double width = metrics.horizontalAdvance(title(each)) + 24;
        if (each == range)
            return QRectF(x, 0, width, metrics.height() + 10);
        x += width + 4;
    }
    return {};
}

QSize RangeButtons::sizeHint() const
{
    // Takes the year as the rightmost button; if allStatsRanges ended with another range, the hint
    // would be too narrow.
    const QRectF last = buttonRect(StatsRange::year);
    return {static_cast<int>(std::ceil(last.right())), static_cast<int>(std::ceil(last.height()))};
}

void RangeButtons::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(buttonFont());
    painter.setPen(ThemeNotifier::instance().theme().fg);
    for (const StatsRange range : allStatsRanges) {
        const QRectF rect = buttonRect(range);
        if (range == m_model.range())
            InstrumentSurfaceView::paintPart(painter, InstrumentSurfaceView::Part::row(true, false), rect);
        painter.drawText(rect, Qt::AlignCenter, title(range));
    }
}

void RangeButtons::mousePressEvent(QMouseEvent* event)
{
    for (const StatsRange range : allStatsRanges) {
        // A click in the gap between two buttons matches none and changes nothing.
        if (buttonRect(range).contains(event->position()))
            m_model.setRange(range);
    }
}

}  // namespace quenmar
