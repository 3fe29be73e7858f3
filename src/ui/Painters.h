#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <optional>

class QPainter;

namespace quenmar {

// The painters of the instrument look. Each draws at once in the logical
// units of a view that has scaled its painter by the interface scale, takes
// its colours from the current theme, and keeps nothing.

// An engraved line: one point dark, one point light below (right of) it.
void drawHorizontalSeam(QPainter& painter, double x, double y, double width);
void drawVerticalSeam(QPainter& painter, double x, double y, double height);

// A key cap with its darker lower edge; returns the face, in which callers
// centre the label. The face takes `fill`, else the theme's surface.
QRectF drawKeyCap(QPainter& painter, bool pressed, std::optional<QColor> fill, const QRectF& rect);

// A highlighted list row, optionally outlined and ringed in the accent.
void drawRowBackground(QPainter& painter, bool outlined, bool ringed, const QRectF& rect);

// Two one-point rings, dark outside and light inside.
void drawEngravedOutline(QPainter& painter, const QRectF& rect, double radius);

// A plate on a soft shadow `shadowOffset` below it, with an engraved edge.
void drawRaisedPlate(QPainter& painter, const QRectF& rect, double radius, double shadowOffset);

// A sunken field; focused, it carries a two-point ring in the accent.
void drawWell(QPainter& painter, bool focused, const QRectF& rect);

// A dark recessed window with a faint light line along its top.
void drawDisplayPanel(QPainter& painter, const QRectF& rect);

// The outline of a tile whose top-left corner is rounded; open leaves out the
// bottom edge, for stroking.
QPainterPath moduleCornerPath(bool open, const QRectF& rect, double radius);

// The engraved left, top (when `top`) and right edges of a header or tile.
void drawModuleFrame(QPainter& painter, bool top, const QRectF& rect, double radius);

// The keyboard focus ring around a control, in the widget's own coordinates
// (view points, not logical units): two points outside it, corners of 7 × the
// interface scale, two wide in the accent. Nothing while not focused.
void drawFocusRing(QPainter& painter, const QRectF& controlRect, bool focused);
// The same ring laid just inside `bounds`, its outer edge on theirs and its
// corners those of a key cap (5 × the scale), so no frame around a control
// can cut it, in `color` (the accent when invalid). Nothing while not focused.
void drawInnerFocusRing(QPainter& painter, const QRectF& bounds, bool focused, const QColor& color = {});

}  // namespace quenmar
