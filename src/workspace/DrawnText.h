#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace quenmar {

// Single lines of text as the workspace and its tiles draw them.

double textWidth(const QFont& font, const QString& text);
double textHeight(const QFont& font);
// From its top-left corner, never cut.
void drawTextAt(QPainter& painter, const QPointF& point, const QString& text, const QFont& font, const QColor& color);
// Centred on x, its top at y.
void drawTextCentred(QPainter& painter, double x, double y, const QString& text, const QFont& font,
                     const QColor& color);
// Into the rect, cut at the tail.
void drawTextIn(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                Qt::Alignment alignment = Qt::AlignLeft);
QColor withAlpha(QColor color, double alpha);
// The interface's mono face, made once per weight and size: rows and tiles
// ask for it at every paint.
const QFont& cachedMonoFont(bool bold, double size);

}  // namespace quenmar
