/*
 * Keeps a view's tool-tip rectangles and answers its tool-tip events from them. A paint hands its
 * regions to update, which turns them into a text key and replaces the list when the key differs.
 * Later, handle looks up the pointer's position in that list.
 */
#include "ui/ToolTipRegions.h"

#include "ui/ColorTheme.h"

#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace quenmar {

bool ToolTipRegions::update(const QList<ToolTipRegion>& regions)
{
    QStringList lines;
    for (const ToolTipRegion& region : regions)
        lines << QStringLiteral("%1,%2,%3,%4|")
                         .arg(region.rect.x())
                         .arg(region.rect.y())
                         .arg(region.rect.width())
                         .arg(region.rect.height())
                     + region.text;
    // Order is part of the key, as it decides which of two overlapping regions answers.
    const QString key = lines.join(QLatin1Char('\n'));
    if (key == m_key)
        return false;
    m_key = key;
    const double scale = currentUIScale();
    m_registered.clear();
    // From logical units to view points: at scale 1.5, x 10 becomes 15.
    for (const ToolTipRegion& region : regions)
        m_registered << ToolTipRegion{QRectF(region.rect.x() * scale, region.rect.y() * scale,
                                             region.rect.width() * scale, region.rect.height() * scale),
                                      region.text};
    ++m_registrations;
    return true;
}

QString ToolTipRegions::textAt(QPointF viewPoint) const
{
    for (const ToolTipRegion& region : m_registered)
        if (region.rect.contains(viewPoint))
            return region.text;
    return {};
}

bool ToolTipRegions::handle(QWidget* view, QEvent* event) const
{
    // The cast is unchecked, so callers must pass a QEvent::ToolTip event.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = textAt(help->pos());
    // No region here, or one with empty text: a tip still showing from elsewhere is taken down.
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // QToolTip would render text that looks like HTML as rich text; the conversion escapes it and
    // still lets long lines wrap.
    QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal), view);
    return true;
}

}  // namespace quenmar
