/*
 * Decides whether the application may quit now, ends the running terminals first when it may not,
 * and does the last work on the way out. With terminals open, a request goes through confirmQuit,
 * a registry poll and the question to shutDownAndTerminate, and comes back through finish, which
 * sets m_quitConfirmed and calls requestQuit again. A quit without the question enters that path
 * at shutDownAndTerminate. The attach manager and the registry are fetched from m_hooks at each
 * step and may be null.
 */
#include "app/QuitController.h"

#include "core/Profile.h"
#include "core/QuitMarker.h"
#include "core/Relaunch.h"
#include "model/Settings.h"
#include "model/SettingsDefaults.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/MainThreadContinuation.h"
#include "sessions/AttachManager.h"
#include "sessions/SessionRegistry.h"
#include "ui/SheetPresenter.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <csignal>
#include <cstdio>

namespace quenmar {

namespace {

// Keeps the order of `sessions` and drops those without a terminal, which have no process to end
// and so no place in the dialog.
QList<Session> withTerminal(const QList<Session>& sessions, const AttachManager& attach)
{
    QList<Session> running;
    for (const Session& session : sessions) {
        if (attach.terminal(session.id))
            running.append(session);
    }
    return running;
}

// A session that waits for an answer counts as busy too, so the title's number covers both states.
bool isBusy(const Session& session)
{
    const SessionStatus status = session.status();
    return status == SessionStatus::running || status == SessionStatus::waiting;
}

}  // namespace

QuitController::QuitController(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks))
{
    // The other hooks with a fallback have it in the struct. `sheets` and `terminate` have none,
    // and calling an empty std::function throws, so both must be set before a quit reaches them.
    if (!m_hooks.relaunch)
        m_hooks.relaunch = &relaunchApp;
}

bool QuitController::shouldTerminate()
{
    // Tested before the terminals are: finish relies on it to get its second request through.
    if (m_quitConfirmed)
        return true;
    AttachManager* attach = m_hooks.attach();
    if (!attach || attach->terminalKeys().isEmpty())
        return true;
    // The question is answered later, so this request is refused now and the quit comes back as a
    // new one through finish.
    confirmQuit(false);
    return false;
}

void QuitController::requestQuit()
{
    if (shouldTerminate()) {
        rememberWindows();
        // From here on the application is ending: the windows it closes on
        // the way out keep their place and state for the next start.
        m_quitConfirmed = true;
        m_hooks.terminate();
    }
}

void QuitController::quitOnSignal(int signal, bool windowShown)
{
    if (signal == SIGINT && windowShown)
        requestQuit();
    else
        quitWithoutAsking();
}

void QuitController::quitWithoutAsking()
{
    // A second signal during the grace time must not start a second shutdown.
    if (m_shuttingDown)
        return;
    m_shuttingDown = true;
    shutDownAndTerminate(false);
}

void QuitController::restart()
{
    AttachManager* attach = m_hooks.attach();
    // Without terminals there is nothing to ask, but the restart still goes through finish, as
    // requestQuit alone would leave the relaunch flag unset.
    if (attach && !attach->terminalKeys().isEmpty()) {
        confirmQuit(true);
        return;
    }
    finish(true);
}

void QuitController::confirmQuit(bool restart)
{
    m_hooks.bringForward();
    QPointer<QuitController> self(this);
    SessionRegistry* registry = m_hooks.registry();
    if (!registry) {
        // There is nothing to poll, yet the question still comes only after confirmQuit has
        // returned to the event loop.
        QTimer::singleShot(0, this, [this, restart] { askOrShutDown(restart); });
        return;
    }
    // The states in the dialog are those of a fresh pass.
    registry->poll().then(mainThreadContext(), whileAlive(this, [self, restart] {
        if (self)
            self->askOrShutDown(restart);
    }));
}

void QuitController::askOrShutDown(bool restart)
{
    // With the question turned off the sessions still get their grace time; only the dialog is
    // left out.
    if (!Settings::shouldAsk(Settings::Ask::quit)) {
        shutDownAndTerminate(restart);
        return;
    }
    AttachManager* attach = m_hooks.attach();
    SessionRegistry* registry = m_hooks.registry();
    const QList<Session> running = attach && registry ? withTerminal(registry->sessions(), *attach) : QList<Session>();
    // Of five terminals with one session running, one waiting and three idle, this gives 2, and
    // the title names 2 sessions at work.
    const auto busy = std::count_if(running.begin(), running.end(), isBusy);
    const QString button = restart ? localized("Neu starten") : localized("Beenden");
    QPointer<QuitController> self(this);
    m_hooks.sheets().confirm(quitTitle(restart, busy), quitMessage(running), button, true, false, Settings::Ask::quit,
                             [self, restart] {
                                 // The shutdown starts from the event loop, once the sheet's
                                 // callback has returned. With `self` as its context the timer is
                                 // dropped if the controller goes first.
                                 if (self)
                                     QTimer::singleShot(0, self, [self, restart] { self->shutDownAndTerminate(restart); });
                             });
}

void QuitController::shutDownAndTerminate(bool restart)
{
    rememberWindows();
    AttachManager* attach = m_hooks.attach();
    if (!attach) {
        finish(restart);
        return;
    }
    QPointer<QuitController> self(this);
    attach->shutdown(graceSeconds).then(mainThreadContext(), whileAlive(this, [self, restart] {
        if (self)
            self->finish(restart);
    }));
}

void QuitController::finish(bool restart)
{
    // Set before requestQuit, because willTerminate reads it to choose between the quit marker and
    // the relaunch.
    m_relaunchOnTerminate = restart;
    m_quitConfirmed = true;
    requestQuit();
}

void QuitController::rememberWindows()
{
    // shutDownAndTerminate, requestQuit and willTerminate can all come by here in one quit; the
    // first call stores the windows and the later ones leave that record alone.
    if (std::exchange(m_windowsRemembered, true))
        return;
    m_hooks.rememberWindows();
}

void QuitController::willTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    rememberWindows();
    // The marker is written only for a real quit of a lasting profile, not for a restart or a
    // temporary one.
    if (!m_relaunchOnTerminate && !Profile::current().isTemporary())
        writeQuitMarker(profileDataFolder(), std::chrono::system_clock::now());
    if (AttachManager* attach = m_hooks.attach()) {
        // A safety net for any way out that did not pass the shutdown.
        for (const QString& key : attach->terminalKeys())
            attach->close(key, true);
    }
    // The last chance for changes a full or read-only disk held back.
    for (const QString& unsaved : m_hooks.saveStores())
        reportLost(unsaved);
    // The services stop after the stores have been saved, and the relaunch comes last, so that the
    // next instance is started only when this one has finished its writing.
    m_hooks.stopServices();
    // A temporary profile's settings go with it; nothing may write them again.
    if (Profile::current().isTemporary())
        quenmarSettingsDefaults().forget();
    removeTemporaryProfile();
    if (m_relaunchOnTerminate)
        m_hooks.relaunch();
}

std::optional<QString> QuitController::settingsLeftUnsaved(std::chrono::milliseconds grace, bool& held)
{
    SettingsDefaults& settings = quenmarSettingsDefaults();
    // The flush comes before the keys are read, so they are what is still missing after this last
    // attempt. With no keys left the result is empty, even if `held` is true.
    held = !settings.flushWithin(grace);
    const QStringList keys = settings.unsavedKeys();
    if (keys.isEmpty())
        return std::nullopt;
    const QString name = QFileInfo(settings.filePath()).fileName();
    // A write that hangs is named before any save error. With the keys a and b left, the text ends
    // in "(a, b)".
    if (held)
        return QStringLiteral("Speichern von %1 bleibt hängen (%2)").arg(name, keys.join(u", "));
    if (const auto error = settings.saveError())
        return QStringLiteral("%1 (%2)").arg(error->message(), keys.join(u", "));
    return std::nullopt;
}

void QuitController::reportLost(const QString& unsaved)
{
    const QString message = unsaved + QStringLiteral(" – diese Änderungen gehen beim Beenden verloren");
    qCCritical(lcApp).noquote() << message;
    std::fprintf(stderr, "quenmar: %s\n", qUtf8Printable(message));
}

QString QuitController::quitTitle(bool restart, qsizetype busyCount)
{
    if (busyCount == 0)
        return restart ? localized("Quenmar neu starten?") : localized("Quenmar beenden?");
    return restart ? localizedCount(QT_TR_N_NOOP("Quenmar neu starten? %n Sessions arbeiten gerade!"), busyCount)
                   : localizedCount(QT_TR_N_NOOP("Quenmar beenden? %n Sessions arbeiten gerade!"), busyCount);
}

namespace {

// What a terminal without Claude is, before its title.
QString kindName(const Session& session)
{
    switch (session.kind()) {
    case Session::Kind::shell:
        return localized("Shell");
    case Session::Kind::pi:
        return QStringLiteral("Pi");
    case Session::Kind::remote:
        return QStringLiteral("ssh");
    case Session::Kind::claude:
        // Claude yields the empty name, which quitMessage takes as the sign to list a session in
        // the first block.
        break;
    }
    return {};
}

}  // namespace

QString QuitController::quitMessage(const QList<Session>& running)
{
    // The Claude sessions first; the terminals without Claude apart, each
    // named by what it is.
    QStringList lines;
    QStringList others;
    for (const Session& session : running) {
        const QString kind = kindName(session);
        // A running shell titled "build" becomes "· Shell · build  ARBEITET", an idle Claude
        // session of that title just "· build".
        QString line = QStringLiteral("· ") + (kind.isEmpty() ? QString() : kind + QStringLiteral(" · ")) +
                       session.title();
        if (session.status() == SessionStatus::running)
            line += QStringLiteral("  ") + localized("ARBEITET");
        else if (session.status() == SessionStatus::waiting)
            line += QStringLiteral("  ") + localized("WARTET AUF ANTWORT");
        (kind.isEmpty() ? lines : others).append(line);
    }
    // Shells, Pi and ssh sessions end too, but they hold no conversation
    // Claude resumes.
    const auto claude = std::count_if(running.begin(), running.end(),
                                      [](const Session& session) { return session.kind() == Session::Kind::claude; });
    // Two Claude sessions and one shell give both sentences, with the counts 2 and 3 - 2 = 1; a
    // kind with no session gets no sentence.
    QStringList head;
    if (claude > 0)
        head << localizedCount(QT_TR_N_NOOP("%n Claude-Prozesse werden sauber beendet. Laufende Arbeit bricht dabei "
                                            "ab. Die Konversationen bleiben erhalten und werden beim nächsten Start "
                                            "fortgesetzt."),
                               claude);
    if (running.size() > claude)
        head << localizedCount(QT_TR_N_NOOP("%n Terminals ohne Claude (Shell, Pi, ssh) werden geschlossen."),
                               running.size() - claude);
    QStringList blocks{head.join(u' ')};
    // An empty list is left out, so the blocks stay exactly one blank line apart.
    for (const QStringList& block : {lines, others}) {
        if (!block.isEmpty())
            blocks.append(block.join(u'\n'));
    }
    return blocks.join(QStringLiteral("\n\n"));
}

}  // namespace quenmar
