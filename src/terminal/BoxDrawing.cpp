/*
 * Paints box-drawing, block and scan-line characters as shapes computed from the cell's rectangle.
 * draw picks the helper by code range; for U+2500 to U+257F the kArms entry decides between arc,
 * diagonal and straight arms. Straight strokes that leave through the right or bottom edge run one
 * unit past it, to overlap the next cell. The painter's pen, brush and hints are the same after a
 * call as before, since the helpers either only fill rectangles or save and restore.
 */
#include "terminal/BoxDrawing.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <string_view>

namespace quenmar {

namespace {

// For U+2500 to U+257F: the arms up, right, down and left, each 0 (none),
// 1 (light), 2 (heavy) or 3 (double); "a" marks the rounded corners and "x"
// the diagonals, which are drawn apart.
constexpr std::string_view kArms[] = {
    "0101", "0202", "1010", "2020", "0101", "0202", "1010", "2020",  // 2500
    "0101", "0202", "1010", "2020", "0110", "0210", "0120", "0220",  // 2508
    "0011", "0012", "0021", "0022", "1100", "1200", "2100", "2200",  // 2510
    "1001", "1002", "2001", "2002", "1110", "1210", "2110", "1120",  // 2518
    "2120", "2210", "1220", "2220", "1011", "1012", "2011", "1021",  // 2520
    "2021", "2012", "1022", "2022", "0111", "0112", "0211", "0212",  // 2528
    "0121", "0122", "0221", "0222", "1101", "1102", "1201", "1202",  // 2530
    "2101", "2102", "2201", "2202", "1111", "1112", "1211", "1212",  // 2538
    "2111", "1121", "2121", "2112", "2211", "1122", "1221", "2212",  // 2540
    "1222", "2122", "2221", "2222", "0101", "0202", "1010", "2020",  // 2548
    "0303", "3030", "0310", "0130", "0330", "0013", "0031", "0033",  // 2550
    "1300", "3100", "3300", "1003", "3001", "3003", "1310", "3130",  // 2558
    "3330", "1013", "3031", "3033", "0313", "0131", "0333", "1303",  // 2560
    "3101", "3303", "1313", "3131", "3333", "aaaa", "aaaa", "aaaa",  // 2568
    "aaaa", "xxxx", "xxxx", "xxxx", "0001", "1000", "0100", "0010",  // 2570
    "0002", "2000", "0200", "0020", "0201", "1020", "0102", "2010",  // 2578
};

void fill(QPainter& p, const QRectF& r, const QColor& color)
{
    p.fillRect(r, color);
}

// Goes over the arms twice: first to find how far they must reach past the centre, then to fill
// one rectangle for each stroke. A line straight through the cell is two arms meeting at the
// centre.
void drawArms(QPainter& p, const QRectF& cell, std::string_view arms, const QColor& color)
{
    // An eighth of the cell's width, but at least one: width 8 gives 1, width 12 gives round(1.5)
    // = 2.
    const qreal light = std::max<qreal>(1.0, std::round(cell.width() / 8.0));
    const qreal heavy = light * 2;
    const qreal gap = light;  // between the strokes of a double line
    // Rounds the light stroke's edge, not its centre, so that it starts on a whole pixel: in a
    // cell from 0 to 10 with light 1, cx is 5.5 and the line covers 5 to 6.
    const qreal cx = std::round(cell.center().x() - light / 2) + light / 2;
    const qreal cy = std::round(cell.center().y() - light / 2) + light / 2;

    auto thickness = [&](char kind) { return kind == '2' ? heavy : light; };
    // How far an arm runs past the centre, so crossing strokes close up.
    qreal reachH = 0;
    qreal reachV = 0;
    for (int i = 0; i < 4; ++i) {
        const char kind = arms[i];
        if (kind == '0')
            continue;
        // Half the width the arm takes up. For a double line this is the outer edge of its
        // strokes: 2 with light 1.
        const qreal half = kind == '3' ? gap + light : thickness(kind) / 2;
        // Vertical arms set the reach of the horizontal ones and the other way round. In a light
        // corner both arms run half a stroke past the centre, which fills the outer corner.
        if (i == 0 || i == 2)
            reachH = std::max(reachH, half);
        else
            reachV = std::max(reachV, half);
    }

    for (int i = 0; i < 4; ++i) {
        const char kind = arms[i];
        if (kind == '0')
            continue;
        const bool vertical = i == 0 || i == 2;
        const qreal t = thickness(kind);
        auto stroke = [&](qreal offset) {
            if (vertical) {
                const qreal x = cx + offset - t / 2;
                const qreal from = i == 0 ? cell.top() : cy - reachV;
                const qreal to = i == 0 ? cy + reachV : cell.bottom() + 1;
                fill(p, QRectF(x, from, t, to - from), color);
            } else {
                const qreal y = cy + offset - t / 2;
                const qreal from = i == 3 ? cell.left() : cx - reachH;
                const qreal to = i == 3 ? cx + reachH : cell.right() + 1;
                fill(p, QRectF(from, y, to - from, t), color);
            }
        };
        if (kind == '3') {
            // Centres each stroke 1.5 light from the middle, so with light 1 they cover 1 to 2 on
            // either side and end where the reach above ends.
            stroke(-(gap + light) / 2 - light / 2);
            stroke((gap + light) / 2 + light / 2);
        } else {
            stroke(0);
        }
    }
}

void drawArc(QPainter& p, const QRectF& cell, char32_t c, const QColor& color)
{
    const qreal light = std::max<qreal>(1.0, std::round(cell.width() / 8.0));
    const QPointF centre = cell.center();
    QPointF a;
    QPointF b;
    switch (c) {
    case 0x256D: a = {centre.x(), cell.bottom() + 1}; b = {cell.right() + 1, centre.y()}; break;
    case 0x256E: a = {centre.x(), cell.bottom() + 1}; b = {cell.left(), centre.y()}; break;
    case 0x256F: a = {centre.x(), cell.top()}; b = {cell.left(), centre.y()}; break;
    // Only U+2570 is left here, from the top edge to the right one.
    default: a = {centre.x(), cell.top()}; b = {cell.right() + 1, centre.y()}; break;
    }
    QPainterPath path(a);
    // With the centre as control point the curve leaves a vertically and reaches b horizontally,
    // in line with straight strokes in the next cells.
    path.quadTo(centre, b);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(color, light, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

void drawDiagonal(QPainter& p, const QRectF& cell, char32_t c, const QColor& color)
{
    const qreal light = std::max<qreal>(1.0, std::round(cell.width() / 8.0));
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(color, light));
    if (c == 0x2571 || c == 0x2573)
        p.drawLine(cell.bottomLeft(), cell.topRight());
    if (c == 0x2572 || c == 0x2573)
        p.drawLine(cell.topLeft(), cell.bottomRight());
    p.restore();
}

bool drawBlock(QPainter& p, const QRectF& cell, char32_t c, const QColor& color)
{
    const qreal x = cell.x();
    const qreal y = cell.y();
    const qreal w = cell.width();
    const qreal h = cell.height();
    if (c == 0x2580) {
        fill(p, QRectF(x, y, w, std::round(h / 2)), color);
    } else if (c >= 0x2581 && c <= 0x2588) {
        // U+2581 to U+2588 grow from the bottom by eighths: U+2583 in a cell 16 high fills
        // round(16 * 3 / 8) = 6 rows.
        const qreal part = std::round(h * (c - 0x2580) / 8.0);
        fill(p, QRectF(x, y + h - part, w, part), color);
    } else if (c >= 0x2589 && c <= 0x258F) {
        // Here the width shrinks as the code rises: U+2589 fills seven eighths from the left,
        // U+258F one.
        const qreal part = std::round(w * (0x2590 - c) / 8.0);
        fill(p, QRectF(x, y, part, h), color);
    } else if (c == 0x2590) {
        // Takes what the left half U+258C leaves: at width 9 that one is 5 wide and this one 4.
        const qreal half = std::round(w / 2);
        fill(p, QRectF(x + half, y, w - half, h), color);
    } else if (c >= 0x2591 && c <= 0x2593) {
        QColor shade = color;
        // Gives a quarter, a half or three quarters of the colour's own opacity.
        shade.setAlphaF(color.alphaF() * (c - 0x2590) / 4.0);
        fill(p, cell, shade);
    } else if (c == 0x2594) {
        fill(p, QRectF(x, y, w, std::max<qreal>(1, std::round(h / 8))), color);
    } else if (c == 0x2595) {
        const qreal part = std::max<qreal>(1, std::round(w / 8));
        fill(p, QRectF(x + w - part, y, part, h), color);
    } else if (c >= 0x2596 && c <= 0x259F) {
        // Quadrants: upper left, upper right, lower left, lower right.
        static constexpr unsigned char kQuadrants[] = {0b0010, 0b0001, 0b1000, 0b1011, 0b1001,
                                                       0b1110, 0b1101, 0b0100, 0b0110, 0b0111};
        // The bits from high to low follow the order named above: U+259A has 0b1001, upper left
        // and lower right.
        const unsigned char q = kQuadrants[c - 0x2596];
        const qreal hw = std::round(w / 2);
        const qreal hh = std::round(h / 2);
        if (q & 0b1000)
            fill(p, QRectF(x, y, hw, hh), color);
        if (q & 0b0100)
            fill(p, QRectF(x + hw, y, w - hw, hh), color);
        if (q & 0b0010)
            fill(p, QRectF(x, y + hh, hw, h - hh), color);
        if (q & 0b0001)
            fill(p, QRectF(x + hw, y + hh, w - hw, h - hh), color);
    } else {
        return false;
    }
    return true;
}

// U+23BA to U+23BD: horizontal lines on the scan lines 1, 3, 7 and 9 of a
// cell of nine; U+23BE and U+23BF: a line down the middle that turns right
// along the top or the bottom one, as Claude Code's "⎿" before a tool's
// result.
void drawScanLine(QPainter& p, const QRectF& cell, char32_t c, const QColor& color)
{
    const qreal light = std::max<qreal>(1.0, std::round(cell.width() / 8.0));
    const auto scanLine = [&](int n) { return cell.top() + std::round((cell.height() - light) * (n - 1) / 8.0); };
    if (c <= 0x23BD) {
        static constexpr int kScanLines[] = {1, 3, 7, 9};
        fill(p, QRectF(cell.left(), scanLine(kScanLines[c - 0x23BA]), cell.width() + 1, light), color);
        return;
    }
    const qreal x = std::round(cell.center().x() - light / 2);
    const qreal y = scanLine(c == 0x23BE ? 1 : 9);
    const qreal top = c == 0x23BE ? y : cell.top();
    const qreal bottom = c == 0x23BE ? cell.bottom() + 1 : y + light;
    fill(p, QRectF(x, top, light, bottom - top), color);
    fill(p, QRectF(x, y, cell.right() + 1 - x, light), color);
}

}  // namespace

// These ranges must match those in draw, which returns true for each code accepted here and false,
// with nothing painted, for the rest.
bool BoxDrawing::covers(char32_t c)
{
    return (c >= 0x2500 && c <= 0x259F) || (c >= 0x23BA && c <= 0x23BF);
}

bool BoxDrawing::draw(QPainter& painter, const QRectF& cell, char32_t c, const QColor& color)
{
    if (c >= 0x23BA && c <= 0x23BF) {
        drawScanLine(painter, cell, c, color);
        return true;
    }
    if (c >= 0x2580 && c <= 0x259F)
        return drawBlock(painter, cell, c, color);
    if (c < 0x2500 || c > 0x257F)
        return false;
    // Dashed lines have the same entries as solid ones and are drawn solid: U+2504 is "0101" like
    // U+2500.
    const std::string_view arms = kArms[c - 0x2500];
    if (arms[0] == 'a')
        drawArc(painter, cell, c, color);
    else if (arms[0] == 'x')
        drawDiagonal(painter, cell, c, color);
    else
        drawArms(painter, cell, arms, color);
    return true;
}

}  // namespace quenmar
