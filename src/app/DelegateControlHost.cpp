#include "app/DelegateControlHost.h"

#include "app/AppDelegate.h"

namespace quenmar {

namespace {

// Flows the application cannot run yet answer with this.
std::unexpected<ControlError> notYet()
{
    return controlFailure("das kann Quenmar noch nicht");
}

}  // namespace

WorkspaceView* DelegateControlHost::workspace() const
{
    MainWindowController* controller = m_delegate.current();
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
    if (!view || !view->focused)
        return;
    view->zen = !view->zen;
    view->applyFocus();
    view->focusTerminal();
}

ControlResult<QString> DelegateControlHost::startSession(const std::optional<Group>&, const QString&, bool,
                                                         const std::optional<QString>&, const std::optional<QString>&,
                                                         const std::optional<LocalModelRef>&)
{
    return notYet();
}

ControlResult<QString> DelegateControlHost::startRemoteSession(const QString&, const std::optional<QString>&, bool)
{
    return notYet();
}

ControlResult<void> DelegateControlHost::confirmCloseSession(const QString&, bool)
{
    return notYet();
}

ControlResult<void> DelegateControlHost::confirmCloseGroup(const QString&, bool)
{
    return notYet();
}

void DelegateControlHost::refreshWindows()
{
    m_delegate.refreshWindows();
}

// Local titles come with the local models.
void DelegateControlHost::titleSession(const Session&) {}

std::optional<LocalModelRef> DelegateControlHost::piSessionModel() const
{
    return std::nullopt;
}

}  // namespace quenmar
