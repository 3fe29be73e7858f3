#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace quenmar {

// Box-drawing and block characters drawn as lines and fills that meet their
// neighbours exactly, whatever the font's own glyphs look like.
class BoxDrawing {
public:
    static bool covers(char32_t c);
    // Draws `c` into `cell` with `color`; false when it is not one of ours.
    static bool draw(QPainter& painter, const QRectF& cell, char32_t c, const QColor& color);
};

}  // namespace quenmar
