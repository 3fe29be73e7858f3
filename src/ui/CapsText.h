#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace quenmar {

// A caption: upper case, bold mono at 10.5, slightly spaced, in the theme's
// sub colour, cut at the tail when it does not fit.
struct CapsText {
    QString text;
    QFont font;
    QColor color;

    double width() const;
    void draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) const;
};

CapsText capsText(const QString& text);

// The text cut at its tail with an ellipsis where it is wider than `width`.
QString elidedText(const QString& text, const QFont& font, double width);

}  // namespace quenmar
