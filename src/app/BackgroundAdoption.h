#pragma once

#include "core/Agent.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <string_view>

namespace quenmar {

class SessionRegistry;
class SheetPresenter;
class WorkspaceView;

// Once per launch: asks Claude Code for its agent sessions, tells every
// window how many interactive ones run outside the application, and offers
// to take over the background ones (stopped with `claude stop`, then added
// to the registry). Main thread only.
class BackgroundAdoption : public QObject {
    Q_OBJECT
public:
    using Workspaces = std::function<QList<WorkspaceView*>()>;

    // `defaultProfile`: no profile was named at launch; only then is
    // anything taken over.
    BackgroundAdoption(SessionRegistry& registry, SheetPresenter& sheets, Workspaces workspaces, bool defaultProfile,
                       QObject* parent = nullptr);

    // Finishes once the listing is in and the question is shown (or the
    // adoption started); not waiting for the answer or the adoption.
    QFuture<void> run();
    // Finishes when the adoption that `run` or the dialog started has ended.
    QFuture<void> adoption() const { return m_adoption; }

    // A short id that is safe as a `claude stop` argument and a session key.
    static bool isAcceptableShortId(std::string_view id);
    // The background agents with a short id and a pid, of those listed
    // outside the registry; agents with unsafe ids are logged and left out.
    static QList<Agent> candidates(const QList<Agent>& outside);

private:
    void offer(const QList<Agent>& candidates);
    void adopt(const QList<Agent>& candidates);
    void adoptNext(QList<Agent> rest, QStringList failures, std::shared_ptr<QPromise<void>> done);

    QPointer<SessionRegistry> m_registry;
    SheetPresenter& m_sheets;
    Workspaces m_workspaces;
    bool m_defaultProfile;
    QFuture<void> m_adoption;
};

}  // namespace quenmar
