/*
 * Lays out, measures and paints a label's text, breaking it into lines and ending it in an
 * ellipsis when it runs out of room. Nothing is cached: painting, the cut test, the tool tip and
 * the height for a width all go through linesFor, so they agree on where the text breaks. The
 * setters only store a value and ask for a new layout or a repaint. The margins are taken off
 * before linesFor is called, which expects the width left for text.
 */
#include "ui/ElidedLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace quenmar {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent, Qt::TextElideMode mode)
    : QLabel(text, parent), m_mode(mode)
{
    // Markup in the text is shown literally, which matches linesFor: it measures the raw string.
    setTextFormat(Qt::PlainText);
    // Its whole width where there is room, less where there is not.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == this->text())
        return;
    QLabel::setText(text);
    updateGeometry();
}

// A repaint is enough, because neither the size hints nor the number of lines depend on the mode.
void ElidedLabel::setMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    update();
}

void ElidedLabel::setMaxLines(int lines)
{
    // Zero or less becomes 1; linesFor relies on this when it takes m_maxLines - 1 as the index of
    // the last line.
    m_maxLines = std::max(1, lines);
    setWordWrap(m_maxLines > 1);
    updateGeometry();
    update();
}

QStringList ElidedLabel::linesFor(int width, bool* elided) const
{
    // Measured to the fraction of a point, as sizeHint measures: a text
    // given the width it asked for is never cut by a rounding.
    const QFontMetricsF metrics(font());
    const QString whole = text();
    QStringList lines;
    bool cut = false;
    // Empty text goes this way even with several lines allowed, so the result holds one empty line
    // and heightForWidth still reserves a line's height.
    if (m_maxLines == 1 || whole.isEmpty()) {
        const QString line = metrics.elidedText(whole, m_mode, std::max(0, width));
        cut = line != whole;
        lines.append(line);
    } else {
        QTextLayout layout(whole, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(0, width));
            // The last permitted line takes all the remaining text, not just what wraps onto it,
            // so the ellipsis stands for everything left out. With m_maxLines at 2, the first pass
            // appends a wrapped line and the second, with one line stored, elides the rest and
            // stops. Text that ends sooner leaves cut false.
            if (lines.size() == m_maxLines - 1) {
                const QString rest = whole.mid(line.textStart());
                const QString last = metrics.elidedText(rest, Qt::ElideRight, std::max(0, width));
                cut = last != rest;
                lines.append(last);
                break;
            }
            // A wrapped line can keep the space it broke at, which would shift centred or
            // right-aligned text.
            lines.append(whole.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
    }
    if (elided)
        *elided = cut;
    return lines;
}

QStringList ElidedLabel::shownLines() const
{
    return linesFor(contentsRect().width());
}

bool ElidedLabel::isElided() const
{
    bool elided = false;
    linesFor(contentsRect().width(), &elided);
    return elided;
}

QString ElidedLabel::effectiveToolTip() const
{
    if (!toolTip().isEmpty())
        return toolTip();
    return isElided() ? text() : QString();
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // Rounded up so that the text fits in whole pixels: an advance of 57.3 with margins of 2 on
    // both sides gives 58 + 4 = 62.
    const int width =
        int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + margins.left() + margins.right();
    if (m_maxLines == 1)
        return {width, fontMetrics().height() + margins.top() + margins.bottom()};
    return {width, heightForWidth(width)};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    // The width covers the margins alone, so a layout may squeeze the label below its text's width
    // and let it elide.
    return {margins.left() + margins.right(), fontMetrics().height() + margins.top() + margins.bottom()};
}

bool ElidedLabel::hasHeightForWidth() const
{
    return m_maxLines > 1;
}

int ElidedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const auto lines = linesFor(width - margins.left() - margins.right()).size();
    return int(lines) * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

bool ElidedLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        showCutTextTip(*this, *event, effectiveToolTip());
        return true;
    }
    return QLabel::event(event);
}

void showCutTextTip(QWidget& widget, QEvent& event, const QString& tip)
{
    // Hiding also removes a tip that is still up from elsewhere. The cast below needs a
    // QHelpEvent, so callers must pass a tool-tip event.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(static_cast<QHelpEvent&>(event).globalPos(), tip, &widget);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect box = contentsRect();
    const QStringList lines = linesFor(box.width());
    const int lineHeight = fontMetrics().lineSpacing();
    const int height = int(lines.size()) * lineHeight;
    const Qt::Alignment align = alignment();
    int top = box.top();
    // Places the lines as one block: two lines of 15 in a box 40 high start (40 - 30) / 2 = 5
    // below its top. The drawing below therefore keeps only the horizontal alignment and centres a
    // line within its own strip.
    if (align & Qt::AlignVCenter)
        top += (box.height() - height) / 2;
    else if (align & Qt::AlignBottom)
        top += box.height() - height;
    const Qt::Alignment horizontal = align & Qt::AlignHorizontal_Mask;
    for (const QString& line : lines) {
        painter.drawText(QRect(box.left(), top, box.width(), lineHeight), int(horizontal | Qt::AlignVCenter), line);
        top += lineHeight;
    }
}

}  // namespace quenmar
