#pragma once

#include "palette/PaletteCommand.h"
#include "platform/ProcessRunner.h"

#include "model/Session.h"
#include "newsession/NewSessionModel.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class QKeyEvent;

namespace quenmar {

class AppDelegate;
class MainWindowController;


// What the delegate needs of the extension supervisor; does nothing until
// the extensions are wired to the application.
class ExtensionServices {
public:
    virtual ~ExtensionServices() = default;
    // The application the services read sessions and windows from; set once
    // as the delegate is made.
    virtual void bind(AppDelegate& /*delegate*/) {}
    virtual void start(const ProcessEnvironment& /*agentEnvironment*/) {}
    virtual bool isRunning() const { return false; }
    virtual void emitEvent(const QString& /*event*/, const QJsonObject& /*data*/) {}
    // "session.focus" with the session's extension snapshot.
    virtual void sessionFocused(const Session& /*session*/) {}
    virtual void stopAll() {}
    virtual void sendLocale() {}
    virtual void syncSessions(const QList<Session>& /*sessions*/) {}
    // Panels, status texts and footer items of the extensions in one window.
    virtual void applyWindowUI(MainWindowController& /*window*/) {}
    // A key for the open extensions panel (its own navigation); true when taken.
    virtual bool forwardKeyToExtensionsSheet(QKeyEvent* /*event*/) { return false; }
    // The extensions' status-bar commands, for the palette.
    virtual QList<PaletteCommand> statusCommands() const { return {}; }
    // The extensions' entries offered in the new-session sheet.
    virtual QList<NewSessionModel::Candidate> newSessionCandidates() const { return {}; }
};

}  // namespace quenmar
