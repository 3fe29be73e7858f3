#include "ui/OverlayScroll.h"

#include "ui/DialogFoot.h"
#include "ui/DialogFootBar.h"
#include "ui/ColorTheme.h"
#include "ui/InstrumentSurfaceView.h"
#include "ui/ThemeNotifier.h"
#include "ui/OverlayLimit.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quenmar {

OverlayScroll::OverlayScroll(OverlayLimit& limit, QWidget* content, QWidget* parent)
    : QWidget(parent), m_limit(limit), m_content(content), m_scroll(new QScrollArea(this)),
      m_stack(new QVBoxLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, bottomPadding());
    m_stack->setSpacing(0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scroll part shows no focus of its own, so it is no stop of Tab;
    // the overlay scrolls it by key.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false);
    m_stack->addWidget(m_scroll);
    // A content without a layout of its own reports size changes to its
    // parent, the scroll part's viewport.
    content->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);
    connect(&m_limit, &OverlayLimit::maxHeightChanged, this, &OverlayScroll::fit);
    connect(&m_limit, &OverlayLimit::maxWidthChanged, this, &OverlayScroll::fit);
    connect(&m_limit, &OverlayLimit::themeGenerationChanged, this, [this] { update(); });
    connect(&ThemeNotifier::instance(), &ThemeNotifier::scaleChanged, this, &OverlayScroll::fit);
    // Whatever takes the keyboard in a long content comes into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && m_content->isAncestorOf(now))
            m_scroll->ensureWidgetVisible(now);
    });
    footDeclarationsChanged();
    fit();
}

std::optional<double> OverlayScroll::scrollHeight(bool fill, double contentHeight, double maxHeight,
                                                  double footHeight, double scale)
{
    if (fill || contentHeight <= 0)
        return std::nullopt;
    return std::max(0.0, std::min(contentHeight, maxHeight - footHeight - 3 * scale));
}

int OverlayScroll::bottomPadding() const
{
    return static_cast<int>(std::lround(3 * currentUIScale()));
}

void OverlayScroll::footDeclarationsChanged()
{
    // A footer that is going away is still a child while it says so.
    if (m_footPending)
        return;
    m_footPending = true;
    QTimer::singleShot(0, this, [this] {
        m_footPending = false;
        collectFoot();
    });
}

void OverlayScroll::collectFoot()
{
    std::optional<DialogFootData> foot;
    for (DialogFoot* declared : m_content->findChildren<DialogFoot*>())
        if (!declared->isHidden())
            foot = declared->data();
    if (!foot) {
        delete m_footBar;
        m_footBar = nullptr;
    } else if (m_footBar) {
        m_footBar->setFoot(*foot);
    } else {
        m_footBar = new DialogFootBar(*foot, this);
        m_stack->addWidget(m_footBar);
    }
    fit();
}

bool OverlayScroll::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_content || watched == m_scroll->viewport()) && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &OverlayScroll::fit);
    return false;
}

void OverlayScroll::fit()
{
    const double footHeight = m_footBar ? m_footBar->sizeHint().height() : 0;
    // A content of fixed width (an overlay's own rule) is that wide, however
    // wide one of its texts would like to be: the panel takes no more.
    const QSize measured =
        m_content->sizeHint().expandedTo(m_content->minimumSize()).boundedTo(m_content->maximumSize());
    // Measured at the width the overlay can give it: a narrow window wraps
    // its texts onto more lines than their preferred width does.
    const int contentWidth = static_cast<int>(std::min<double>(measured.width(), m_limit.maxWidth()));
    const int contentHeight =
        m_content->hasHeightForWidth() ? m_content->heightForWidth(contentWidth) : measured.height();
    const auto height =
        scrollHeight(m_limit.fill(), contentHeight, m_limit.maxHeight(), footHeight, currentUIScale());
    if (height) {
        m_scroll->setFixedHeight(static_cast<int>(std::floor(*height)));
        m_scroll->setVerticalScrollBarPolicy(*height < contentHeight ? Qt::ScrollBarAsNeeded
                                                                     : Qt::ScrollBarAlwaysOff);
    } else {
        m_scroll->setMinimumHeight(0);
        m_scroll->setMaximumHeight(QWIDGETSIZE_MAX);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    if (!m_limit.fill())
        m_scroll->setMinimumWidth(contentWidth);
    m_stack->setContentsMargins(0, 0, 0, bottomPadding());
    m_stack->activate();
    updateGeometry();
    emit fitted();
}

QSize OverlayScroll::sizeHint() const
{
    return m_stack->sizeHint();
}

void OverlayScroll::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    InstrumentSurfaceView::paintPart(painter, InstrumentSurfaceView::Part::raised(), rect());
}

}  // namespace quenmar
