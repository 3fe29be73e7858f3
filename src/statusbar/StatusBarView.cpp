/*
 * Runs the bar's redraw and the two timers that ask for one. A redraw scales the painter to
 * logical units, draws the left controls, fits a plan into the room that remains and lets the
 * right-hand parts draw themselves from right to left. On the way it rebuilds the hit regions and
 * tips, which the focus ring, the keyboard and the tool tips then read, so these match what was
 * last drawn. One timer gives frames while an animation lasts, the other wakes for changes of the
 * minute.
 */
#include "statusbar/StatusBarView.h"

#include "core/Clock.h"
#include "platform/Localized.h"
#include "sessions/Feedback.h"
#include "statusbar/BarText.h"
#include "ui/ColorTheme.h"
#include "ui/DrawnViewAccessible.h"
#include "ui/Painters.h"
#include "ui/PixelGrid.h"
#include "ui/ThemeNotifier.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace quenmar {

StatusBarView::StatusBarView(QWidget* parent)
    : QWidget(parent)
    , m_clock(&Clock::system())
{
    // Qt then skips clearing the background, so drawBar() has to fill the whole area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    installDrawnViewAccessible<StatusBarView, QAccessible::ToolBar>();
    setAccessibleName(localized("Statusleiste"));
    setFocusPolicy(Qt::TabFocus);
    m_animTimer.setTimerType(Qt::PreciseTimer);
    m_animTimer.setInterval(16);
    connect(&m_animTimer, &QTimer::timeout, this, &StatusBarView::runAnimation);
    // Single shot, because the wait differs from beat to beat and is worked out anew after each.
    m_clockTimer.setSingleShot(true);
    m_clockTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_clockTimer, &QTimer::timeout, this, [this] {
        clockTick();
        scheduleClock();
    });
    scheduleClock();
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, qOverload<>(&QWidget::update));
}

StatusBarView::~StatusBarView() = default;

// Null goes back to the system clock. The pending wait was counted on the old clock, so it is
// started over.
void StatusBarView::setClock(const Clock* clock)
{
    m_clock = clock ? clock : &Clock::system();
    scheduleClock();
}

std::chrono::milliseconds StatusBarView::untilClockTick() const
{
    return m_clockTimer.remainingTimeAsDuration();
}

double StatusBarView::mediaTime() const
{
    return std::chrono::duration<double>(m_clock->monotonic().time_since_epoch()).count();
}

void StatusBarView::setUsage(const Usage& next)
{
    if (next == m_usage)
        return;
    m_usageFrom = m_usage;
    m_usage = next;
    m_usageAt = m_clock->monotonic();
    animate(0.5);
}

// A later end wins over an earlier one, so a short key press cannot cut off a running usage
// change. The first frame is requested at once instead of after 16 ms.
void StatusBarView::animate(double duration)
{
    m_animUntil = std::max(m_animUntil, mediaTime() + duration);
    if (m_animTimer.isActive())
        return;
    update();
    m_animTimer.start();
}

void StatusBarView::runAnimation()
{
    update();
    if (mediaTime() < m_animUntil)
        return;
    // The last frame shows the end state: keys released, figures settled.
    m_animTimer.stop();
}

void StatusBarView::press(const QString& label)
{
    if (Feedback::reduceMotion())
        return;
    m_pressedLabel = label;
    m_pressedAt = mediaTime();
    animate(0.08);
}

bool StatusBarView::isPressed(const QString& label) const
{
    return m_pressedLabel == label && mediaTime() - m_pressedAt < 0.08;
}

// What the bar shows of the time changes by the minute: the clock, and the
// age of the usage figures counted from their measurement. The bar wakes at
// the next of those changes, not every second.
void StatusBarView::scheduleClock()
{
    using namespace std::chrono;
    constexpr milliseconds minute = minutes(1);
    const TimePoint now = m_clock->now();
    // At 12:00:10 the clock changes in 50 s; figures measured at 11:58:20 are 1:50 old and change
    // in 10 s, so the timer gets 10.02 s. A measurement in the future is left out.
    milliseconds wait = minute - duration_cast<milliseconds>(now.time_since_epoch()) % minute;
    if (usageMeasured && *usageMeasured <= now)
        wait = std::min(wait, minute - duration_cast<milliseconds>(now - *usageMeasured) % minute);
    // Just past the change, so the redraw already shows it.
    m_clockTimer.start(wait + milliseconds(20));
}

bool StatusBarView::clockTick()
{
    const QWidget* top = window();
    const bool seen = isVisible() && top && !top->isMinimized();
    if (seen)
        update();
    return seen;
}

void StatusBarView::computeUsageProgress()
{
    m_usageProgress.reset();
    if (Feedback::reduceMotion())
        return;
    // Times 2 maps the half second of setUsage() to 0 to 1. The curve starts fast and settles:
    // after 0.25 s t is 0.5 and the progress 0.875. No value means the figures stand still.
    const double t = std::chrono::duration<double>(m_clock->monotonic() - m_usageAt).count() * 2;
    if (t >= 0 && t < 1)
        m_usageProgress = 1 - std::pow(1 - t, 3);
}

void StatusBarView::paintEvent(QPaintEvent*)
{
    const double scale = currentUIScale();
    {
        QPainter painter(this);
        painter.scale(scale, scale);
        drawBar(painter, width() / scale, height() / scale);
        // Has to follow drawBar(), which renews the regions the ring is placed by.
        drawKeyFocus(painter);
    }
    updateToolTips();
}

void StatusBarView::drawBar(QPainter& painter, double width, double height)
{
    m_hitRects.clear();
    m_moduleTips.clear();
    computeUsageProgress();
    painter.fillRect(QRectF(0, 0, width, height), ColorTheme::current().panel);
    drawHorizontalSeam(painter, 0, height - 2 * onePoint(), width);
    const QRectF content(0, 0, width, height - 2 * onePoint());

    m_painter = &painter;
    const double controlsEnd = drawLayoutControls(painter, content);
    // 6 stays free at the right edge and 16 after the controls: a width of 800 with controls
    // ending at 300 leaves 478.
    const double available = (width - 6) - (controlsEnd + 16);
    // Builds the parts of a candidate plan and adds up their widths without calling a draw
    // closure.
    const auto measure = [&](const BarPlan& plan) {
        double total = 0;
        for (const BarPart& part : parts(plan, content))
            total += part.width;
        return total;
    };
    m_plan = BarPlan::fit(int(extensionItems.size()), available, measure);
    double x = width - 6;
    for (const BarPart& part : parts(m_plan, content))
        part.draw(x);
    m_painter = nullptr;
}

QList<BarPart> StatusBarView::parts(const BarPlan& plan, const QRectF& content)
{
    QList<BarPart> list{statusPart(plan, content)};
    const QList<BarPart> notices = noticeParts(plan, content);
    list << notices;
    // The extra gap is a part of its own, so its 2 points count in the measuring as well.
    if (!notices.isEmpty())
        list << BarPart{2, [](double& x) { x -= 2; }};
    list << hintParts(plan, content) << usageParts(plan, content) << extensionParts(plan.extensions, content);
    return list;
}

void StatusBarView::updateToolTips()
{
    m_toolTipEntries = m_moduleTips;
    // A region with a value reads "label: value", such as "Wartende Sessions: 3".
    for (const HitRegion& region : m_hitRects)
        m_toolTipEntries << ToolTip{region.rect, region.value ? region.label + QStringLiteral(": ") + *region.value
                                                              : region.label};
    m_toolTips.update(m_toolTipEntries);
}

QString StatusBarView::toolTipAt(QPointF viewPoint) const
{
    return m_toolTips.textAt(viewPoint);
}

bool StatusBarView::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    return m_toolTips.handle(this, event);
}

void StatusBarView::copyClaudeUpdateCommand()
{
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QStringLiteral("claude update"));
}

}  // namespace quenmar
