#include "ui/ChildPanel.h"

#include "ui/OverlayBackdrop.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QLabel>

namespace quenmar {

namespace {

// Sheets, overlays and the palette are dialogs to assistive technology,
// named by their caption: the first text they show, unless named outright.
class PanelAccessible final : public QAccessibleWidget {
public:
    explicit PanelAccessible(ChildPanel* panel) : QAccessibleWidget(panel, QAccessible::Dialog) {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(t);
        for (const QLabel* label : widget()->findChildren<QLabel*>())
            if (!label->text().isEmpty() && label->textFormat() != Qt::RichText)
                return label->text();
        return {};
    }
};

QAccessibleInterface* panelFactory(const QString&, QObject* object)
{
    if (auto* panel = qobject_cast<ChildPanel*>(object))
        return new PanelAccessible(panel);
    return nullptr;
}

}  // namespace

ChildPanel::ChildPanel(QSize contentSize, QWidget* parent) : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(panelFactory);
        return true;
    }();
    Q_UNUSED(installed);
    resize(contentSize);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
}

ChildPanel::~ChildPanel()
{
    stopObservingHost();
}

void ChildPanel::fitToHost(QWidget*) {}

// Tab and Shift+Tab go round the panel's own controls: the window's focus
// chain would lead on to the tree or a terminal under the panel, which would
// then take the keys typed next. The panel itself holds the keyboard when it
// opens, but is no stop of its own: it shows no focus.
bool ChildPanel::focusNextPrevChild(bool next)
{
    QWidget* start = QApplication::focusWidget();
    if (!start || !isAncestorOf(start))
        start = this;
    for (QWidget* widget = start;;) {
        widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (widget == start)
            return true;
        if (widget != this && isAncestorOf(widget) && widget->isVisible() && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

void ChildPanel::hidePanel()
{
    stopObservingHost();
    hide();
}

void ChildPanel::observeHost(QWidget* host)
{
    stopObservingHost();
    m_observed = host;
    if (host)
        host->installEventFilter(this);
}

void ChildPanel::stopObservingHost()
{
    if (m_observed)
        m_observed->removeEventFilter(this);
    m_observed = nullptr;
}

bool ChildPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_observed && m_host && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        fitToHost(m_host);
    return false;
}

void ChildPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateBackdrop(m_host);
}

void ChildPanel::closeEvent(QCloseEvent* event)
{
    stopObservingHost();
    QWidget::closeEvent(event);
    updateBackdrop(m_host);
}

void ChildPanel::updateBackdrop(QWidget* host)
{
    if (!host)
        return;
    auto* backdrop = host->findChild<OverlayBackdrop*>(OverlayBackdrop::identifier, Qt::FindDirectChildrenOnly);
    const QList<ChildPanel*> visible = shownOn(host);
    if (visible.isEmpty()) {
        delete backdrop;
        return;
    }
    if (backdrop)
        return;
    backdrop = new OverlayBackdrop(host);
    backdrop->show();
    // In front of everything but the panels.
    backdrop->raise();
    for (ChildPanel* panel : visible)
        panel->raise();
}

QList<ChildPanel*> ChildPanel::shownOn(const QWidget* host)
{
    QList<ChildPanel*> shown;
    if (!host)
        return shown;
    for (ChildPanel* panel : host->findChildren<ChildPanel*>(Qt::FindDirectChildrenOnly))
        if (!panel->isHidden())
            shown.append(panel);
    return shown;
}

}  // namespace quenmar
