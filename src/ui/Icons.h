#pragma once

#include "core/Clock.h"
#include "core/LayoutMode.h"
#include "model/SessionStatus.h"

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace quenmar {

// The pictograms of the drawn views, drawn as vector paths in the caller's
// coordinates (y down). Positions follow the rectangle; line widths and fixed
// insets stay in the caller's units.

// A session's status mark. With differentiation (the desktop asks for shapes,
// not colour alone) a detached session is a ring, and an attached waiting or
// failed one carries a pause sign or an exclamation mark.
void drawStatusDot(QPainter& painter, SessionStatus status, bool attached, const QColor& color,
                   bool differentiateWithoutColor, const QRectF& rect);

void drawCloseIcon(QPainter& painter, const QColor& color, const QRectF& rect);
void drawRenameIcon(QPainter& painter, const QColor& color, const QRectF& rect);
void drawUnzoomIcon(QPainter& painter, const QColor& color, const QRectF& rect);

// Three quarters of a circle making one turn a second of the clock. It only
// moves when the caller repaints.
void drawSpinner(QPainter& painter, const QColor& color, const QRectF& rect, double lineWidth,
                 const Clock& clock = Clock::system());

void drawDisclosureChevron(QPainter& painter, bool expanded, const QColor& color, const QRectF& rect);
// Two small chevrons, one up and one down: a control that opens a menu of
// choices.
void drawUpDownChevron(QPainter& painter, const QColor& color, const QRectF& rect);
void drawHeartIcon(QPainter& painter, const QColor& color, bool filled, const QRectF& rect);
void drawRemoteIcon(QPainter& painter, const QColor& color, const QRectF& rect);
void drawShellIcon(QPainter& painter, const QColor& color, const QRectF& rect);
void drawPiIcon(QPainter& painter, const QColor& color, const QRectF& rect);
void drawPlusIcon(QPainter& painter, const QColor& color, const QRectF& rect);
void drawFolderIcon(QPainter& painter, const QColor& color, const QRectF& rect);
// A framed picture: a mountain and a sun.
void drawPhotoIcon(QPainter& painter, const QColor& color, const QRectF& rect);

void drawLayoutIcon(QPainter& painter, LayoutMode mode, const QColor& color, const QRectF& rect);

// The layout pictogram of a menu item in the palette's text colour; always
// reports that it drew.
bool drawLayoutIconForMenu(QPainter& painter, LayoutMode mode, const QRectF& rect);

// The 16 × 16 menu image of a layout mode.
QIcon layoutMenuIcon(LayoutMode mode);

}  // namespace quenmar
