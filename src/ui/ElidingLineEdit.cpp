/*
 * Replaces QLineEdit's painting with an elided line while the field is unfocused and its text is
 * too wide, and offers the full content as a tool tip. Both paths ask overflows, which compares
 * the width of wholeText with that of textArea, so the tip and the cut follow the same measure.
 */
#include "ui/ElidingLineEdit.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QToolTip>

namespace quenmar {

namespace {

// The room QLineEdit leaves between its contents' edge and the text.
constexpr int horizontalMargin = 2;
constexpr int verticalMargin = 1;

}  // namespace

ElidingLineEdit::ElidingLineEdit(QWidget* parent) : QLineEdit(parent) {}

ElidingLineEdit::ElidingLineEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {}

// Uses displayText rather than text, so an echo mode that masks the input is measured and shown in
// its masked form.
QString ElidingLineEdit::wholeText() const
{
    return text().isEmpty() ? placeholderText() : displayText();
}

// Narrows the style's contents rectangle by the text margins, then by the fixed margins: with no
// text margins, contents 100 wide leave 96 for text.
QRectF ElidingLineEdit::textArea() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    return QRectF(contents.marginsRemoved(textMargins()))
        .adjusted(horizontalMargin, verticalMargin, -horizontalMargin, -verticalMargin);
}

bool ElidingLineEdit::overflows() const
{
    const QString whole = wholeText();
    return !whole.isEmpty() && QFontMetricsF(font()).horizontalAdvance(whole) > textArea().width();
}

bool ElidingLineEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && overflows()) {
        // Plain text, whatever it holds: a path or a web address, never markup;
        // set as rich text, so what was escaped shows as it was ("<", ">").
        QString tip = Qt::convertFromPlainText(wholeText(), Qt::WhiteSpaceNormal);
        if (!toolTip().isEmpty())
            tip += QStringLiteral("<br><br>") + toolTip();
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
        return true;
    }
    return QLineEdit::event(event);
}

void ElidingLineEdit::paintEvent(QPaintEvent* event)
{
    // An overlong placeholder is left to QLineEdit to draw, though it still gets the tool tip.
    if (hasFocus() || text().isEmpty() || !overflows()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // The base paintEvent is skipped on this path, so the frame and background have to be drawn
    // here before the text.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRectF area = textArea();
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const QString shown = QFontMetricsF(font()).elidedText(displayText(), Qt::ElideRight, area.width());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace quenmar
