/*
 * Keeps a widget's fixed width at its scaled logical width, capped by the overlay around it. A new
 * parent or a show event looks the enclosing overlay up again; a change of its limit or of the
 * scale only recomputes the width. The object is a child of its widget and goes with it.
 */
#include "ui/OverlayWidth.h"

#include "ui/ColorTheme.h"
#include "ui/OverlayLimit.h"
#include "ui/ThemeNotifier.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quenmar {

double OverlayWidth::width(double logical, double scale, double maxWidth)
{
    // A logical 400 at scale 1.5 under a limit of 500 gives 500, not 600; a negative limit gives
    // 0.
    return std::max(0.0, std::min(logical * scale, maxWidth));
}

OverlayWidth* OverlayWidth::apply(QWidget* content, double logical, Qt::Alignment alignment)
{
    return new OverlayWidth(content, logical, alignment);
}

OverlayWidth::OverlayWidth(QWidget* content, double logical, Qt::Alignment alignment)
    : QObject(content), m_content(content), m_logical(logical), m_alignment(alignment)
{
    content->installEventFilter(this);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::scaleChanged, this, &OverlayWidth::reapply);
    follow();
}

bool OverlayWidth::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        follow();
    return false;
}

void OverlayWidth::follow()
{
    OverlayLimit* limit = OverlayLimit::around(m_content);
    if (limit != m_limit) {
        if (m_limit)
            disconnect(m_limit, nullptr, this, nullptr);
        m_limit = limit;
        if (m_limit)
            connect(m_limit, &OverlayLimit::maxWidthChanged, this, &OverlayWidth::reapply);
    }
    reapply();
}

void OverlayWidth::reapply()
{
    const double maxWidth = m_limit ? m_limit->maxWidth() : OverlayLimit::unlimited;
    // Rounding down keeps the whole-pixel width within the limit: 500.7 becomes 500.
    m_content->setFixedWidth(static_cast<int>(std::floor(width(m_logical, currentUIScale(), maxWidth))));
    if (QWidget* parent = m_content->parentWidget(); parent && parent->layout())
        parent->layout()->setAlignment(m_content, m_alignment);
}

}  // namespace quenmar
