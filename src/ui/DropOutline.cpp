/*
 * Turns drag events of the sheet into the outline and a call of m_onDrop. The events come through
 * a filter on the sheet, which is also the parent. setDropping is the one place that shows or
 * hides the outline, and leaving and dropping both end it.
 */
#include "ui/DropOutline.h"

#include "ui/ColorTheme.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPainter>

namespace quenmar {

DropOutline::DropOutline(QWidget* sheet, std::function<bool()> outlines,
                         std::function<bool(const QList<QUrl>&)> onDrop)
    : QWidget(sheet), m_outlines(std::move(outlines)), m_onDrop(std::move(onDrop))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    sheet->setAcceptDrops(true);
    sheet->installEventFilter(this);
}

bool DropOutline::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != parent())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        // A drag without URLs is left to the sheet's own handling.
        if (!enter->mimeData()->hasUrls())
            return false;
        // The drag is accepted even when m_outlines says no; m_onDrop can still refuse it at the
        // drop.
        enter->acceptProposedAction();
        setDropping(m_outlines());
        return true;
    }
    case QEvent::DragLeave:
        setDropping(false);
        return false;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The outline goes first, so it is no longer up while m_onDrop works.
        setDropping(false);
        if (m_onDrop(drop->mimeData()->urls()))
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    default:
        return false;
    }
}

void DropOutline::setDropping(bool dropping)
{
    if (dropping == m_dropping)
        return;
    m_dropping = dropping;
    if (dropping) {
        // The size is taken at each showing, so the sheet's resizes in between need no tracking;
        // raising puts it above children added since.
        setGeometry(parentWidget()->rect());
        raise();
    }
    setVisible(dropping);
}

void DropOutline::paintEvent(QPaintEvent*)
{
    const double s = currentUIScale();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ColorTheme::current().accent, 2));
    painter.setBrush(Qt::NoBrush);
    // Half of the pen's 2 on each side keeps the stroke inside. At scale 1 the line's middle has
    // radius 13, its outer edge 14.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14 * s - 1, 14 * s - 1);
}

}  // namespace quenmar
