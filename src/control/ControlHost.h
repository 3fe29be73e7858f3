#pragma once

#include "core/ControlError.h"
#include "core/LayoutMode.h"
#include "model/Group.h"
#include "model/LocalModelRef.h"
#include "model/PiModelChoice.h"
#include "model/Session.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

// What the control commands need of the windows and of the application's
// own flows, which live above this folder. The workspace calls act on the
// current main window; the dispatcher asks `hasMainWindow` before any of
// them. A flow the application cannot run yet fails with a German message.
class ControlHost {
public:
    virtual ~ControlHost() = default;

    virtual bool hasMainWindow() const = 0;
    virtual std::optional<QString> focused() const = 0;
    virtual QStringList selected() const = 0;
    virtual LayoutMode mode() const = 0;
    virtual bool zen() const = 0;
    virtual void select(const QStringList& keys, bool toggle, bool moveKeyboard) = 0;
    virtual void focus(const QString& key, bool moveKeyboard) = 0;
    virtual void setMode(LayoutMode mode) = 0;
    // Flips the focused tile's zoom, lays the workspace out again and gives
    // that tile's terminal the keyboard.
    virtual void toggleZoom() = 0;

    // The new session's key. Without a group the session goes to the
    // folder's group, else a new one.
    virtual ControlResult<QString> startSession(const std::optional<Group>& group, const QString& folder,
                                                bool visible, const std::optional<QString>& firstPrompt,
                                                const std::optional<QString>& key,
                                                const std::optional<LocalModelRef>& piModel) = 0;
    virtual ControlResult<QString> startRemoteSession(const QString& host, const std::optional<QString>& tmux,
                                                      bool visible) = 0;
    virtual ControlResult<void> confirmCloseSession(const QString& key, bool force) = 0;
    virtual ControlResult<void> confirmCloseGroup(const QString& id, bool force) = 0;
    virtual void refreshWindows() = 0;
    // Asks for a short title once the first prompt is known.
    virtual void titleSession(const Session& session) = 0;
    // The model Pi sessions run on, or nothing when none is chosen.
    virtual PiModelChoice piSessionModel() const = 0;
};

}  // namespace quenmar
