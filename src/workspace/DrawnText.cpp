/*
 * Measures and draws single lines of text through shared caches. The drawing functions set the
 * painter's font and pen first, since the cached line drawing is given neither, and they leave
 * both set for the caller.
 */
#include "workspace/DrawnText.h"

#include "ui/CachedTextLine.h"
#include "ui/CapsText.h"
#include "ui/MonoFont.h"
#include "ui/TextMeasureCache.h"

#include <QHash>

#include <QFontMetricsF>
#include <QPainter>

namespace quenmar {

double textWidth(const QFont& font, const QString& text)
{
    return TextMeasureCache::advance(font, text);
}

double textHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

void drawTextAt(QPainter& painter, const QPointF& point, const QString& text, const QFont& font, const QColor& color)
{
    painter.setFont(font);
    painter.setPen(color);
    // The rect is the text's own measured box plus one unit of width, so callers need to give only
    // a corner.
    const QSizeF box = TextMeasureCache::box(font, text);
    drawCachedTextLine(painter, QRectF(point, QSizeF(box.width() + 1, box.height())), Qt::AlignLeft | Qt::AlignTop,
                       text);
}

void drawTextCentred(QPainter& painter, double x, double y, const QString& text, const QFont& font,
                     const QColor& color)
{
    // Half the measured width is taken off x: a text 40 wide centred on 100 starts at 80.
    drawTextAt(painter, QPointF(x - TextMeasureCache::box(font, text).width() / 2, y), text, font, color);
}

void drawTextIn(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                Qt::Alignment alignment)
{
    painter.setFont(font);
    painter.setPen(color);
    // Shortened to the rect's width before drawing, so the alignment applies to the cut text.
    drawCachedTextLine(painter, rect, alignment | Qt::AlignTop | Qt::TextSingleLine, elidedText(text, font, rect.width()));
}

const QFont& cachedMonoFont(bool bold, double size)
{
    static QHash<std::pair<bool, double>, QFont> fonts;
    auto found = fonts.find({bold, size});
    if (found == fonts.end())
        found = fonts.insert({bold, size}, monoFont(bold, size));
    return *found;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

}  // namespace quenmar
