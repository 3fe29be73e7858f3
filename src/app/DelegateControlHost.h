/*
 * Puts the application delegate behind the interface that control commands work with, so command
 * code can ask about the current window and act on it without knowing the delegate. Questions and
 * changes to the window sit beside flows that start, close or title sessions. The flows that can
 * fail hand back a ControlResult instead of a plain value.
 */
#pragma once

#include "control/ControlHost.h"

namespace quenmar {

// Forward declarations are enough, since both types appear below only as references and pointers.
class AppDelegate;
class WorkspaceView;

// The application delegate as the control commands see it: the current
// window's workspace and the delegate's own flows.
class DelegateControlHost final : public ControlHost {
public:
    explicit DelegateControlHost(AppDelegate& delegate) : m_delegate(delegate) {}

    bool hasMainWindow() const override;
    std::optional<QString> focused() const override;
    QStringList selected() const override;
    LayoutMode mode() const override;
    bool zen() const override;
    void select(const QStringList& keys, bool toggle, bool moveKeyboard) override;
    void focus(const QString& key, bool moveKeyboard) override;
    void setMode(LayoutMode mode) override;
    void toggleZoom() override;

    ControlResult<QString> startSession(const std::optional<Group>& group, const QString& folder, bool visible,
                                        const std::optional<QString>& firstPrompt, const std::optional<QString>& key,
                                        const std::optional<LocalModelRef>& piModel) override;
    ControlResult<QString> startRemoteSession(const QString& host, const std::optional<QString>& tmux,
                                              bool visible) override;
    ControlResult<void> confirmCloseSession(const QString& key, bool force) override;
    ControlResult<void> confirmCloseGroup(const QString& id, bool force) override;
    void refreshWindows() override;
    void titleSession(const Session& session) override;
    PiModelChoice piSessionModel() const override;

private:
    WorkspaceView* workspace() const;

    // Held by reference and not owned, so the delegate must outlive this host.
    AppDelegate& m_delegate;
};

}  // namespace quenmar
