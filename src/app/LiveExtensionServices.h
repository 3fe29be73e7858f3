#pragma once

#include "app/ExtensionServices.h"
#include "core/Clock.h"
#include "extensions/JSONValue.h"
#include "model/FooterItem.h"

#include <QMap>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>

namespace quenmar {

class ExtensionManager;
class ExtensionsModel;

// The extensions of the running application: makes the extension manager at
// launch, hands it the sessions as snapshots and their changes as events,
// puts its panels, status entries and footer items into every main window
// and sends the clicks on them back.
class LiveExtensionServices : public ExtensionServices {
public:
    // Where the manager finds its program, extensions and data; empty texts
    // take the application's own.
    struct Options {
        QString executable;
        QString catalogDir;
        QString dataFolder;
        const Clock* clock = &Clock::system();
    };
    using SessionEvent = std::pair<QString, Session>;

    LiveExtensionServices();
    explicit LiveExtensionServices(Options options);
    ~LiveExtensionServices() override;

    void bind(AppDelegate& delegate) override;
    void start(const ProcessEnvironment& agentEnvironment) override;
    bool isRunning() const override { return m_manager != nullptr; }
    void emitEvent(const QString& event, const QJsonObject& data) override;
    void sessionFocused(const Session& session) override;
    void stopAll() override;
    void sendLocale() override;
    void syncSessions(const QList<Session>& sessions) override;
    void applyWindowUI(MainWindowController& window) override;
    QList<PaletteCommand> statusCommands() const override;
    QList<NewSessionModel::Candidate> newSessionCandidates() const override;
    bool forwardKeyToExtensionsSheet(QKeyEvent* event) override;

    ExtensionManager* manager() const { return m_manager.get(); }
    ExtensionsModel* extensionsModel() const { return m_extensionsModel.get(); }
    const QMap<QString, Session>& extensionSessions() const { return m_sessions; }

    // What extensions see of a session; `group` is the name of its group.
    static JSONValue snapshot(const Session& session, const std::optional<QString>& group);
    // New sessions and status changes in list order, then the sessions that
    // went, by key.
    static QList<SessionEvent> sessionEventsSince(const QMap<QString, Session>& old, const QList<Session>& sessions);
    // What the palette calls a clickable footer item.
    static QString footerLabel(const FooterItem& item);

private:
    JSONValue snapshotOf(const Session& session) const;
    void refreshAllWindows();
    void fillWindow(MainWindowController& window) const;
    void sendUIAction(const QString& name, const QString& id) const;
    void setUpExtensionsOverlay();

    Options m_options;
    QPointer<AppDelegate> m_delegate;
    std::unique_ptr<ExtensionManager> m_manager;
    // The extensions overlay's state; it goes before the manager it reads.
    std::unique_ptr<ExtensionsModel> m_extensionsModel;
    // One refresh per turn of the event loop, however many messages the turn
    // brought.
    QTimer m_refresh;
    QMap<QString, Session> m_sessions;
};

}  // namespace quenmar
