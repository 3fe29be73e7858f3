// The right-hand pieces of the status bar and the zoom key. The builders only
// measure and capture; their draw closures paint into the redraw's painter.
#include "statusbar/StatusBarView.h"

#include "core/Clock.h"
#include "platform/Localized.h"
#include "statusbar/BarText.h"
#include "ui/ColorTheme.h"
#include "ui/Painters.h"
#include "ui/PixelGrid.h"
#include "ui/ThemeColors.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <limits>

namespace quenmar {

namespace {

// The width limit for texts whose room was already measured in full, so drawing never has to
// shorten them.
constexpr double unlimited = std::numeric_limits<double>::max();
const QColor statusTextColor(239, 233, 220);
const QColor clockColor(143, 139, 129);

// Extension entries borrow the colours of the session states, ok from idle and warn from waiting,
// so they follow a theme change with the rest of the bar.
QColor extensionColor(std::optional<ThemeColor> color, const ColorTheme& theme)
{
    if (!color)
        return theme.fg;
    switch (*color) {
    case ThemeColor::accent:
        return theme.accent;
    case ThemeColor::muted:
        return theme.muted;
    case ThemeColor::ok:
        return theme.idle;
    case ThemeColor::warn:
        return theme.waiting;
    case ThemeColor::err:
        return theme.error;
    }
    return theme.fg;
}

}  // namespace

// Keeps a pointer to the member, not a copy of its closure: the field is read at the click, so a
// closure assigned after the redraw is the one that runs.
std::function<void()> StatusBarView::callField(std::function<void()> StatusBarView::* field)
{
    return [view = QPointer(this), field] {
        if (view && view->*field)
            (view->*field)();
    };
}

// The first match wins, so the order is the ranking: an error text beats everything, and one
// waiting session beats two failed ones. With no sessions counted the dot takes the clock's grey.
QColor StatusBarView::statusDotColor() const
{
    const ColorTheme theme = ColorTheme::current();
    if (errorText)
        return theme.error;
    if (counts.waiting > 0)
        return theme.waiting;
    if (counts.error > 0)
        return theme.error;
    if (counts.running + counts.idle > 0)
        return theme.idle;
    return clockColor;
}

BarPart StatusBarView::statusPart(const BarPlan& plan, const QRectF& content)
{
    const QString counted = (plan.compact ? barText::countBadges(counts.running, counts.waiting, counts.error)
                                          : barText::countWords(counts.running, counts.waiting, counts.error))
                                .join(QStringLiteral(" · "));
    const StyledText text = barText::styled(errorText.value_or(counted), true, 10.5,
                                            errorText ? barText::readableErrorColor() : statusTextColor);
    const StyledText clock = barText::styled(barText::clockText(m_clock->now()), false, 10.5, clockColor);
    const QString toolTip = errorText.value_or(barText::countsSummary(counts)) + hiddenUsageSummary(plan.usage);
    // The plan's shrink comes off the text alone, down to nothing; the clock keeps its full width.
    const double textWidth = std::max(0.0, barText::width(text) - plan.shrink);
    const double clockWidth = barText::width(clock);
    // 23 holds the dot and its margins, 8 parts text from clock, 10 ends the panel. A text of 80
    // and a clock of 30 give 151; with the text shrunk to 0 the gap goes too, leaving 63.
    const double inner = 23 + textWidth + (textWidth > 0 ? 8 : 0) + clockWidth + 10;
    const QColor dot = statusDotColor();
    // The width returned must equal the distance the closure moves x, here inner + 6, or the
    // fitted plan and the drawn bar drift apart. keyPart and runPart keep the same rule. The
    // closure copies its measurements because it runs after this method has returned, while
    // m_painter is set.
    return {inner + 6, [=, this](double& x) {
                QPainter& painter = *m_painter;
                const QRectF piece(x - inner, snapToPoint(content.center().y() - 10), inner, 20);
                drawDisplayPanel(painter, piece);
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(dot);
                painter.drawEllipse(QRectF(piece.left() + 10, piece.center().y() - 3.5, 7, 7));
                painter.restore();
                barText::draw(painter, text, piece.left() + 23, piece.center().y(), textWidth);
                barText::draw(painter, clock, piece.right() - 10 - clockWidth, piece.center().y(), unlimited);
                // Recorded only when drawn, so measuring a plan leaves the status and the tool
                // tips alone.
                m_status = {piece, toolTip};
                m_moduleTips << m_status;
                x = piece.left() - 6;
            }};
}

// x comes in as the right edge still free and leaves as the next one. A text of 40 makes a cap of
// 56 and a part of 60, the last 4 being the gap to the left neighbour.
BarPart StatusBarView::keyPart(Key key, const QRectF& content)
{
    const double textWidth = barText::width(key.text);
    return {textWidth + 20, [=, this](double& x) {
                QPainter& painter = *m_painter;
                const QRectF cap(x - textWidth - 16, snapToPoint(content.center().y() - 10), textWidth + 16, 20);
                const QRectF face = drawKeyCap(painter, isPressed(key.label), key.fill, cap);
                barText::draw(painter, key.text, face.left() + 8, face.center().y(), unlimited);
                // The region takes the full height of the content, not just the 20 of the cap, so
                // a click above or below the cap still hits the key.
                m_hitRects << HitRegion{QRectF(cap.left(), content.top(), cap.width(), content.height()), key.label,
                                        key.value, key.action};
                x = cap.left() - 4;
            }};
}

BarPart StatusBarView::runPart(Run run, const QRectF& content)
{
    const double chip = barText::piecesChipWidth(run.texts);
    const double seam = 2 * onePoint();
    return {chip + seam, [=, this](double& x) {
                QPainter& painter = *m_painter;
                // The seam stands at the right of the chip and its width is part of the run's.
                drawVerticalSeam(painter, x - seam, content.top(), content.height());
                const QRectF rect(x - seam - chip, 0, chip, content.height());
                double textX = rect.left() + 10;
                for (const QList<StyledText>& text : run.texts) {
                    double pieceX = textX;
                    for (const StyledText& piece : text) {
                        barText::draw(painter, piece, pieceX, content.center().y(), unlimited);
                        pieceX += barText::width(piece);
                    }
                    textX += barText::piecesWidth(text) + 5;
                }
                // A run that can be clicked should come without a tool tip of its own:
                // updateToolTips() makes one from its hit region, and both would cover the same
                // rectangle.
                if (run.toolTip)
                    m_moduleTips << ToolTip{rect, *run.toolTip};
                // Without both a label and an action the run is plain text, out of reach for mouse
                // and keyboard.
                if (run.label && run.action)
                    m_hitRects << HitRegion{rect, *run.label, run.value, run.action};
                x = rect.left();
            }};
}

// The first key appended ends up furthest right, next to the status. The waiting and detach keys
// do not ask the plan, so a narrow window cannot drop them; the update and account keys can give
// way.
QList<BarPart> StatusBarView::noticeParts(const BarPlan& plan, const QRectF& content)
{
    const ColorTheme theme = ColorTheme::current();
    QList<BarPart> keys;
    if (waitingCount >= 1)
        keys << keyPart({barText::styled(localizedCount(QT_TR_N_NOOP("%n warten"), waitingCount), true, 11,
                                         readableTextColor(theme.waiting)),
                         theme.waiting, localized("Wartende Sessions"), QString::number(waitingCount),
                         callField(&StatusBarView::onSelectWaiting)},
                        content);
    if (detachableCount >= 1)
        keys << keyPart({barText::styled(localized("%1 trennen").arg(detachableCount), true, 11,
                                         readableTextColor(theme.idle)),
                         theme.idle, localized("Fertige Sessions trennen"), QString::number(detachableCount),
                         callField(&StatusBarView::onDetachIdle)},
                        content);
    if (updateAvailable && plan.update)
        keys << keyPart({barText::styled(localized("%1 verfügbar").arg(updateAvailable->version), false, 11, theme.fg),
                         std::nullopt, localized("Update verfügbar"), updateAvailable->version,
                         callField(&StatusBarView::onShowUpdate)},
                        content);
    if (plan.account) {
        if (std::optional<BarPart> key = accountPart(plan.shortAccount, content))
            keys << *key;
    }
    return keys;
}

QList<BarPart> StatusBarView::hintParts(const BarPlan& plan, const QRectF& content)
{
    const ColorTheme theme = ColorTheme::current();
    QList<BarPart> runs;
    // The × is only part of the text: the whole run is one region, and a click anywhere on it
    // dismisses the tip.
    if (tip && plan.tip)
        runs << runPart({{{barText::styled(*tip + QStringLiteral("  ×"), false, 10.5, theme.waiting)}},
                         std::nullopt,
                         localized("Tipp"),
                         *tip,
                         callField(&StatusBarView::onDismissTip)},
                        content);
    if (versionWarning && plan.version)
        runs << runPart({{{barText::styled(localized("claude alt · claude update"), true, 10.5, theme.waiting)}},
                         std::nullopt,
                         localized("Ältere claude-Version"),
                         *versionWarning,
                         &StatusBarView::copyClaudeUpdateCommand},
                        content);
    return runs;
}

QList<BarPart> StatusBarView::extensionParts(int count, const QRectF& content)
{
    const ColorTheme theme = ColorTheme::current();
    QList<BarPart> runs;
    // Keeps the last items of the list: of 5 with a count of 2, first is 3 and items 4 and 3 are
    // built, item 4 rightmost. A negative count gives none, one above 5 gives all.
    const qsizetype first = std::max<qsizetype>(0, extensionItems.size() - std::max(0, count));
    for (qsizetype i = extensionItems.size() - 1; i >= first; --i) {
        const ExtensionStatusItem& item = extensionItems[i];
        Run run{{{barText::styled(item.text, false, 11, extensionColor(item.color, theme))}}, {}, {}, {}, {}};
        if (item.action) {
            run.label = item.name;
            run.value = item.text;
            // Name and action are copied because extensionItems may be replaced before the click,
            // which would leave a reference to the item dangling.
            run.action = [view = QPointer(this), name = item.name, action = *item.action] {
                if (view && view->onExtensionAction)
                    view->onExtensionAction(name, action);
            };
        } else {
            run.toolTip = item.name + QStringLiteral(": ") + item.text;
        }
        runs << runPart(std::move(run), content);
    }
    return runs;
}

// Unlike the right-hand parts this paints at once and runs left to right: x is the left edge and
// moves past the cap plus a gap of 4. While not zoomed x stays, so no gap is left behind.
void StatusBarView::drawZoomKey(QPainter& painter, double& x, const QRectF& content)
{
    if (!zoomed)
        return;
    const ColorTheme theme = ColorTheme::current();
    const StyledText text = barText::styled(QStringLiteral("ZOOM"), true, 10, readableTextColor(theme.waiting));
    const QRectF cap(x, snapToPoint(content.center().y() - 10), barText::width(text) + 16, 20);
    // Drawn as pressed throughout, since the key is only there while the zoom is on.
    const QRectF face = drawKeyCap(painter, true, theme.waiting, cap);
    barText::draw(painter, text, face.left() + 8, face.center().y(), unlimited);
    m_hitRects << HitRegion{QRectF(cap.left(), content.top(), cap.width(), content.height()),
                            localized("Zoom aufheben"), std::nullopt, callField(&StatusBarView::onToggleZoom)};
    x = cap.right() + 4;
}

}  // namespace quenmar
