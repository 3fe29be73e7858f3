#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace quenmar {

// Box-drawing and block characters, and the scan lines and corners of
// U+23BA to U+23BF, drawn as lines and fills that meet their neighbours
// exactly, whatever the font's own glyphs look like (and where fonts have
// none).
class BoxDrawing {
public:
    static bool covers(char32_t c);
    // Draws `c` into `cell` with `color`; false when it is not one of ours.
    static bool draw(QPainter& painter, const QRectF& cell, char32_t c, const QColor& color);
};

}  // namespace quenmar
