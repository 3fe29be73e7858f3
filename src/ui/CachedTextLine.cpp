/*
 * Draws one line of text from a per-thread cache of finished layouts. A call first asks
 * layoutIsOwn whether the cached path can stand in for QPainter::drawText, and hands the text to
 * drawText if not. Otherwise the layout is looked up by font, text, vertical dpi and direction,
 * made by layOut where none is kept, and drawn at the rect's top left corner.
 */
#include "ui/CachedTextLine.h"

#include "ui/TextMeasureCache.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <memory>

namespace quenmar {

namespace {

// A flag outside this mask, such as AlignVCenter, sends the text to QPainter::drawText.
constexpr int ownFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

// Characters QPainter::drawText rewrites or reads as markup before laying out.
bool plainLine(const QString& text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x9c) ||
               c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

bool layoutIsOwn(const QPainter& painter, int flags, const QString& text)
{
    const QFont& font = painter.font();
    // AlignLeft must be set: flags of 0 pass the mask test but fail here.
    return (flags & ~ownFlags) == 0 && (flags & Qt::AlignLeft) && painter.layoutDirection() != Qt::RightToLeft &&
           !font.underline() && !font.overline() && !font.strikeOut() && plainLine(text);
}

struct Line {
    std::shared_ptr<QTextLayout> layout;
    double width = 0;
    double height = 0;
};

// The layout QPainter::drawText makes of one line, kept.
Line layOut(const QFont& font, const QString& text, Qt::LayoutDirection direction)
{
    Line line{std::make_shared<QTextLayout>(text, font), 0, 0};
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    line.layout->setTextOption(option);
    // Without this QTextLayout drops its shaping data at endLayout, and later draws would shape
    // the text again.
    line.layout->setCacheEnabled(true);
    line.layout->beginLayout();
    QTextLine only = line.layout->createLine();
    // Far wider than a real line, so nothing wraps; naturalTextWidth then gives the width the text
    // takes up.
    only.setLineWidth(0x01000000);
    only.setPosition(QPointF(0, 0));
    line.height = only.height();
    line.width = only.naturalTextWidth();
    line.layout->endLayout();
    return line;
}

}  // namespace

void drawCachedTextLine(QPainter& painter, const QRectF& rect, int flags, const QString& text)
{
    if (!layoutIsOwn(painter, flags, text)) {
        painter.drawText(rect, flags, text);
        return;
    }
    if (text.isEmpty())
        return;
    // Left to right, or as the text runs (a painter on a widget being rendered elsewhere).
    thread_local std::array<TextMeasureCache::Store<Line>, 2> stores{TextMeasureCache::Store<Line>(1024),
                                                               TextMeasureCache::Store<Line>(1024)};
    const Qt::LayoutDirection direction = painter.layoutDirection();
    // The same point size gives other pixel sizes at another resolution, so dpi is part of the
    // key.
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    // The copied Line shares ownership of the layout, which therefore outlives its entry in the
    // store during the draw.
    const Line line = stores[direction == Qt::LeftToRight ? 0 : 1].get(
        {painter.font(), text, 0, dpi}, [&] { return layOut(painter.font(), text, direction); });
    const QTextLayout& layout = *line.layout;
    // Saving and clipping are left out when the line fits; a 120 wide line in a 100 wide rect is
    // cut at the rect.
    const bool clip = !rect.contains(QRectF(rect.topLeft(), QSizeF(line.width, line.height)));
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    layout.lineAt(0).draw(&painter, rect.topLeft());
    if (clip)
        painter.restore();
}

}  // namespace quenmar
