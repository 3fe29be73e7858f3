#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QWidget;

namespace quenmar::test {

// One line of text a widget draws itself: what it says and where, in the
// widget's coordinates: the whole line as laid out, and the part of it the
// painter's clip and the widget's own rectangle let show.
struct PaintedText {
    QString text;
    QRectF box;
    QRectF shown;

    bool cutShort() const;  // less shows than was laid out
    bool elided() const;    // it ends or begins with "…"
};

// The texts the widget draws in its own paint, its children's left out, as
// a paint of it on the screen would draw them.
QList<PaintedText> paintedTexts(QWidget& widget);

}  // namespace quenmar::test
