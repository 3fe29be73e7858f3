/*
 * Draws one line of the palette, or the no-match text when there is no item. For an item, layout()
 * decides the positions and the shortened texts in unscaled units, and paint() scales the painter
 * and draws what layout() returned. Both take their fonts from labelFont() and subFont(), so text
 * is measured with the font it is drawn in. The status dot and the group name are optional and
 * take their room from the label and sub text.
 */
#include "palette/PaletteRow.h"

#include "platform/Localized.h"
#include "ui/ColorTheme.h"
#include "ui/MonoFont.h"
#include "ui/VisibleSymbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace quenmar {
namespace {

QColor statusColor(const ColorTheme& theme, SessionStatus status)
{
    switch (status) {
    case SessionStatus::running: return theme.running;
    case SessionStatus::waiting: return theme.waiting;
    case SessionStatus::idle: return theme.idle;
    case SessionStatus::error: return theme.error;
    }
    return theme.idle;
}

void paintSelection(QPainter& painter, const QRectF& row, const ColorTheme& theme)
{
    const QRectF fill = row.adjusted(6, 1, -6, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.bg);
    painter.drawRoundedRect(fill, 6, 6);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme.fg, 1.5));
    // A pen is centred on its path, so the 1.5 wide outline moves in by 0.75 to end flush with the
    // fill. The corner radius shrinks with it, from 6 to 5.25.
    painter.drawRoundedRect(fill.adjusted(0.75, 0.75, -0.75, -0.75), 5.25, 5.25);
}

void paintText(QPainter& painter, const QFont& font, const QColor& color, const QRectF& rect, const QString& text)
{
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

}  // namespace

PaletteRow::PaletteRow(std::optional<PaletteItem> item, bool selected) : m_item(std::move(item)), m_selected(selected)
{
}

QFont PaletteRow::labelFont()
{
    return monoFont(false, 12.5);
}

QFont PaletteRow::subFont()
{
    return monoFont(false, 11);
}

QString PaletteRow::noMatchText()
{
    return localized("Keine Treffer");
}

PaletteRow::Layout PaletteRow::layout(double width) const
{
    Layout layout;
    if (!m_item)
        return layout;
    // With indent 1 and a status the dot starts at 32 and the text at 50; without a status the
    // text starts at 32.
    double x = 16 + 16 * m_item->indent;
    if (m_item->status) {
        layout.dot = QRectF(x, 13, 8, 8);
        x += 18;
    }
    double groupWidth = 0;
    if (m_item->group) {
        const QFontMetricsF metrics(subFont());
        layout.groupText = visibleSymbols(*m_item->group);
        groupWidth = metrics.horizontalAdvance(layout.groupText);
        layout.groupOrigin = QPointF(width - 16 - groupWidth, 8);
    }
    // The 32 is a right margin of 16 and a gap of 16 before the group. At width 640, x 16 and a
    // group 60 wide, the text gets 532 and ends at 548, and the group starts at 564. A row too
    // narrow for its parts gets 0.
    const double textWidth = std::max(0.0, width - x - groupWidth - 32);
    layout.label = QRectF(x, 7, textWidth, 16);
    layout.sub = QRectF(x, 24, textWidth, 14);
    layout.labelText = QFontMetricsF(labelFont()).elidedText(visibleSymbols(m_item->label), Qt::ElideRight, textWidth);
    layout.subText = QFontMetricsF(subFont()).elidedText(visibleSymbols(m_item->sub), Qt::ElideRight, textWidth);
    return layout;
}

void PaletteRow::paint(QPainter& painter, const QRectF& bounds, double scale) const
{
    const ColorTheme theme = ColorTheme::current();
    painter.save();
    painter.translate(bounds.topLeft());
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF row(0, 0, bounds.width() / scale, bounds.height() / scale);
    if (m_selected)
        paintSelection(painter, row, theme);
    if (!m_item) {
        paintText(painter, monoFont(false, 12), theme.muted, QRectF(16, 14, row.width() - 32, 16), noMatchText());
        painter.restore();
        return;
    }
    const Layout parts = layout(row.width());
    if (parts.dot) {
        painter.setPen(Qt::NoPen);
        // layout() sets a dot only for an item with a status, so the status is present here.
        painter.setBrush(statusColor(theme, *m_item->status));
        painter.drawEllipse(*parts.dot);
    }
    paintText(painter, labelFont(), theme.fg, parts.label, parts.labelText);
    paintText(painter, subFont(), theme.muted, parts.sub, parts.subText);
    if (parts.groupOrigin) {
        const QFontMetricsF metrics(subFont());
        paintText(painter, subFont(), theme.muted,
                  QRectF(*parts.groupOrigin, QSizeF(metrics.horizontalAdvance(parts.groupText) + 1, 16)),
                  parts.groupText);
    }
    painter.restore();
}

QString PaletteRow::accessibleName() const
{
    return m_item ? m_item->spokenDescription() : noMatchText();
}

}  // namespace quenmar
