#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace quenmar {

// Draws a single line exactly as QPainter::drawText(rect, flags, text) does,
// in the painter's font and pen, but lays it out only once per face, text and
// device resolution: rows repaint the same titles, ages and captions many
// times a second, and shaping them was most of a row's cost. Texts and flags
// this does not lay out itself (several lines, tabs, mnemonics, alignments
// other than top left, right-to-left painters,
// decorated faces) go to QPainter::drawText.
void drawCachedTextLine(QPainter& painter, const QRectF& rect, int flags, const QString& text);

}  // namespace quenmar
