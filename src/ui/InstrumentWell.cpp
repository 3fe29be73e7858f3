/*
 * Wraps one control in a padded layout and paints the well behind it, using the surface view's
 * static painter rather than a second widget. The owner reports focus through `setFocused`; the
 * well does not watch the control itself.
 */
#include "ui/InstrumentWell.h"

#include "ui/InstrumentSurfaceView.h"
#include "ui/ThemeNotifier.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quenmar {

InstrumentWell::InstrumentWell(QWidget* content, bool focused, QWidget* parent)
    : QWidget(parent), m_content(content), m_focused(focused)
{
    auto* layout = new QHBoxLayout(this);
    // Paddings in view points, not scaled: only the drawing follows the scale.
    layout->setContentsMargins(8, 3, 8, 3);
    // The layout makes the well the content's parent, so the content is destroyed with it.
    layout->addWidget(content);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, qOverload<>(&QWidget::update));
}

void InstrumentWell::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    update();
}

void InstrumentWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    InstrumentSurfaceView::paintPart(painter, InstrumentSurfaceView::Part::well(m_focused), rect());
}

}  // namespace quenmar
