/*
 * Paints footer entries into one bar and derives click regions, tool tips and accessibility
 * elements from what was painted. setEntries stores the list and requests a repaint; paintEvent
 * then runs drawBar, which measures the entries, picks those that fit and draws them through
 * drawEntry. drawEntry also fills m_drawn, m_tips and m_hitRects, so those describe the last paint
 * and hold nothing for entries left out. Layout is in logical units; mouse positions are divided
 * by currentUIScale and accessible rectangles multiplied by it.
 */
#include "extensionviews/FooterBarView.h"

#include "extensionviews/ThemeColorLook.h"
#include "platform/Localized.h"
#include "ui/A11yElement.h"
#include "ui/CachedTextLine.h"
#include "ui/ColorTheme.h"
#include "ui/DrawnViewAccessible.h"
#include "ui/MonoFont.h"
#include "ui/Painters.h"
#include "ui/PixelGrid.h"
#include "ui/TextMeasureCache.h"
#include "ui/ThemeNotifier.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>
#include <numeric>

namespace quenmar {

namespace {

// Joins the call operators of several lambdas, so std::visit picks the one for the part's type. A
// new alternative in Part without a lambda of its own stops the build instead of being skipped.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

QColor partColor(const FooterItem& item)
{
    return item.color ? themeColorFill(*item.color) : ColorTheme::current().sub;
}

// Fades relative to the colour's own alpha: 1.0 becomes 0.22, 0.5 becomes 0.11.
QColor trackColor(QColor color)
{
    color.setAlphaF(color.alphaF() * 0.22f);
    return color;
}

// Adds the half-open range from `from` up to but not including `to`; an empty range gives 0.
double sum(const QList<double>& widths, qsizetype from, qsizetype to)
{
    return std::accumulate(widths.begin() + from, widths.begin() + to, 0.0);
}

}  // namespace

FooterBarView::FooterBarView(QWidget* parent) : FooterBarBase(parent)
{
    installDrawnViewAccessible<FooterBarView, QAccessible::Grouping>();
    setAccessibleName(localized("Statusleiste der Extensions"));
    // Qt no longer clears the background for this widget, so drawBar has to fill the whole bar
    // before drawing on it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, qOverload<>(&QWidget::update));
}

// The accessibility registry deletes the elements with their view.
FooterBarView::~FooterBarView() = default;

bool FooterBarView::sameEntries(const QList<FooterEntry>& a, const QList<FooterEntry>& b)
{
    return a == b;
}

void FooterBarView::setEntries(const QList<FooterEntry>& next)
{
    if (sameEntries(entries, next))
        return;
    entries = next;
    // This only schedules the paint. Until it runs, the click regions and tips still belong to the
    // previous entries.
    update();
}

// The order here is the order on screen. Absent or empty pieces add no part, so they cost neither
// width nor spacing. The item's colour reaches the text but not the caption, which stays muted.
QList<FooterBarView::Part> FooterBarView::parts(const FooterItem& item)
{
    const ColorTheme theme = ColorTheme::current();
    const QFont font = monoFont(false, 11);
    QList<Part> list;
    if (item.label && !item.label->isEmpty())
        list.append(TextPart{*item.label, font, theme.muted});
    if (!item.bars.isEmpty())
        list.append(BarsPart{item.bars});
    if (item.gauge)
        list.append(GaugePart{*item.gauge});
    if (item.text && !item.text->isEmpty())
        list.append(TextPart{*item.text, font, item.color ? themeColorText(*item.color) : theme.fg});
    return list;
}

// Text is rounded up to whole units. Bars are 3 units wide with 1 between them, so five bars take
// 4 * 5 - 1 = 19. parts() never yields an empty bars part, for which this would give -1.
double FooterBarView::partWidth(const Part& part)
{
    return std::visit(Overloaded{
                          [](const TextPart& text) { return std::ceil(TextMeasureCache::advance(text.font, text.text)); },
                          [](const BarsPart& bars) { return 4.0 * double(bars.values.size()) - 1; },
                          [](const GaugePart&) { return gaugeWidth; },
                      },
                      part);
}

// Must add up the same steps that drawEntry advances by. Five bars and a gauge give 2 * 10 + 19 +
// 36 + 5 = 80; an item without parts keeps the bare margins, 20.
double FooterBarView::entryWidth(const FooterItem& item)
{
    const QList<Part> list = parts(item);
    double width = 2 * margin;
    for (const Part& part : list)
        width += partWidth(part);
    if (!list.isEmpty())
        width += partSpacing * double(list.size() - 1);
    return width;
}

// The right group gives up entries from its front until the rest fits. With 300 available and
// right widths 100, 120, 150, the sum 370 is too much, so the last two stay with 270. The left
// group then gets 300 - 270 - 16 = 14: of two entries 10 wide one fits, and the result is {1, 2}.
std::pair<int, int> FooterBarView::fitCounts(const QList<double>& left, const QList<double>& right, double available)
{
    qsizetype n = right.size();
    while (n > 0 && sum(right, right.size() - n, right.size()) > available)
        --n;
    const double reserve = n > 0 ? groupReserve : 0;
    const double room = available - sum(right, right.size() - n, right.size()) - reserve;
    int kept = 0;
    double used = 0;
    for (const double width : left) {
        // Stops instead of trying narrower entries further on, since drawBar takes the result as a
        // count from the front of the list.
        if (used + width > room)
            break;
        used += width;
        ++kept;
    }
    return {kept, int(n)};
}

void FooterBarView::paintEvent(QPaintEvent*)
{
    const double s = currentUIScale();
    {
        QPainter painter(this);
        painter.scale(s, s);
        drawBar(painter, width() / s, height() / s);
    }
    syncToolTips();
}

void FooterBarView::drawBar(QPainter& painter, double width, double height)
{
    const double px = onePoint();
    const double gap = entryGap * px;
    // drawEntry appends to these lists on each paint; without clearing them, old rectangles would
    // stay clickable.
    m_hitRects.clear();
    m_tips.clear();
    m_drawn.clear();
    painter.fillRect(QRectF(0, 0, width, height), ColorTheme::current().panel);
    drawHorizontalSeam(painter, 0, 0, width);

    QList<FooterEntry> left;
    QList<FooterEntry> right;
    QList<double> leftWidths;
    QList<double> rightWidths;
    for (const FooterEntry& entry : entries) {
        // The width passed to fitCounts includes the gap beside the entry. It is subtracted again
        // for the rectangles, which end where the seam begins.
        const bool isLeft = entry.item.align == FooterItem::Align::left;
        (isLeft ? left : right).append(entry);
        (isLeft ? leftWidths : rightWidths).append(entryWidth(entry.item) + gap);
    }
    const auto [leftCount, rightCount] = fitCounts(leftWidths, rightWidths, width);
    double x = 0;
    for (int i = 0; i < leftCount; ++i) {
        const QRectF rect(x, 2 * px, leftWidths[i] - gap, height - 2 * px);
        drawEntry(painter, left[i].name, left[i].item, rect);
        drawVerticalSeam(painter, rect.right(), 2 * px, height - 2 * px);
        x = rect.right() + gap;
    }
    x = width;
    // Runs from the window edge inwards, so the last entry of the list sits furthest right. With
    // five entries and a count of 2 it draws indexes 4 and 3, the same tail that fitCounts
    // measured.
    for (qsizetype i = right.size() - 1; i >= right.size() - rightCount; --i) {
        x -= gap;
        const QRectF rect(x - (rightWidths[i] - gap), 2 * px, rightWidths[i] - gap, height - 2 * px);
        drawVerticalSeam(painter, x, 2 * px, height - 2 * px);
        drawEntry(painter, right[i].name, right[i].item, rect);
        x = rect.left();
    }
}

void FooterBarView::drawEntry(QPainter& painter, const QString& name, const FooterItem& item, const QRectF& rect)
{
    const double m = rect.center().y();
    const QColor full = partColor(item);
    const QColor track = trackColor(full);
    double x = rect.left() + margin;
    for (const Part& part : parts(item)) {
        std::visit(Overloaded{
                       [&](const TextPart& text) {
                           // The capitals sit centred on the entry's middle.
                           const QFontMetricsF metrics(text.font);
                           // The bracket is the space above the capitals within the line. With m =
                           // 12, ascent 10 and cap height 8 the top is 12 - 4 - 2 = 6, so the
                           // capitals run from 8 to 16.
                           const double top = m - metrics.capHeight() / 2 - (metrics.ascent() - metrics.capHeight());
                           painter.setFont(text.font);
                           painter.setPen(text.color);
                           drawCachedTextLine(painter, QRectF(x, top, partWidth(part) + 1, metrics.height()),
                                              Qt::AlignLeft | Qt::AlignTop, text.text);
                       },
                       [&](const BarsPart& bars) {
                           const double top = snapToPoint(m - 5);
                           const double bottom = snapToPoint(m + 5);
                           for (qsizetype j = 0; j < bars.values.size(); ++j) {
                               // Both edges are snapped and the width is taken from them, so
                               // neighbouring bars keep crisp edges at fractional scales.
                               const double left = snapToPoint(x + 4 * double(j));
                               const double barWidth = snapToPoint(x + 4 * double(j) + 3) - left;
                               painter.fillRect(QRectF(left, top, barWidth, bottom - top), track);
                               // The value is the filled share of the track, measured from the
                               // bottom: 0.5 on a track from 10 to 20 starts at 15. A value so
                               // small that it snaps to the bottom shows the track alone.
                               const double valueTop = snapToPoint(bottom - bars.values[j] * (bottom - top));
                               if (valueTop < bottom)
                                   painter.fillRect(QRectF(left, valueTop, barWidth, bottom - valueTop), full);
                           }
                       },
                       [&](const GaugePart& gauge) {
                           const double left = snapToPoint(x);
                           const double top = snapToPoint(m - 3);
                           const double right = snapToPoint(x + gaugeWidth);
                           const double bottom = snapToPoint(m + 3);
                           painter.fillRect(QRectF(left, top, right - left, bottom - top), track);
                           // The fill grows from the left: a value of 0.25 covers 0.25 * 36 = 9
                           // units before snapping.
                           const double end = snapToPoint(x + gauge.value * gaugeWidth);
                           if (end > left)
                               painter.fillRect(QRectF(left, top, end - left, bottom - top), full);
                       },
                   },
                   part);
        x += partWidth(part) + partSpacing;
    }
    m_drawn.append(Drawn{name, item, rect});
    // Without a tip of its own an entry shows its name and display name, joined by a colon.
    m_tips.append(Tip{rect, item.tip ? *item.tip : name + QStringLiteral(": ") + item.displayName()});
    if (item.action) {
        // The region holds copies of the name and action, so it stays valid when the entries are
        // replaced. The guarded pointer covers a copy of the action that outlives the view;
        // onAction is looked up at the click.
        QPointer<FooterBarView> self(this);
        m_hitRects.append(HitRegion{rect, item.displayName(), item.text, [self, name, action = *item.action] {
                                        if (self && self->onAction)
                                            self->onAction(name, action);
                                    }});
    }
}

void FooterBarView::syncToolTips()
{
    m_toolTips.update(m_tips);
}

QString FooterBarView::toolTipAt(QPointF viewPoint) const
{
    return m_toolTips.textAt(viewPoint);
}

bool FooterBarView::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return FooterBarBase::event(event);
    return m_toolTips.handle(this, event);
}

void FooterBarView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The action may redraw the bar and so rebuild the regions: it runs from a copy.
    if (const HitRegion* region = HitRegion::at(m_hitRects, event->position() / currentUIScale());
        region && region->action) {
        const auto action = region->action;
        action();
    }
}

// Builds the elements from the last paint. Entries with an action are left out of the texts
// because they appear as buttons made from m_hitRects. The key of name and item id lets an entry
// keep its element across calls, even when its text or place changes.
QList<A11yElement*> FooterBarView::accessibleElements()
{
    const double s = currentUIScale();
    QList<A11yElement*> texts;
    for (const Drawn& entry : m_drawn) {
        if (entry.item.action)
            continue;
        A11yElement* element =
            A11yElement::reuse(QStringLiteral("text-") + entry.name + u'-' + entry.item.id, m_a11yTexts);
        element->configure(this, entry.item.displayName(), entry.item.text,
                           QRectF(entry.rect.x() * s, entry.rect.y() * s, entry.rect.width() * s,
                                  entry.rect.height() * s),
                           {}, {});
        element->setRole(QAccessible::StaticText);
        texts.append(element);
    }
    // The comparison needs the old list, so it comes before m_a11yTexts is overwritten. Elements
    // whose entry is gone are deleted through the accessibility registry, which owns them.
    for (A11yElement* element : std::as_const(m_a11yTexts))
        if (!texts.contains(element))
            QAccessible::deleteAccessibleInterface(element->id());
    m_a11yTexts = texts;
    m_a11yButtons = A11yElement::sync(this, m_a11yButtons, m_hitRects);
    return m_a11yButtons + m_a11yTexts;
}

}  // namespace quenmar
