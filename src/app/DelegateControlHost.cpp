/*
 * Answers control requests by passing them to the application delegate or to the workspace of its
 * current main window. The workspace is looked up again on every call and never kept, so requests
 * follow the user from window to window. Without a main window, queries return neutral values and
 * view commands do nothing, while starting and closing sessions still reach the delegate.
 */
#include "app/DelegateControlHost.h"

#include "localmodels/LocalFeature.h"
#include "localmodels/SessionTitler.h"

#include "app/AppDelegate.h"

namespace quenmar {

WorkspaceView* DelegateControlHost::workspace() const
{
    MainWindowController* controller = m_delegate.current();
    // Null when there is no current window; every caller has to test for it.
    return controller ? AppDelegate::workspaceOf(*controller) : nullptr;
}

bool DelegateControlHost::hasMainWindow() const
{
    return workspace() != nullptr;
}

std::optional<QString> DelegateControlHost::focused() const
{
    return workspace() ? workspace()->focused : std::nullopt;
}

QStringList DelegateControlHost::selected() const
{
    return workspace() ? workspace()->selected : QStringList();
}

LayoutMode DelegateControlHost::mode() const
{
    // Grid stands in when no window exists, so the mode alone does not tell whether there is one;
    // `hasMainWindow` does.
    return workspace() ? workspace()->mode : LayoutMode::grid;
}

bool DelegateControlHost::zen() const
{
    return workspace() && workspace()->zen;
}

void DelegateControlHost::select(const QStringList& keys, bool toggle, bool moveKeyboard)
{
    if (WorkspaceView* view = workspace())
        view->select(keys, toggle, moveKeyboard);
}

void DelegateControlHost::focus(const QString& key, bool moveKeyboard)
{
    if (WorkspaceView* view = workspace())
        view->focus(key, moveKeyboard);
}

void DelegateControlHost::setMode(LayoutMode mode)
{
    if (WorkspaceView* view = workspace())
        view->setMode(mode);
}

void DelegateControlHost::toggleZoom()
{
    WorkspaceView* view = workspace();
    // Without a focused tile there is nothing to enlarge, so the flag stays as it is.
    if (!view || !view->focused)
        return;
    // The flag is flipped before `applyFocus`, so that call already sees the new state; the
    // keyboard goes to the terminal last.
    view->zen = !view->zen;
    view->applyFocus();
    view->focusTerminal();
}

ControlResult<QString> DelegateControlHost::startSession(const std::optional<Group>& group, const QString& folder,
                                                         bool visible, const std::optional<QString>& firstPrompt,
                                                         const std::optional<QString>& key,
                                                         const std::optional<LocalModelRef>& piModel)
{
    return m_delegate.startSession(group, folder, visible, firstPrompt, key, piModel);
}

ControlResult<QString> DelegateControlHost::startRemoteSession(const QString& host, const std::optional<QString>& tmux,
                                                               bool visible)
{
    auto started = m_delegate.startRemoteSession(host, tmux, visible);
    // Only the message of the delegate's error is carried over into the control failure.
    if (!started)
        return controlFailure(started.error().message);
    return *started;
}

ControlResult<void> DelegateControlHost::confirmCloseSession(const QString& key, bool force)
{
    // The result is a success in every case: it says that the request was handed on, not that the
    // session has been closed.
    m_delegate.confirmCloseSession(key, force);
    return {};
}

ControlResult<void> DelegateControlHost::confirmCloseGroup(const QString& id, bool force)
{
    // As with a single session, the caller does not learn from the result whether the group was
    // closed.
    m_delegate.confirmCloseGroup(id, force);
    return {};
}

void DelegateControlHost::refreshWindows()
{
    m_delegate.refreshWindows();
}

void DelegateControlHost::titleSession(const Session& session)
{
    // Without a titler the request is dropped silently and the session keeps its title.
    if (SessionTitler* titler = m_delegate.sessionTitler())
        titler->titleSession(session);
}

PiModelChoice DelegateControlHost::piSessionModel() const
{
    return LocalFeature::piSessionModel();
}

}  // namespace quenmar
