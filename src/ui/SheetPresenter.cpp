/*
 * Shows one overlay at a time over the main window and decides what happens to a request that
 * comes while another is up. Confirmations, messages and toggled panels all go through present,
 * which either queues the request behind an open panel or replaces the current overlay. Closing
 * goes through dismiss, which clears the state, returns the keyboard and then starts the waiting
 * request. Handlers given to overlays hold the presenter through a QPointer, as they may outlive
 * it.
 */
#include "ui/SheetPresenter.h"

#include "platform/Localized.h"
#include "platform/Log.h"
#include "ui/AboutView.h"
#include "ui/ChildPanel.h"
#include "ui/ConfirmView.h"
#include "ui/FlippedView.h"
#include "ui/MainWindowController.h"

#include <QApplication>

namespace quenmar {
namespace {

// Holds a content that waits to be shown; one that is never shown goes
// with its holder.
std::shared_ptr<QWidget> holdUnshown(QWidget* content)
{
    // Content that has a parent belongs to that parent by now, so only a parentless widget is
    // deleted, and that through the event loop.
    return std::shared_ptr<QWidget>(content, [](QWidget* widget) {
        if (widget && !widget->parent())
            widget->deleteLater();
    });
}

}  // namespace

SheetPresenter::SheetPresenter(std::function<MainWindowController*()> host, std::function<ChildPanel*()> palette,
                               QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_palette(std::move(palette))
{
    // Only this panel is registered here; the others beep in toggle until setPanelContent supplies
    // them.
    m_panelContent[Panel::about] = {[] { return new AboutView; }};
}

SheetPresenter::~SheetPresenter()
{
    if (m_overlay)
        m_overlay->hidePanel();
}

void SheetPresenter::setPanelContent(Panel panel, PanelContent content)
{
    m_panelContent[panel] = std::move(content);
}

void SheetPresenter::present(QWidget* content, OverlayPanel::Placement placement, bool primaryOnPlainReturn,
                             std::optional<Panel> panel, std::function<void()> onCancel,
                             std::function<void()> onPrimary)
{
    if (m_openPanel) {
        QPointer<SheetPresenter> self(this);
        // Assigning replaces an earlier waiting request and releases its content. If a
        // confirmation and then a message arrive while a panel is open, only the message appears
        // once it closes. The content sits in a shared_ptr because std::function needs a copyable
        // callable.
        m_pending = [self, held = holdUnshown(content), placement, primaryOnPlainReturn, panel, onCancel,
                     onPrimary] {
            if (self)
                self->present(held.get(), placement, primaryOnPlainReturn, panel, onCancel, onPrimary);
        };
        return;
    }
    dismiss();
    MainWindowController* controller = m_host ? m_host() : nullptr;
    // Must come after dismiss, which clears the remembered widget, and before the new overlay can
    // take the focus.
    noteKeyboard(controller);
    if (ChildPanel* palette = m_palette ? m_palette() : nullptr; palette && !palette->isHidden())
        palette->hidePanel();

    auto* overlay = new OverlayPanel(content, placement);
    QPointer<SheetPresenter> self(this);
    overlay->onCancel = onCancel ? std::move(onCancel) : std::function<void()>([self] {
        if (self)
            self->dismiss();
    });
    overlay->onPrimary = std::move(onPrimary);
    overlay->primaryOnPlainReturn = primaryOnPlainReturn;
    // Set before setOpenPanel, whose signal lets listeners look at the overlay.
    m_overlay = overlay;
    setOpenPanel(panel);
    if (controller)
        overlay->attachTo(controller->content());
}

void SheetPresenter::noteKeyboard(MainWindowController* controller)
{
    m_keyboardBefore = controller ? controller->window()->focusWidget() : nullptr;
}

void SheetPresenter::confirm(const QString& title, const QString& info, const QString& button, bool destructive,
                             bool infoOnly, std::optional<Settings::Ask> ask, std::function<void()> action)
{
    auto* view = new ConfirmView({title, info, button, destructive, infoOnly, ask});
    QPointer<SheetPresenter> self(this);
    // Dismissing comes first because the action may present a sheet of its own, which a later
    // dismiss would close again.
    view->onConfirm = [self, action] {
        if (self)
            self->dismiss();
        if (action)
            action();
    };
    view->onCancel = [self, ask] {
        // A ticked "Nicht mehr fragen" holds only when the user confirms.
        if (ask)
            Settings::setShouldAsk(*ask, true);
        if (self)
            self->dismiss();
    };
    // A destructive question passes false for primaryOnPlainReturn, all others true.
    present(view, OverlayPanel::Placement::centered, !destructive, std::nullopt, view->onCancel, view->onConfirm);
}

void SheetPresenter::showMessage(const QString& title, const QString& info)
{
    confirm(title, info, localized("OK"), false, true);
}

void SheetPresenter::showError(const QString& message, const QString& title)
{
    qCCritical(lcApp).noquote() << message;
    showMessage(title, message);
}

void SheetPresenter::toggle(Panel panel)
{
    // Toggling the panel that is already open closes it. Asking for a different one falls through
    // to present, where it waits.
    if (m_overlay && !m_overlay->isHidden() && m_openPanel == panel) {
        dismiss();
        return;
    }
    const auto content = m_panelContent.find(panel);
    if (content == m_panelContent.end() || !content->second.make) {
        QApplication::beep();
        return;
    }
    QPointer<SheetPresenter> self(this);
    auto close = [self] {
        if (self)
            self->dismiss();
    };
    const PanelContent& how = content->second;
    present(how.make(), how.placement, how.primaryOnPlainReturn, panel, close, close);
}

void SheetPresenter::dismiss()
{
    // Cleared before the waiting request runs; otherwise present would see an open panel and queue
    // the request again.
    setOpenPanel(std::nullopt);
    if (m_overlay) {
        m_overlay->hidePanel();
        m_overlay = nullptr;
        // Whichever way the overlay closed, the keyboard goes back here and
        // only here.
        if (MainWindowController* controller = m_host ? m_host() : nullptr)
            controller->returnKeyboard(m_keyboardBefore);
    }
    m_keyboardBefore = nullptr;
    // The exchange empties m_pending before the call, because present calls dismiss itself and
    // would otherwise start the same request again.
    if (m_pending)
        std::exchange(m_pending, nullptr)();
}

void SheetPresenter::setOpenPanel(std::optional<Panel> panel)
{
    // Keeps openPanelChanged to real changes; an ordinary sheet replacing another emits nothing.
    if (panel == m_openPanel)
        return;
    m_openPanel = panel;
    emit openPanelChanged();
}

}  // namespace quenmar
