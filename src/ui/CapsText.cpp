/*
 * Measures and paints captions; font and colour are fixed when capsText builds the value, so a
 * caption kept across a theme change holds the old colour.
 */
#include "ui/CapsText.h"

#include "ui/CachedTextLine.h"
#include "ui/ColorTheme.h"
#include "ui/MonoFont.h"
#include "ui/TextMeasureCache.h"

#include <QPainter>

namespace quenmar {

double CapsText::width() const { return TextMeasureCache::advance(font, text); }

void CapsText::draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment) const
{
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // Elided with the font just set on the painter, so the cut matches what is drawn.
    drawCachedTextLine(painter, rect, int(alignment), elidedText(text, font, rect.width()));
    painter.restore();
}

CapsText capsText(const QString& text)
{
    QFont font = monoFont(true, 10.5);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return {text.toUpper(), font, ColorTheme::current().sub};
}

QString elidedText(const QString& text, const QFont& font, double width)
{
    return TextMeasureCache::elided(font, text, width);
}

}  // namespace quenmar
