/*
 * Lays out and paints overlay scroll bars on top of Fusion. The metrics make views give the bars
 * no room, subControlRect places the parts, and drawComplexControl paints the thumb from the same
 * rectangle, so what is drawn lies within what can be grabbed. polish gives each scroll bar an
 * OverlayScroller, whose shown and hovered flags the painting reads; other controls are drawn by
 * Fusion.
 */
#include "ui/OverlayScrollStyle.h"

#include "ui/ColorTheme.h"
#include "ui/OverlayScroller.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace quenmar {

namespace {

int scaled(double points)
{
    return int(std::round(points * currentUIScale()));
}

// The thumb's place along the whole bar: no buttons take a share of it.
QRect thumbRect(const QStyleOptionSlider& slider, int minimum)
{
    const bool horizontal = slider.orientation == Qt::Horizontal;
    const int length = horizontal ? slider.rect.width() : slider.rect.height();
    const int range = slider.maximum - slider.minimum;
    int thumb = length;
    if (range > 0) {
        const qint64 page = std::max(1, slider.pageStep);
        // The thumb covers the visible share of the content: a 200 pixel bar with a range of 300
        // and a page of 100 gives 200 * 100 / 400 = 50. The product is taken in 64 bits, as it can
        // pass the int range in long documents.
        thumb = int(qint64(length) * page / (range + page));
    }
    // std::clamp needs a lower bound no greater than the upper one, so a bar shorter than the
    // minimum is filled by its thumb.
    thumb = std::clamp(thumb, std::min(minimum, length), length);
    const int start = QStyle::sliderPositionFromValue(slider.minimum, slider.maximum, slider.sliderPosition,
                                                      length - thumb, slider.upsideDown);
    return horizontal ? QRect(slider.rect.x() + start, slider.rect.y(), thumb, slider.rect.height())
                      : QRect(slider.rect.x(), slider.rect.y() + start, slider.rect.width(), thumb);
}

}  // namespace

OverlayScrollStyle::OverlayScrollStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int OverlayScrollStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* returnData) const
{
    if (hint == SH_ScrollBar_Transient)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

int OverlayScrollStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    // Overlap equal to the extent cancels the room a view would set aside, so the bar lies over
    // the content.
    case PM_ScrollBarExtent:
    case PM_ScrollView_ScrollBarOverlap:
        return scaled(10);
    case PM_ScrollBarSliderMin:
        return scaled(24);
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect OverlayScrollStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                         const QWidget* widget) const
{
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !slider)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect thumb = thumbRect(*slider, pixelMetric(PM_ScrollBarSliderMin, option, widget));
    const bool horizontal = slider->orientation == Qt::Horizontal;
    const QRect& all = slider->rect;
    switch (sub) {
    case SC_ScrollBarSlider:
        return thumb;
    case SC_ScrollBarGroove:
        return all;
    // QRect includes both corners, hence the one pixel steps: a vertical thumb on rows 75 to 124
    // of 200 leaves 0 to 74 before it and 125 to 199 after it. With the thumb at an end, the
    // rectangle on that side is empty.
    case SC_ScrollBarSubPage:
        return horizontal ? QRect(all.topLeft(), QPoint(thumb.left() - 1, all.bottom()))
                          : QRect(all.topLeft(), QPoint(all.right(), thumb.top() - 1));
    case SC_ScrollBarAddPage:
        return horizontal ? QRect(QPoint(thumb.right() + 1, all.top()), all.bottomRight())
                          : QRect(QPoint(all.left(), thumb.bottom() + 1), all.bottomRight());
    default:
        // No arrow buttons, no first and last buttons.
        return QRect();
    }
}

void OverlayScrollStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                            QPainter* painter, const QWidget* widget) const
{
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !slider) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const auto* bar = qobject_cast<const QScrollBar*>(widget);
    const OverlayScroller* scroller = bar ? OverlayScroller::of(*bar) : nullptr;
    // A bar without a scroller has no shown state and is drawn whenever it has a range.
    if ((scroller && !scroller->isShown()) || slider->maximum <= slider->minimum)
        return;
    const bool active = (scroller && scroller->isHovered()) || (slider->state & State_Sunken);
    // Thin while it only tells where the view is, wider under the pointer.
    const int thickness = scaled(active ? 8 : 5);
    const int margin = scaled(2);
    const bool horizontal = slider->orientation == Qt::Horizontal;
    QRect thumb = subControlRect(CC_ScrollBar, slider, SC_ScrollBarSlider, widget);
    // On a vertical bar 10 pixels wide at scale 1, the thin thumb covers columns 3 to 7 and the
    // wide one 0 to 7, so it grows inwards only.
    thumb = horizontal ? QRect(thumb.left() + margin, thumb.bottom() - margin - thickness + 1,
                               thumb.width() - 2 * margin, thickness)
                       : QRect(thumb.right() - margin - thickness + 1, thumb.top() + margin, thickness,
                               thumb.height() - 2 * margin);
    QColor color = ColorTheme::current().fg;
    color.setAlphaF(active ? 0.55f : 0.35f);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawRoundedRect(QRectF(thumb), thickness / 2.0, thickness / 2.0);
    painter->restore();
}

void OverlayScrollStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    auto* bar = qobject_cast<QScrollBar*>(widget);
    // A widget can be polished more than once; the check keeps one scroller per bar, which the bar
    // owns as its parent.
    if (bar && !OverlayScroller::of(*bar))
        new OverlayScroller(*bar);
}

}  // namespace quenmar
