/*
 * Draws the surfaces of the instrument look, either as a widget of its own or behind another
 * widget's content. Both ways meet in `paintPart`, which moves and scales the painter so that
 * `drawLogicalPart` can work in unscaled units from the origin. The constructor also registers the
 * accessibility factory that reports these widgets as invisible.
 */
#include "ui/InstrumentSurfaceView.h"

#include "ui/ColorTheme.h"
#include "ui/Painters.h"
#include "ui/PixelGrid.h"
#include "ui/ThemeNotifier.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>

namespace quenmar {

namespace {

// Surfaces are decoration: screen readers pass over them.
class DecorationAccessible : public QAccessibleWidget {
public:
    explicit DecorationAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface* decorationFactory(const QString& className, QObject* object)
{
    // Qt asks with the class name from the meta-object, which includes the namespace. Null leaves
    // the object to other factories or to Qt's own interface.
    if (className == QLatin1StringView("quenmar::InstrumentSurfaceView") && object && object->isWidgetType())
        return new DecorationAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

// `l` has to start at the origin: the raised plate and the seam use only its width and height and
// draw from (0, 0).
void drawLogicalPart(QPainter& painter, const InstrumentSurfaceView::Part& part, const QRectF& l)
{
    using Kind = InstrumentSurfaceView::Part::Kind;
    const ColorTheme theme = ColorTheme::current();
    switch (part.kind) {
    case Kind::well:
        drawWell(painter, part.focused, l);
        break;
    case Kind::row:
        drawRowBackground(painter, part.outlined, part.ringed, l);
        break;
    case Kind::key: {
        std::optional<QColor> fill;
        // A neutral key leaves `fill` empty, so no role colour is passed on.
        if (part.role == KeyRole::primary)
            fill = theme.accent;
        else if (part.role == KeyRole::destructive)
            fill = theme.error;
        drawKeyCap(painter, part.pressed, fill, l);
        break;
    }
    // A height of 40 gives a plate of 37; below 3 the height stops at 0 instead of turning
    // negative.
    case Kind::raised:
        // The lowest three units hold the shadow.
        drawRaisedPlate(painter, QRectF(0, 0, l.width(), std::max(l.height() - 3, 0.0)), 14, 3);
        break;
    case Kind::group: {
        const QRectF r = snapToPixels(l);
        QPainterPath plate;
        plate.addRoundedRect(r, 9, 9);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(plate, theme.bg);
        drawEngravedOutline(painter, r, 9);
        break;
    }
    case Kind::hSeam:
        drawHorizontalSeam(painter, 0, 0, l.width());
        break;
    }
}

}  // namespace

InstrumentSurfaceView::InstrumentSurfaceView(Part part, QWidget* parent) : QWidget(parent), m_part(part)
{
    // The static initialiser runs once per process, with the first surface built, however many
    // follow.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(decorationFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, qOverload<>(&QWidget::update));
}

void InstrumentSurfaceView::setPart(Part part)
{
    m_part = part;
    update();
}

void InstrumentSurfaceView::paintPart(QPainter& painter, const Part& part, const QRectF& widgetRect)
{
    // Dividing the size by the scale cancels the painter's scaling: at 1.5, a 300 by 60 rectangle
    // is drawn as 200 by 40 units and fills 300 by 60 again. The translation comes first, so the
    // corner itself is not scaled. Save and restore keep the transform and the render hints from
    // leaking into the caller's painter.
    const double scale = currentUIScale();
    painter.save();
    painter.translate(widgetRect.topLeft());
    painter.scale(scale, scale);
    drawLogicalPart(painter, part, QRectF(0, 0, widgetRect.width() / scale, widgetRect.height() / scale));
    painter.restore();
}

void InstrumentSurfaceView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPart(painter, m_part, rect());
}

}  // namespace quenmar
