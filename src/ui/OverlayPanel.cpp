/*
 * Places an overlay's scroll part over a host window and routes keys to it until it leaves.
 * attachTo starts the cycle; fitToHost turns the host's size into limits, whose signals make the
 * scroll part measure itself again and, when centred, resize the panel through fitted. Meanwhile
 * an application-wide event filter offers key presses to handleKey before the widgets inside get
 * them. hidePanel ends it, for a full-window panel after the slide, and finishHide detaches and
 * deletes the panel, so callers must not keep a pointer to it.
 */
#include "ui/OverlayPanel.h"

#include "model/Hotkey.h"
#include "sessions/Feedback.h"
#include "ui/ColorTheme.h"
#include "ui/KeyMonitor.h"
#include "ui/OverlayLimit.h"
#include "ui/OverlayScroll.h"
#include "ui/OverlaySlide.h"
#include "ui/ThemePalette.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quenmar {

// The limit comes first because the slide and the scroll part both take it. Only a centred panel
// starts as shown; a full-window one waits for showEvent to slide it in.
OverlayPanel::OverlayPanel(QWidget* content, Placement placement, QWidget* parent)
    : ChildPanel(QSize(640, 200), parent), m_placement(placement),
      m_limit(new OverlayLimit(placement == Placement::fullWindow, placement == Placement::centered, this)),
      m_slide(new OverlaySlide(*m_limit, this)), m_scroll(new OverlayScroll(*m_limit, content, this))
{
    setPalette(themePalette(ColorTheme::current()));
    connect(m_slide, &OverlaySlide::changed, this, &OverlayPanel::placeScroll);
    connect(m_limit, &OverlayLimit::topInsetChanged, this, &OverlayPanel::placeScroll);
    connect(m_limit, &OverlayLimit::maxHeightChanged, this, &OverlayPanel::placeScroll);
    // A centred panel takes its content's size and stays centred on its
    // anchor while that grows or shrinks.
    if (m_placement == Placement::centered)
        connect(m_scroll, &OverlayScroll::fitted, this, [this] {
            sizeToContent();
            recentre();
        });
    placeScroll();
}

OverlayPanel::~OverlayPanel()
{
    qApp->removeEventFilter(this);
}

int OverlayPanel::fullWindowInset(double contentWidth)
{
    // A width of 1600 gives 8; 1000 would give 5 and is raised to 6.
    return std::max(6, static_cast<int>(std::lround(contentWidth * 0.005)));
}

void OverlayPanel::attachTo(QWidget* host)
{
    setHost(host);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setParent(host);
    fitToHost(host);
    observeHost(host);
    show();
    // Showing may size a child widget to its hint; the host decides.
    fitToHost(host);
    raise();
    setFocus(Qt::OtherFocusReason);
    qApp->installEventFilter(this);
    updateBackdrop(host);
}

void OverlayPanel::fitToHost(QWidget* host)
{
    if (!host)
        return;
    const QRect content = host->rect();
    if (m_placement == Placement::centered) {
        // Set before the limits: changing them can emit fitted, which recentres on this anchor at
        // once.
        m_anchor = QRectF(content).center();
        m_limit->setMaxWidth(content.width() - centeredMargin);
        m_limit->setMaxHeight(content.height() - centeredMargin);
        sizeToContent();
        recentre();
        return;
    }
    const int inset = fullWindowInset(content.width());
    // For a host 1600 by 900 the inset is 8: the frame starts at the top edge, 1584 wide and 892
    // high, and the top inset leaves 884 for the scroll part, so 8 pixels stay free on each side.
    const QRect frame(content.x() + inset, content.y(), content.width() - 2 * inset, content.height() - inset);
    m_limit->setTopInset(inset);
    m_limit->setMaxWidth(frame.width());
    m_limit->setMaxHeight(frame.height() - inset);
    if (geometry() != frame)
        setGeometry(frame);
}

void OverlayPanel::sizeToContent()
{
    const QSize wanted = m_scroll->sizeHint();
    // The width limit is infinite until a host is fitted, and infinity has no int value, hence the
    // cap. The height needs none here, since the scroll part takes the height limit into account
    // when it measures itself.
    const int width = std::clamp(wanted.width(), 0, std::max(0, static_cast<int>(std::min<double>(m_limit->maxWidth(), QWIDGETSIZE_MAX))));
    const int height = std::max(0, wanted.height());
    if (size() != QSize(width, height))
        resize(width, height);
}

void OverlayPanel::recentre()
{
    if (m_placement != Placement::centered)
        return;
    const double x = m_anchor.x() - width() / 2.0;
    const double y = m_anchor.y() - height() / 2.0;
    // Half a pixel of difference is left alone, as an odd size cannot be centred exactly: a wanted
    // 300.5 is placed at 301 and then stays.
    if (std::abs(x - pos().x()) > 0.5 || std::abs(y - pos().y()) > 0.5)
        move(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

void OverlayPanel::resizeEvent(QResizeEvent* event)
{
    ChildPanel::resizeEvent(event);
    placeScroll();
    recentre();
}

void OverlayPanel::showEvent(QShowEvent* event)
{
    ChildPanel::showEvent(event);
    if (m_placement == Placement::fullWindow && !m_limit->shown() && !m_hiding) {
        const bool reduced = Feedback::reduceMotion();
        // When attachTo shows the panel, this runs only after it has returned, with the geometry
        // settled. The panel may be told to hide before that, so m_hiding is checked again.
        QTimer::singleShot(0, this, [this, reduced] {
            if (!m_hiding)
                m_slide->slideIn(reduced);
        });
    }
}

void OverlayPanel::placeScroll()
{
    if (m_placement == Placement::centered) {
        m_scroll->setGeometry(rect());
        return;
    }
    const int top = static_cast<int>(std::lround(m_limit->topInset() - m_slide->offset()));
    m_scroll->setGeometry(0, top, width(), std::max(0, height() - static_cast<int>(m_limit->topInset())));
    const double opacity = m_slide->opacity();
    if (opacity >= 1) {
        // Setting no effect deletes the one in place, so a panel at rest is painted directly;
        // during the fade one effect is reused.
        m_scroll->setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_scroll->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(m_scroll);
            m_scroll->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    }
}

void OverlayPanel::hidePanel()
{
    if (m_hiding)
        return;
    // Set first, so a second call returns early and a pending slide-in does not start.
    m_hiding = true;
    if (m_placement == Placement::fullWindow && !isHidden() && m_limit->shown()) {
        // While it slides out the panel no longer takes keys or clicks, and the host gets the
        // focus back at once.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        qApp->removeEventFilter(this);
        if (host())
            host()->setFocus(Qt::OtherFocusReason);
        m_slide->slideOut(Feedback::reduceMotion(), [this] { finishHide(); });
        return;
    }
    finishHide();
}

void OverlayPanel::finishHide()
{
    qApp->removeEventFilter(this);
    stopObservingHost();
    QWidget* formerHost = host();
    if (formerHost) {
        hide();
        setParent(nullptr);
        updateBackdrop(formerHost);
    }
    // Deferred because the call can come from the slide's callback or from onCancel within this
    // panel's event filter, both of which still run on this object.
    deleteLater();
}

void OverlayPanel::applyTheme()
{
    setPalette(themePalette(ColorTheme::current()));
    m_limit->setThemeGeneration(m_limit->themeGeneration() + 1);
    update();
}

bool OverlayPanel::isCancelKey(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Escape &&
           !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool OverlayPanel::handleKey(QKeyEvent* event)
{
    if (keyHook && keyHook(event))
        return true;
    if (isCancelKey(*event)) {
        if (onCancel)
            onCancel();
        return true;
    }
    if (event->key() == Qt::Key_Return) {
        const auto pressed = Hotkey::fromEvent(*event);
        const bool command = pressed && (pressed->mods & Hotkey::command);
        // With primaryOnPlainReturn off, a Return without command goes on to the focused widget,
        // such as a field of several lines.
        if (!command && !primaryOnPlainReturn)
            return false;
        if (onPrimary)
            onPrimary();
        return true;
    }
    return false;
}

void OverlayPanel::keyPressEvent(QKeyEvent* event)
{
    const auto step = [event]() -> std::optional<QAbstractSlider::SliderAction> {
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier))
            return std::nullopt;
        switch (event->key()) {
        case Qt::Key_Up: return QAbstractSlider::SliderSingleStepSub;
        case Qt::Key_Down: return QAbstractSlider::SliderSingleStepAdd;
        case Qt::Key_PageUp: return QAbstractSlider::SliderPageStepSub;
        case Qt::Key_PageDown: return QAbstractSlider::SliderPageStepAdd;
        case Qt::Key_Home: return QAbstractSlider::SliderToMinimum;
        case Qt::Key_End: return QAbstractSlider::SliderToMaximum;
        default: return std::nullopt;
        }
    }();
    if (!step) {
        ChildPanel::keyPressEvent(event);
        return;
    }
    m_scroll->scrollPart()->verticalScrollBar()->triggerAction(*step);
    event->accept();
}

bool OverlayPanel::eventFilter(QObject* watched, QEvent* event)
{
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (key && watched->isWidgetType() && !m_hiding) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == this || isAncestorOf(widget)) {
            auto* keyEvent = static_cast<QKeyEvent*>(event);
            // A shortcut being recorded sees every key before the panel.
            if (KeyMonitor::isActive() && KeyMonitor::offer(*keyEvent))
                return true;
            if (event->type() == QEvent::ShortcutOverride) {
                // The panel keeps the keyboard: no application shortcut
                // takes a key while it is focused.
                event->accept();
                return true;
            }
            // Reached by KeyPress only; the override before it was accepted without calling
            // handleKey, so the callbacks are not run for both events.
            if (handleKey(keyEvent))
                return true;
        }
    }
    return ChildPanel::eventFilter(watched, event);
}

}  // namespace quenmar
