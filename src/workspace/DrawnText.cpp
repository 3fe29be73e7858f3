#include "workspace/DrawnText.h"

#include "ui/CapsText.h"
#include "ui/MonoFont.h"

#include <QHash>

#include <QFontMetricsF>
#include <QPainter>

namespace quenmar {

double textWidth(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

double textHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

void drawTextAt(QPainter& painter, const QPointF& point, const QString& text, const QFont& font, const QColor& color)
{
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetricsF metrics(font);
    const QRectF box = metrics.boundingRect(QRectF(point, QSizeF(1e6, 1e6)), Qt::AlignLeft | Qt::AlignTop, text);
    painter.drawText(QRectF(point, QSizeF(box.width() + 1, box.height())), Qt::AlignLeft | Qt::AlignTop, text);
}

void drawTextCentred(QPainter& painter, double x, double y, const QString& text, const QFont& font,
                     const QColor& color)
{
    const QFontMetricsF metrics(font);
    const QRectF box = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text);
    drawTextAt(painter, QPointF(x - box.width() / 2, y), text, font, color);
}

void drawTextIn(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                Qt::Alignment alignment)
{
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, alignment | Qt::AlignTop | Qt::TextSingleLine, elidedText(text, font, rect.width()));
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
