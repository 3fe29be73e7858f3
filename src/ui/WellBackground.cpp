/*
 * Wraps one widget in a layout and paints the raised instrument surface behind it. The content
 * fills the area except for a scaled strip at the bottom, where the surface shows.
 */
#include "ui/WellBackground.h"

#include "ui/ColorTheme.h"
#include "ui/InstrumentSurfaceView.h"
#include "ui/ThemeNotifier.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quenmar {

WellBackground::WellBackground(QWidget* content, QWidget* parent) : QWidget(parent), m_content(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(content);
    // Must follow the layout's creation, since applyScale dereferences layout().
    applyScale();
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        applyScale();
        update();
    });
}

void WellBackground::applyScale()
{
    // Rounded to whole points: 3 at scale 1.5 is 4.5 and becomes 5.
    layout()->setContentsMargins(0, 0, 0, int(std::lround(3 * currentUIScale())));
}

void WellBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    InstrumentSurfaceView::paintPart(painter, InstrumentSurfaceView::Part::raised(), rect());
}

WellBackground* wellBackground(QWidget* content, QWidget* parent) { return new WellBackground(content, parent); }

}  // namespace quenmar
